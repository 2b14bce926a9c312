#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/live_map/fleet/map_category_assignment.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Moves 1 to 100 selected assets to one site. Every asset's editor data is
// loaded and checked first; the destinations are the sites the bulk options
// permit for the whole selection. After every wait the fleet view must still
// be the one the session was opened for and the session unchanged; at most
// one bulk write is sent, and its result is accepted only when it matches
// the request.
class MapSiteAssignmentSession
{
public:
    // Fails with AssetControlException.
    static QCoro::Task<std::unique_ptr<MapSiteAssignmentSession>>
    open(QStringList assetIds, MapCategoryRepositoryFactory repositoryFactory,
         std::function<bool()> isCurrent);
    ~MapSiteAssignmentSession();

    const QStringList &assetIds() const { return m_assetIds; }
    // The permitted destinations, in the bulk options' order.
    const QList<AssetControlSite> &sites() const { return m_sites; }
    // The site every selected asset had, when they all had the same one.
    const std::optional<QString> &currentSiteId() const { return m_currentSiteId; }
    bool busy() const { return m_busy; }
    bool committed() const { return m_committed; }

    // Moves every selected asset to `siteId` (also the site they share).
    QCoro::Task<AssetControlBulkResult> replaceSite(QString siteId);
    // Idempotent.
    void close();

private:
    MapSiteAssignmentSession() = default;
    void checkCurrent() const;
    void requireOpen() const;
    void requireAvailable() const;
    void validateOptions(const AssetControlBulkOptions &options) const;

    std::unique_ptr<MapCategoryEditingRepository> m_repository;
    std::function<bool()> m_isCurrent;
    QStringList m_assetIds;
    QList<AssetControlRevision> m_revisions;
    QList<AssetControlSite> m_sites;
    std::optional<QString> m_currentSiteId;
    bool m_closed = false;
    bool m_busy = false;
    bool m_committed = false;
};
