#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What the asset-control screen reads: the hierarchy, the asset lists and
// an asset's details. The asset-control client is its one implementation;
// management operations are the client's own.
class AssetControlRepository
{
public:
    virtual ~AssetControlRepository() = default;

    virtual QCoro::Task<AssetControlBootstrap> bootstrap(AssetControlHierarchyVisibility visibility
                                                         = {})
        = 0;
    virtual QCoro::Task<AssetControlSummary>
    summary(QString category, QString search, AssetControlScope scope, AssetControlStatus status,
            AssetControlHierarchyVisibility visibility = {})
        = 0;
    virtual QCoro::Task<AssetControlCategories>
    categories(AssetControlScope scope, AssetControlStatus status,
               AssetControlHierarchyVisibility visibility = {}, QString search = {})
        = 0;
    // Without sort or category filter, for a platform that offers neither.
    virtual QCoro::Task<AssetControlPage>
    list(std::optional<QString> cursor, AssetControlScope scope, AssetControlStatus status,
         AssetControlHierarchyVisibility visibility = {}, int pageSize = 50, QString search = {})
        = 0;
    virtual QCoro::Task<AssetControlPage>
    listFiltered(QString category, std::optional<QString> cursor, QString search,
                 AssetControlScope scope, QString sort, AssetControlStatus status,
                 AssetControlHierarchyVisibility visibility = {}, int pageSize = 50)
        = 0;
    virtual QCoro::Task<AssetControlDetail> detail(QString assetId,
                                                   AssetControlHierarchyVisibility visibility)
        = 0;
    // Completes while the web session is still the one the client pinned.
    virtual QCoro::Task<void> verifyAccount() = 0;
    virtual void close() = 0;
};
