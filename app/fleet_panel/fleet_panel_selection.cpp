#include "app/fleet_panel/fleet_panel.h"

#include "app/fleet_panel/fleet_sidebar_list.h"

// What the screen hands the panel besides the fleet: the multi-selection as
// the map changes it, whether the circle can start, and the device's
// location, its error and the empty list's message that the list shows.

const FleetMultiSelection &FleetPanel::multiSelection() const
{
    return list()->selection();
}

void FleetPanel::setMultiSelection(const FleetMultiSelection &selection)
{
    if (selection == list()->selection())
        return;
    list()->setSelection(selection);
    refresh();
}

void FleetPanel::selectAllVisible()
{
    FleetMultiSelection selection = list()->selection();
    QStringList ids;
    ids.reserve(m_visible.size());
    for (const LiveMapAsset &asset : std::as_const(m_visible))
        ids.append(asset.id());
    selection.toggleAll(ids, false);
    setMultiSelection(selection);
}

void FleetPanel::setCircleSelectionEnabled(bool enabled)
{
    if (enabled == m_circleEnabled)
        return;
    m_circleEnabled = enabled;
    updateHeader();
}

void FleetPanel::setMyLocation(std::optional<LatLng> location)
{
    if (location == m_myLocation)
        return;
    m_myLocation = std::move(location);
    refresh();
}

void FleetPanel::setDistanceError(std::optional<FleetDistanceErrorContent> error)
{
    list()->setDistanceError(std::move(error));
}

void FleetPanel::setEmptyMessage(const FleetEmptyMessage &message)
{
    list()->setEmptyMessage(message);
}

void FleetPanel::dropFiltersHiding(bool treeNode, bool categoryFilter)
{
    if (!treeNode && !categoryFilter)
        return;
    if (treeNode)
        m_treeScope = {};
    if (categoryFilter)
        m_categoryFilter.reset();
    refresh();
    userChangedView();
    Q_EMIT assetFiltersChanged();
}
