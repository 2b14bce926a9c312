#pragma once

#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/fleet_panel/map_category_assignment.h"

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
class MapSiteAssignmentSession : public MapAssignmentSession
{
public:
    // Fails with AssetControlException.
    static QCoro::Task<std::unique_ptr<MapSiteAssignmentSession>>
    open(QStringList assetIds, MapCategoryRepositoryFactory repositoryFactory,
         std::function<bool()> isCurrent);

    // The permitted destinations, in the bulk options' order.
    const QList<AssetControlSite> &sites() const { return m_sites; }
    // The site every selected asset had, when they all had the same one.
    const std::optional<QString> &currentSiteId() const { return m_currentSiteId; }

    // Moves every selected asset to `siteId` (also the site they share).
    QCoro::Task<AssetControlBulkResult> replaceSite(QString siteId);

private:
    MapSiteAssignmentSession();
    void validateOptions(const AssetControlBulkOptions &options) const;

    QList<AssetControlSite> m_sites;
    std::optional<QString> m_currentSiteId;
};
