// How the screen follows its state: the basemap, the fleet's markers, the
// fleet list and its freshness, the selection and the open asset's details.
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_freshness_strip.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/basemaps/live_map_basemap_controller.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_bluetooth.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/live_map_screen_p.h"
#include "app/live_map/screen/map_asset_inspector_supports.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/view/map_asset_navigation.h"
#include "app/platform_data/map_favourites_controller.h"
#include "app/widgets/cv.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/map/tile_map_widget.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// How long planned markers keep the statuses they were planned with.
constexpr std::chrono::seconds kMarkerAgeing(15);

} // namespace

void LiveMapScreen::updateBasemap()
{
    const std::optional<LiveMapBootstrap> &bootstrap = m_state->data().bootstrap();
    if (!bootstrap) {
        // An empty box stands in for the map until the platform's map
        // configuration is in.
        m_canvas->hide();
        return;
    }
    m_canvas->show();
    // Apple and Google draw beneath the map's layers, with its tiles off.
    if (basemaps() && !basemaps()->show(*bootstrap)) {
        m_basemapFor.reset();
        return;
    }
    const QString style = m_toolbar ? mapboxTileStyle(m_toolbar->basemap().choice(), m_dark)
        : m_dark                    ? QStringLiteral("dark-v11")
                                    : QStringLiteral("streets-v12");
    if (m_basemapFor == bootstrap && m_basemapStyle == style)
        return;
    m_basemapFor = bootstrap;
    m_basemapStyle = style;
    m_map->setBasemap(m_options.basemap(style, *bootstrap));
}

void LiveMapScreen::updateMarkers()
{
    // Planning 20,000 markers is the costly part: only a new fleet, or
    // statuses gone stale with time, plans them again.
    const quint64 revision = m_state->shownRevision();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_markersRevision == revision && m_markersPlannedAt.isValid()
        && m_markersPlannedAt.secsTo(now) < kMarkerAgeing.count())
        return;
    m_markersRevision = revision;
    m_markersPlannedAt = now;
    // The fleet panel's filters narrow the map as they narrow the list.
    // While the map draws the live fleet itself, only the records the fleet
    // changed since are read again.
    const LiveMapController &data = m_state->data();
    const bool fleetItself = !m_state->allClientFavourites() && !m_fleetPanel->narrowsMap();
    std::optional<std::vector<qsizetype>> changed;
    if (fleetItself && m_markersFleetRevision)
        changed = data.changedPlacesSince(*m_markersFleetRevision);
    const QList<LiveMapAsset> shown = m_fleetPanel->mapAssets(m_state->shownAssets());
    m_mapShowsAssets = !shown.isEmpty();
    m_mapShowsPositions = std::any_of(shown.cbegin(), shown.cend(),
                                      [](const LiveMapAsset &a) { return a.hasMapPosition(); });
    m_canvas->setAssets(shown, m_state->followedAsset(), now, changed ? &*changed : nullptr);
    feedBluetooth(shown, now, changed ? &*changed : nullptr);
    m_markersFleetRevision = fleetItself ? std::optional(data.revision()) : std::nullopt;
    m_canvas->setFlashOn(m_state->blinkOn().value());
    m_state->_syncBlinkTimer(m_canvas->anyBlinking());
    m_fleetPanel->list()->setBlinkOn(m_state->blinkOn().value());
    if (m_fleetListRevision != revision && !m_fleetListTimer->isActive())
        scheduleFleetList();
    Q_EMIT markersChanged();
}

void LiveMapScreen::feedBluetooth(const QList<LiveMapAsset> &shown, const QDateTime &now,
                                  const std::vector<qsizetype> *changed)
{
    if (!m_bluetooth || m_bluetoothWaits)
        return;
    if (m_bluetoothFed || shown.isEmpty() || !m_map->isVisible()) {
        m_bluetoothFed = m_bluetoothFed || !shown.isEmpty();
        m_bluetooth->setAssets(shown, m_state->followedAsset(), now, changed);
        return;
    }
    // Reading every tagged asset's beacons costs a large fleet as much as
    // its markers: the first frame shows the fleet without waiting for
    // them, and they follow it (at the latest after the list's interval,
    // should no frame come).
    m_bluetoothWaits = true;
    const auto feed = [self = QPointer<LiveMapScreen>(this)] {
        if (!self || !self->m_bluetoothWaits)
            return;
        self->m_bluetoothWaits = false;
        self->m_bluetoothFed = true;
        const QList<LiveMapAsset> current
            = self->m_fleetPanel->mapAssets(self->m_state->shownAssets());
        self->m_bluetooth->setAssets(current, self->m_state->followedAsset(),
                                     QDateTime::currentDateTimeUtc());
    };
    m_canvas->afterNextFrame(feed);
    QTimer::singleShot(LiveMapScreenPrivate::kFleetListInterval, this, feed);
}

void LiveMapScreen::scheduleFleetList()
{
    if (m_fleetListRevision) {
        m_fleetListTimer->start(LiveMapScreenPrivate::kFleetListInterval);
        return;
    }
    // The first list (sorting and grouping a whole fleet) comes right after
    // the map's first frame with the markers, which does not need it; at the
    // latest after the usual interval, should no frame come (the map hidden
    // or covered).
    if (!m_map->isVisible()) {
        m_fleetListTimer->start(0);
        return;
    }
    m_fleetListTimer->start(LiveMapScreenPrivate::kFleetListInterval);
    m_canvas->afterNextFrame([self = QPointer<LiveMapScreen>(this)] {
        if (self && !self->m_fleetListRevision && self->m_fleetListTimer->isActive())
            self->m_fleetListTimer->start(0);
    });
}

void LiveMapScreen::updateFleetList()
{
    const LiveMapController &data = m_state->data();
    m_fleetListRevision = m_state->shownRevision();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // While the favourites of every client show, the panel lists them.
    m_fleetPanel->setFavourites(m_state->favouriteEntries(), m_state->favouritesOnly());
    m_fleetPanel->setCategoryNames(m_state->categoryNames());
    m_fleetPanel->setFleet(data, now);
    updateFreshness();
}

void LiveMapScreen::updateFreshness()
{
    const LiveMapController &data = m_state->data();
    FleetFreshnessInputs freshness;
    freshness.accent = CV::tokens(this).accent;
    if (m_state->allClientFavourites()) {
        // The favourites are refreshed by their own controller, not the
        // (paused) live fleet.
        const MapFavouritesController &favourites = m_state->allFavourites();
        freshness.mode = FleetSourceMode::allClientsFavourites;
        freshness.updatedAt = favourites.lastRefreshed();
        freshness.loading = favourites.loading();
        freshness.hasError = favourites.error().has_value();
    } else {
        freshness.mode = data.allClients() ? FleetSourceMode::allClients
            : data.searchClientId()        ? FleetSourceMode::searchClient
                                           : FleetSourceMode::client;
        freshness.updatedAt = data.updatedAt();
        freshness.connected = data.live();
        freshness.loading = data.loading();
        freshness.hasError = data.errorMessage().has_value();
    }
    m_fleetPanel->freshnessStrip()->setContent(
        FleetFreshness::strip(freshness, QDateTime::currentDateTimeUtc()));
}

void LiveMapScreen::updateSelection()
{
    const std::optional<QString> &selected = m_state->selectedId();
    const std::optional<QString> &followed = m_state->followedId();
    if (selected != m_shownSelectedId || followed != m_shownFollowedId) {
        // A followed asset keeps its marker whatever the filters hide.
        if (followed != m_shownFollowedId) {
            m_markersPlannedAt = {};
            updateMarkers();
        }
        m_shownSelectedId = selected;
        m_shownFollowedId = followed;
        m_canvas->setSelection(selected, followed, m_canvasSelectedIds);
        m_fleetPanel->setOpenAssetId(selected);
    }
    if (!m_detailsContent || m_detailsContent->asset.id() != selected) {
        updateDetails(true);
        return;
    }
    // The stream changes a few records of thousands at each tick: the
    // details stay as they are while the open asset's record, what is known
    // of it besides and the heard tags are as they were. Their ages move on
    // with the screen's age tick.
    const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
    if (!asset) {
        m_detailsContent.reset();
        return;
    }
    MapAssetDetailsContent facts = *m_detailsContent;
    readDetailsFacts(facts, *asset);
    if (facts.sameFactsAs(*m_detailsContent)
        && m_detailsBeacons == m_state->data().beaconRevision())
        return;
    updateDetails(false);
}

void LiveMapScreen::readDetailsFacts(MapAssetDetailsContent &content,
                                     const LiveMapAsset &asset) const
{
    content.asset = asset;
    content.followed = m_state->followedId() == asset.id();
    content.sidebarLayout = geometry().usesSidebar();
    content.favourite = m_state->isFavourite(asset);
    content.canEditFavourite = m_state->canEditFavourite(asset);
    content.historyTabs = NativeHistoryTabsScope::maybeOf(this) != nullptr;
    const std::optional<LiveMapImmobilisation> immobilisation = m_state->immobilisation();
    content.immobilisation = m_options.openImmobilisation && immobilisation
        && (immobilisation->canImmobilise() || immobilisation->canMobilise());
    // Where the fleet mixes clients, each asset says whose it is.
    content.clientName.reset();
    if (m_state->allClientFavourites() || m_state->data().allClients())
        content.clientName = m_fleetPanel->scope().assetClientName(asset);
    readInspectorFacts(content, asset);
}

void LiveMapScreen::updateDetails(bool navigation, bool clock)
{
    const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
    if (!asset) {
        m_detailsContent.reset();
        return;
    }
    const bool sameAsset = m_detailsContent && m_detailsContent->asset.id() == asset->id();
    MapAssetDetailsContent content
        = sameAsset ? *m_detailsContent : MapAssetDetailsContent {.asset = *asset};
    if (navigation || !sameAsset)
        content.setNavigation(MapAssetNavigation(m_state->navigationAssets(), asset->id()));
    readDetailsFacts(content, *asset);
    m_detailsBeacons = m_state->data().beaconRevision();
    content.detectedAssets = m_state->data().heardBy(asset->id());
    // The ages are read again for a new record and with the age tick; any
    // other change leaves them as they were.
    if (clock || !sameAsset || !content.asset.sharesDataWith(m_detailsContent->asset))
        content.now = QDateTime::currentDateTimeUtc();
    m_inspectorSupports->fill(content, *asset);
    m_detailsContent = content;
    m_details->setContent(*m_detailsContent);
}
