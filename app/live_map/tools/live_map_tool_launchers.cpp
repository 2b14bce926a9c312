// The launchers of the live map's tools that load through the map tools and
// open their sheets and dialogs, the geofence editor after drawing, the
// statistics buckets, and the place search.

#include "app/config/config.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_layout.h"
#include "app/live_map/canvas/map_canvas_actions.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_dialogs.h"
#include "app/map_tools/map_alerts_dialog.h"
#include "app/map_tools/map_geofence_editor.h"
#include "app/map_tools/map_geofence_list_dialog.h"
#include "app/map_tools/map_place_search_sheet.h"

namespace {

const QString kGeofencesLayer = QStringLiteral("geofences");
const QString kSitesLayer = QStringLiteral("sites");
const QString kDeliveriesLayer = QStringLiteral("deliveries");
constexpr double kLauncherFitZoom = 16;
constexpr double kPlaceZoom = 16;
// Starting radius, in metres, for a geofence asked for at a point of the map, where no second tap
// gives a size.
constexpr double kMenuGeofenceRadius = 100;

} // namespace

// The scheme is put in front here, so the configured host must come without one.
QUrl LiveMapTools::defaultGeocodingEndpoint()
{
    return QUrl(QStringLiteral("https://") + CorvessenConfig::fromBuild().mapboxApiHost());
}

void LiveMapTools::revealLayer(const QString &layer)
{
    // The screen's layer switches own what the map shows; the tools' own
    // flags only stand in when there are none.
    if (showLayer) {
        showLayer(layer);
        return;
    }
    if (layer == kGeofencesLayer)
        _tools->showGeofences = true;
    else if (layer == kSitesLayer)
        _tools->showSites = true;
    else if (layer == kDeliveriesLayer)
        _tools->showDeliveries = true;
    Q_EMIT _tools->changed();
}

// The sheet opens even when the load fails; a failed load only leaves the layer as it was. A
// closed sheet with no choice leaves the camera alone.
QCoro::Task<> LiveMapTools::_openSites()
{
    if (!_supportsClientLayers())
        co_return;
    closeOptionsMenu();
    QPointer<LiveMapTools> self(this);
    const bool loaded = co_await _tools->loadSites(false);
    // The screen may have been closed during the load, so the guarded pointer is tested before any
    // member is touched.
    if (!self || !screenOpen())
        co_return;
    if (loaded)
        revealLayer(kSitesLayer);
    syncCanvas();
    QCoro::Task<std::optional<LatLng>> sheet = showMapSitesSheet(&m_screen, *this);
    const std::optional<LatLng> chosen = co_await std::move(sheet);
    if (self && chosen)
        fitPoint(*chosen, kLauncherFitZoom);
}

// False means either that the load failed or that the screen went away meanwhile, so a caller that
// goes on to use the screen has to test that for itself.
QCoro::Task<bool> LiveMapTools::loadDeliveryDay(QDate day)
{
    QPointer<LiveMapTools> self(this);
    const bool loaded = co_await _tools->loadDeliveries(day, false);
    if (!self || !screenOpen())
        co_return false;
    if (loaded)
        revealLayer(kDeliveriesLayer);
    co_return loaded;
}

QCoro::Task<> LiveMapTools::_openDeliveries()
{
    if (!_supportsClientLayers())
        co_return;
    closeOptionsMenu();
    QPointer<LiveMapTools> self(this);
    // The result is not used: the sheet opens for the day whether or not its deliveries loaded.
    co_await loadDeliveryDay(_tools->deliveryDate());
    if (!self || !screenOpen())
        co_return;
    syncCanvas();
    QCoro::Task<QList<LatLng>> sheet = showMapDeliveriesSheet(&m_screen, *this);
    const QList<LatLng> chosen = co_await std::move(sheet);
    if (self && !chosen.isEmpty())
        fitPoints(chosen);
}

QCoro::Task<> LiveMapTools::_openAlerts()
{
    closeOptionsMenu();
    QPointer<LiveMapTools> self(this);
    co_await _tools->loadNotifications();
    if (!self || !screenOpen())
        co_return;
    QCoro::Task<> dialog = showMapAlertsEditor(&m_screen, *_tools, m_state.fleetScope().assets());
    co_await std::move(dialog);
}

QCoro::Task<> LiveMapTools::_openZones()
{
    // _supportsClientLayers() lets the fleet of all clients through, but the zones dialog works on
    // one selected client, so that case is turned away here.
    if (!_supportsClientLayers() || m_state.data().allClients())
        co_return;
    closeOptionsMenu();
    QPointer<LiveMapTools> self(this);
    const bool loaded = co_await _tools->loadGeofences(false);
    if (!self || !screenOpen())
        co_return;
    if (loaded)
        revealLayer(kGeofencesLayer);
    syncCanvas();
    QCoro::Task<MapZonesChoice> dialog
        = showMapZones(&m_screen, *_tools, m_state.data().selectedClientId());
    const MapZonesChoice choice = co_await std::move(dialog);
    if (!self || !screenOpen())
        co_return;
    // A request to draw wins over a zone to show. A shown zone is fitted by the two corners of the
    // box around its circle, so that the whole circle comes into view and not just its centre.
    if (choice.draw)
        _startDrawing();
    else if (choice.show)
        fitPoints(mapGeofenceCorners(choice.show->centre, choice.show->radius));
}

// Without a zone the editor is opened for a new circle with the given centre and radius. The
// arguments are taken by value because they must outlive the caller while the editor is open.
QCoro::Task<> LiveMapTools::editGeofence(std::optional<MapGeofence> zone, LatLng centre,
                                         double radiusMetres)
{
    QPointer<LiveMapTools> self(this);
    QCoro::Task<bool> editor = showMapGeofenceEditor(
        &m_screen, *_tools, centre, m_state.data().selectedClientId(), radiusMetres, zone);
    const bool saved = co_await std::move(editor);
    // A saved circle shows on the map.
    if (saved && self && screenOpen())
        revealLayer(kGeofencesLayer);
}

QCoro::Task<> LiveMapTools::drawPoint(LatLng point)
{
    if (!m_drawingGeofence || !_supportsClientLayers())
        co_return;
    // The first tap only stores the centre and leaves drawing on; the second tap finds it set and
    // gives the radius.
    if (!m_drawCentre) {
        m_drawCentre = point;
        syncCanvas();
        Q_EMIT changed();
        co_return;
    }
    // Copied out before reset() empties the optional.
    const LatLng centre = *m_drawCentre;
    const double radius = mapDrawnGeofenceRadius(centre, point);
    // Drawing ends before the editor opens, so a cancelled editor leaves no half-drawn circle and
    // further taps are not taken as drawing points.
    m_drawingGeofence = false;
    m_drawCentre.reset();
    syncCanvas();
    Q_EMIT changed();
    QCoro::Task<> editor = editGeofence(std::nullopt, centre, radius);
    co_await std::move(editor);
}

QCoro::Task<> LiveMapTools::streetViewOrGeofence(QString value, LatLng point)
{
    if (!m_state.active())
        co_return;
    // "street" opens Street View; any other value is taken as a request for a new geofence at the
    // point.
    if (value == u"street") {
        _streetViewAt(point);
        co_return;
    }
    if (!_canManageGeofences())
        co_return;
    // The other tools that take taps are closed before the editor opens, including a drawing
    // already begun.
    m_measurement.close();
    m_circle.close();
    if (m_drawingGeofence)
        cancelDrawing();
    QCoro::Task<> editor = editGeofence(std::nullopt, point, kMenuGeofenceRadius);
    co_await std::move(editor);
}

void LiveMapTools::geofencePressed(const QString &id)
{
    for (const MapGeofence &geofence : _tools->geofences()) {
        if (geofence.id == id) {
            // The task is not awaited: it starts at once and goes on by itself with its own copy
            // of the geofence, so a later change to the list does not affect it.
            editGeofence(geofence, geofence.centre, geofence.radius);
            return;
        }
    }
}

QCoro::Task<> LiveMapTools::_openStatBucket(MapFleetBucket bucket)
{
    auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel());
    if (!panel)
        co_return;
    // Remembered before the wait and compared after it, so that a bucket resolved for one client
    // is not applied to another client's fleet.
    const std::optional<QString> client = m_state.data().selectedClientId();
    QPointer<LiveMapTools> self(this);
    QPointer<FleetPanel> shown(panel);
    QCoro::Task<std::optional<MapFleetBucket>> resolve
        = _tools->resolveBucket(bucket, panel->visibleAssets());
    const std::optional<MapFleetBucket> opened = co_await std::move(resolve);
    if (!self || !shown || !screenOpen() || !m_state.active() || !opened
        || m_state.data().selectedClientId() != client)
        co_return;
    // Worked out from the assets visible now, which may differ from those the bucket was resolved
    // with.
    const QSet<QString> ids = FleetPanelLayout::bucketFilterIds(*opened, shown->visibleAssets());
    shown->setBucketFilter(ids, opened->label());
    shown->setStatisticsMode(false);
    // Comes after the filter is set, so the fit is asked for with the bucket's filter in place.
    m_screen._fitAll();
    m_state._viewChanged();
    Q_EMIT changed();
}

QCoro::Task<> LiveMapTools::_goToPlace()
{
    closeOptionsMenu();
    const std::optional<QString> client = m_state.data().selectedClientId();
    const std::optional<LiveMapBootstrap> &bootstrap = m_state.data().bootstrap();
    // The token is copied before the wait, since the bootstrap it comes from may be replaced while
    // the search is open.
    const QString token = bootstrap ? bootstrap->mapboxToken : QString();
    QPointer<LiveMapTools> self(this);
    std::optional<MapPlace> place;
    // A placeSearch function, when set, stands in for the built-in search sheet and is given the
    // token but not the endpoint.
    if (placeSearch) {
        QCoro::Task<std::optional<MapPlace>> search = placeSearch(token);
        place = co_await std::move(search);
    } else {
        QCoro::Task<std::optional<MapPlace>> search
            = showMapPlaceSearch(&m_screen, token, geocodingEndpoint);
        place = co_await std::move(search);
    }
    // A place is dropped when the client changed or the screen became inactive during the search,
    // even though the user chose it.
    if (!self || !screenOpen() || !place || m_state.data().selectedClientId() != client
        || !m_state.active())
        co_return;
    m_state._stopFollowing();
    m_lastPlace = place;
    syncCanvas();
    fitPoint(place->point, kPlaceZoom);
    Q_EMIT changed();
}
