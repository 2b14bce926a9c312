// The map's camera and the view as the screen's state reaches them through
// its hooks: capturing and applying a view, centring and fitting.
#include "app/fleet_panel/fleet_panel.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/map/tile_map_widget.h"

#include <QScopedValueRollback>

// Each lambda reads the screen's parts when the state calls it, not when it is installed, so the
// answers are current. Several dereference the fleet panel, the trail or the map unchecked, so
// these must exist before the state first uses those hooks.
void LiveMapScreen::installStateHooks()
{
    LiveMapScreenHooks &hooks = m_state->hooks();
    hooks.claimMapKeys = [this] { _claimMapKeys(); };
    hooks.captureView = [this] { return captureView(); };
    hooks.viewInput = [this] { return viewInput(); };
    hooks.inWorkspaceTab = [this] { return NativeMapTabsScope::maybeOf(this) != nullptr; };
    // Outside a workspace tab the request is dropped silently.
    hooks.publishRequest = [this](const NativeMapTabRequest &request) {
        if (NativeMapTabsScope *scope = NativeMapTabsScope::maybeOf(this))
            scope->updateRequest(request);
    };
    hooks.mapReady = [this] { return mapReady(); };
    hooks.camera = [this]() -> std::optional<MapCamera> {
        if (!mapReady())
            return std::nullopt;
        return m_map->camera();
    };
    hooks.centre = [this](const LatLng &point, double zoom) { centre(point, zoom); };
    hooks.fitAll = [this] { return _fitAll(); };
    // The flag covers just this call and then returns to its earlier value, so a move nested in
    // another doesn't clear it too soon.
    hooks.moveCamera = [this](const MapCamera &camera) {
        const QScopedValueRollback moving(m_movingCamera, true);
        m_canvas->moveCamera(camera);
    };
    hooks.fleetCoversMap = [this] { return !geometry().usesSidebar() && m_state->fleetListOpen(); };
    hooks.fleetShown = [this] { return m_state->fleetListOpen() || geometry().sidebarVisible(); };
    hooks.shownOrder = [this] { return m_fleetPanel->shownOrder(); };
    // A view without a width clears the earlier setting. The minutes are set before the trail
    // loads, so that the load uses the new window, and the layout runs last, once both widths are
    // in place.
    hooks.applyView = [this](const MapViewPreferences &view) {
        m_fleetPanel->applyView(view.fields());
        m_sidebarWidthSetting = view.fields().sidebarWidth;
        m_detailsWidthSetting = view.fields().detailsWidth;
        m_trail->setMinutes(view.fields().trailMinutes);
        // The applied view's window, for whichever asset it leaves selected.
        m_trail->_loadTrail();
        layoutStack();
    };
}

// Returns a value on every path, which captureView() relies on when it dereferences the result
// unchecked.
std::optional<MapViewCaptureInput> LiveMapScreen::viewInput() const
{
    MapViewCaptureInput input;
    m_fleetPanel->captureView(input.state);
    input.state.sidebarWidth = m_sidebarWidthSetting;
    input.state.detailsWidth = m_detailsWidthSetting;
    input.state.clientId = m_state->data().selectedClientId();
    input.state.favouritesOnly = m_state->favouritesOnly();
    input.state.trailMinutes = m_trail->minutes();
    input.allClientFavourites = m_state->allClientFavourites();
    input.favouritesBaseView = m_state->favouritesBaseView();
    // Without a laid-out map the camera stays empty and the rest of the view is still captured.
    if (cameraKnown())
        input.camera = m_map->camera();
    return input;
}

std::optional<MapViewPreferences> LiveMapScreen::captureView() const
{
    // A tab in the background still has a view to publish and keep.
    return MapViewCapture::capture(*viewInput());
}

// isHidden() is true only for a canvas hidden itself, while isVisible() in mapReady() also turns
// false when a parent is hidden. In a background tab this can therefore be true while mapReady()
// is false.
bool LiveMapScreen::cameraKnown() const
{
    // A hidden tab's map keeps the size and the camera it was shown with.
    return !m_canvas->isHidden() && m_map->width() > 0 && m_map->height() > 0;
}

bool LiveMapScreen::mapReady() const
{
    return m_map->isVisible() && m_map->width() > 0 && m_map->height() > 0;
}

// Doesn't check mapReady() itself; when the fit yields no camera, the map stays where it is.
void LiveMapScreen::centre(const LatLng &point, double zoom)
{
    const MapCameraFit fit(QSizeF(m_map->size()), geometry().cameraPadding());
    if (const std::optional<MapCamera> camera = fit.centre(point, zoom)) {
        const QScopedValueRollback moving(m_movingCamera, true);
        m_canvas->moveCamera(*camera);
    }
}

bool LiveMapScreen::_fitAll()
{
    if (!mapReady())
        return false;
    const MapCameraFit fit(QSizeF(m_map->size()), geometry().cameraPadding());
    // What the map shows: the panel's filters and tree node narrow it.
    const std::optional<MapCamera> camera
        = fit.fitAll(m_fleetPanel->mapAssets(m_state->shownAssets()));
    if (!camera)
        return false;
    // Set after the early returns, so the flag is raised only around an actual move.
    const QScopedValueRollback moving(m_movingCamera, true);
    m_canvas->moveCamera(*camera);
    return true;
}
