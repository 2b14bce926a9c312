// How the fleet panel's filters and multi-selection move the map: the fits
// they ask for, the trail and statistics they reload, the selection's own
// actions, and what the fleet list shows of the device's location and of an
// empty fleet.
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/view/map_asset_selection.h"
#include "toolkit/map/tile_map_widget.h"

#include <QTimer>

void LiveMapScreen::_fitPoints(const QList<LatLng> &points, double zoom)
{
    if (!mapReady() || points.isEmpty())
        return;
    m_state->_stopFollowing();
    // A fit the user asked for places the camera as a move of theirs would.
    m_canvas->fitPoints(points, geometry().cameraPadding(), zoom);
    m_state->_viewChanged();
}

void LiveMapScreen::_fitOrRecentreAfterFrame()
{
    // After the frame the panels have their new sizes and the list its new
    // assets, so that the fit frames what shows.
    QTimer::singleShot(0, this, [this] {
        if (!m_state->active())
            return;
        if (m_state->followedId())
            m_state->_recenterFollowed();
        else
            _fitAll();
    });
}

void LiveMapScreen::installFitsAndSelection()
{
    FleetPanel *panel = m_fleetPanel;
    LiveMapTools *tools = m_tools;
    // Filters change only while the screen is shown and keeps its client.
    panel->setFilterChangesAllowed(
        [this] { return m_state->active() && !m_state->data().switchingClient(); });
    // The legend and the map's empty notice follow what the filters show.
    connect(panel, &FleetPanel::mapFiltersChanged, this, &LiveMapScreen::layoutStack);
    connect(panel, &FleetPanel::statusFiltersChanged, this, [this] {
        m_trail->_loadTrail();
        _fitOrRecentreAfterFrame();
    });
    // An asset opened outside the tree node or category filter in force
    // makes them give way, so that it shows in the list too.
    m_state->hooks().selecting = [this, panel](const LiveMapAsset &asset) {
        const MapAssetSelectionChange change
            = MapAssetSelection::select(panel->scope(), panel->filters(), panel->treeScope(), asset,
                                        false, m_state->selectedId());
        panel->dropFiltersHiding(change.clearTreeNode, change.clearCategoryFilter);
    };
    m_state->hooks().matchesCategoryFilter = [panel](const LiveMapAsset &asset) {
        return panel->scope().matchesCategoryFilter(asset, panel->categoryFilter());
    };
    // A group's fit and "Fit selected" are the user's fits.
    connect(panel, &FleetPanel::fitRequested, this, [this](const QList<MapPosition> &positions) {
        QList<LatLng> points;
        for (const MapPosition &position : positions)
            points.append({position.latitude, position.longitude});
        _fitPoints(points);
    });

    connect(panel, &FleetPanel::multiSelectionChanged, this, [this, tools] {
        updateCanvasSelection();
        tools->_refreshStats();
    });
    connect(panel, &FleetPanel::selectedOnlyToggled, this, [this, panel, tools](bool on) {
        if (on) {
            m_state->_stopFollowing();
            const std::optional<QString> &selected = m_state->selectedId();
            if (selected && !panel->multiSelection().contains(*selected))
                m_state->_closeDetails();
        }
        tools->_refreshStats();
        m_trail->_loadTrail();
    });
    connect(panel, &FleetPanel::selectInCircleRequested, tools,
            [tools] { tools->open(MapTool::circleSelection); });

    // Distance grouping measures from the device; the list shows how far
    // and, when the location failed, says so with a retry.
    connect(panel, &FleetPanel::myLocationRequested, tools,
            [tools] { tools->_requestMyLocation(); });
    connect(tools, &LiveMapTools::changed, this, &LiveMapScreen::updateDistance);
    m_state->ageTick().addListener(this, [this] { updateDistance(); });
    connect(m_state, &LiveMapScreenState::changed, this, [this] {
        const LiveMapController &data = m_state->data();
        m_fleetPanel->setCircleSelectionEnabled(!data.switchingClient() && !data.loading());
        updateEmptyMessages();
    });
    updateDistance();
    updateEmptyMessages();
}

void LiveMapScreen::updateDistance()
{
    const LiveMapTools &tools = *m_tools;
    FleetDistanceLocation location;
    location.locating = tools.locating();
    if (tools.myLocation())
        location.time = tools.myLocationTime();
    location.accuracyMeters = tools.myLocationAccuracy();
    location.error = tools.locationError().value_or(QString());
    m_fleetPanel->setMyLocation(tools.myLocation());
    m_fleetPanel->setDistanceError(FleetFreshness::distanceError(location));
    m_fleetPanel->setLocating(location.locating);
    m_fleetPanel->setDistanceTooltip(
        FleetFreshness::distanceLocationTooltip(location, QDateTime::currentDateTime()));
}

void LiveMapScreen::updateEmptyMessages()
{
    const LiveMapController &data = m_state->data();
    const bool assetSetWithoutAssets = data.assetIds().has_value() && data.assets().isEmpty();
    m_fleetPanel->setEmptyMessage(FleetFreshness::emptyFleetMessage(
        m_state->_emptyFavourites(), assetSetWithoutAssets, data.switchingClient()));
}
