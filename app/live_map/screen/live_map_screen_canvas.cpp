// What the canvas asks of the screen: taps that change the multi-selection,
// the markers' tooltips, the map's context menu and what the overlays hide;
// and the map's own notice when nothing, or nothing positioned, is shown.
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_map_chrome.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_overlay_layers_loader.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/platform_data/map_favourites_controller.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

const QString kNoPositions
    = u"These assets have no GPS position yet. Open the asset list to view them."_s;
constexpr int kDismissSize = 28;

} // namespace

void LiveMapScreen::installCanvasWiring()
{
    m_mapChrome = new LiveMapMapChrome(*this);
    LiveMapCanvasCallbacks callbacks = m_canvas->callbacks();
    // In selection mode a marker's assets join or leave the selection.
    callbacks.toggleSelection = [this](const QStringList &ids, bool remove) {
        FleetMultiSelection selection = m_fleetPanel->multiSelection();
        selection.toggleAll(ids, remove);
        m_fleetPanel->setMultiSelection(selection);
    };
    // Where the map mixes clients, a tooltip names the asset's client.
    callbacks.tooltipClientName = [this](const LiveMapAsset &asset) -> std::optional<QString> {
        if (!m_state->allClientFavourites() && !m_state->data().allClients())
            return std::nullopt;
        // The fleet's own scope: the panel takes the fleet a moment later.
        return m_state->fleetScope().assetClientName(asset);
    };
    callbacks.tooltipAge = [](const LiveMapAsset &asset) -> std::optional<QString> {
        return FleetFreshness::age(asset.lastUpdated(), QDateTime::currentDateTimeUtc());
    };
    // A choice made while the menu was open acts only on the world it was
    // opened in: the same client, the screen shown, the session valid.
    callbacks.mapContextMenuGuard = [this] {
        const std::optional<QString> client = m_state->data().selectedClientId();
        QPointer<LiveMapScreen> self(this);
        return std::function<bool()>([self, client] {
            if (!self)
                return false;
            const LiveMapScreenState &state = self->state();
            return state.active() && !state.disposed() && state.data().selectedClientId() == client
                && !state.data().sessionExpired();
        });
    };
    callbacks.mapContextMenuChoice = [this](const QString &value, const LatLng &point) {
        _mapContextMenuChoice(value, point);
    };
    m_canvas->setCallbacks(std::move(callbacks));

    auto *dismiss = new CVIconButton(u"close"_s, u"Dismiss message"_s,
                                     QSize(kDismissSize, kDismissSize), 18, m_emptyMessage);
    dismiss->setObjectName(u"map-dismiss-no-positions"_s);
    dismiss->setFocusPolicy(Qt::NoFocus);
    dismiss->hide();
    m_emptyDismiss = dismiss;
    connect(dismiss, &CVIconButton::clicked, this, [this] {
        m_state->dismissNoPositionNotice();
        layoutStack();
    });

    // The markers' labels, arrows and clusters follow the layer settings.
    const auto applyLayers = [this] {
        const MapLayerSettings &layers = m_toolbar->layers().layers();
        m_canvas->setLayers({layers.labels, layers.arrows, layers.clustering});
    };
    connect(&m_toolbar->layers(), &MapOverlayLayersLoader::changed, this, applyLayers);
    applyLayers();
    connect(m_state, &LiveMapScreenState::changed, this, [this] {
        const LiveMapController &data = m_state->data();
        m_canvas->setContextMenuEnabled(m_state->active() && !data.switchingClient());
        updateOverlayState();
    });
    updateCanvasSelection();
    updateOverlayState();
}

void LiveMapScreen::_mapContextMenuChoice(const QString &value, const LatLng &point)
{
    if (value == u"copy") {
        QGuiApplication::clipboard()->setText(mapCoordinatesText(point));
        _mapMessage(u"Coordinates copied."_s);
    } else if (value == u"directions") {
        _directionsAt(point);
    } else if (value == u"street" || value == u"geofence") {
        m_tools->streetViewOrGeofence(value, point);
    }
}

void LiveMapScreen::updateCanvasSelection()
{
    const QSet<QString> &ids = m_fleetPanel->multiSelection().selectedAssetIds();
    if (ids == m_canvasSelectedIds)
        return;
    m_canvasSelectedIds = ids;
    m_canvas->setSelection(m_state->selectedId(), m_state->followedId(), ids);
}

void LiveMapScreen::updateOverlayState()
{
    const LiveMapController &data = m_state->data();
    // The favourites of every client, a client change or a fleet load leave
    // no client whose geofences, sites and routes could show.
    const bool hidden = m_state->allClientFavourites() || data.switchingClient() || data.loading();
    const bool buttonsActive = !data.allClients();
    const QColor accent = CV::tokens(this).accent;
    const MapOverlayInputs &shown = m_canvas->overlayLayers().inputs();
    if (shown.hidden == hidden && shown.geofenceButtonsActive == buttonsActive
        && shown.accent == accent)
        return;
    MapOverlayInputs inputs = shown;
    inputs.hidden = hidden;
    inputs.geofenceButtonsActive = buttonsActive;
    inputs.accent = accent;
    m_canvas->setOverlays(inputs);
}

void LiveMapScreen::layoutEmptyNotice(bool listCoversMap)
{
    // The screen lays itself out while it is being made.
    if (!m_emptyDismiss) {
        m_emptyMessage->hide();
        return;
    }
    const LiveMapController &data = m_state->data();
    // The favourites of every client come from their own controller.
    const bool favourites = m_state->allClientFavourites();
    const MapFavouritesController &source = m_state->allFavourites();
    const bool loading = favourites ? source.loading() : data.loading();
    const bool failed
        = !loading && (favourites ? source.error().has_value() : data.errorMessage().has_value());
    const bool bootstrapped = data.bootstrap().has_value();
    // The list's welcome to the favourites stands where the list shows.
    const bool welcomeInList = m_state->_emptyFavourites() && geometry().sidebarVisible();
    const bool nothingShown = !m_mapShowsAssets;
    const bool shown = bootstrapped && !loading && !failed && !m_mapShowsPositions
        && (nothingShown || !m_state->noPositionDismissed()) && !welcomeInList && !listCoversMap
        && !m_state->fleetListOpen();
    m_emptyMessage->setVisible(shown);
    m_emptyDismiss->setVisible(shown && !nothingShown);
    if (!shown)
        return;
    if (nothingShown) {
        const FleetEmptyMessage empty = FleetFreshness::emptyFleetMessage(
            m_state->_emptyFavourites(), data.assetIds().has_value() && data.assets().isEmpty(),
            data.switchingClient());
        m_emptyMessage->setText(empty.favouritesWelcome ? empty.heading + u'\n' + empty.text
                                                        : empty.text);
    } else {
        m_emptyMessage->setText(kNoPositions);
    }
    // The close button sits in the notice's corner, clear of its text.
    m_emptyMessage->setContentsMargins(0, 0, nothingShown ? 0 : kDismissSize, 0);
}
