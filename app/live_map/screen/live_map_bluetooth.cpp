/*
 * Draws the Bluetooth assets and beacon sightings of the live map and feeds the inspector's
 * Bluetooth page. Asset data enters through setAssets(), which leaves the markers alone when an
 * incremental update would not alter their look. Changes of the screen's state enter through
 * refresh(), which brings markers, pins, banner and page in line with the selection. Taps and page
 * callbacks act on the screen's state or on m_sightings, and a change to the latter needs a
 * refresh() to show. The remembered m_marked and m_drawn values decide whether a repaint is due,
 * so they must be updated together with what is painted.
 */
#include "app/live_map/screen/live_map_bluetooth.h"

#include "app/asset_inspector/asset_address.h"
#include "app/asset_inspector/asset_bluetooth_page.h"
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/native_hub/native_hub_action.h"
#include "app/widgets/cv.h"
#include "toolkit/map/tile_map_widget.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

LatLng latLng(const MapPosition &point)
{
    return {point.latitude, point.longitude};
}

} // namespace

LiveMapBluetooth::LiveMapBluetooth(LiveMapScreen &screen, QString mapboxHost)
    : QObject(&screen)
    , m_screen(screen)
    , m_mapboxHost(std::move(mapboxHost))
{
    // The screen receives addresses of members, so the destructor has to take both layers off
    // again before they die.
    screen.addTopMapLayer(&m_markers);
    screen.addTopMapLayer(&m_pins);
    connect(screen.map(), &TileMapWidget::itemTapped, this, &LiveMapBluetooth::tapped);
    screen.canvas().callbacks().overlayTooltip
        = [this](const QString &key) { return tooltipFor(key); };
    m_banner = new QWidget(&screen);
    m_banner->setObjectName(u"map-beacon-sightings-banner"_s);
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(
        u"#map-beacon-sightings-banner { background: rgba(17,24,39,0.92); border-radius: 20px; }"
        u" QLabel, QPushButton { color: white; }"_s);
    auto *line = new QHBoxLayout(m_banner);
    line->setContentsMargins(14, 6, 8, 6);
    line->addWidget(
        beaconWidgets::icon(m_banner, u"bluetooth_searching"_s, QColor(0x4D, 0xD0, 0xE1), 16));
    m_bannerText = beaconWidgets::text(m_banner, u"map-beacon-sightings-text"_s, {}, true);
    QFont font = m_bannerText->font();
    font.setWeight(QFont::DemiBold);
    m_bannerText->setFont(font);
    m_bannerText->setWordWrap(false);
    line->addWidget(m_bannerText);
    QPushButton *clear
        = beaconWidgets::button(m_banner, u"map-clear-beacon-sightings"_s, u"Clear"_s);
    clear->setFlat(true);
    connect(clear, &QPushButton::clicked, this, [this] {
        _clearBeaconSightings();
        refresh();
    });
    line->addWidget(clear);
    m_banner->hide();
    screen.installEventFilter(this);
    connect(&screen.state(), &LiveMapScreenState::changed, this, &LiveMapBluetooth::refresh);
}

LiveMapBluetooth::~LiveMapBluetooth()
{
    // The screen deletes this while its map is still there.
    m_screen.removeMapLayer(&m_markers);
    m_screen.removeMapLayer(&m_pins);
}

void LiveMapBluetooth::setAssets(const QList<LiveMapAsset> &shown,
                                 const std::optional<LiveMapAsset> &followed, const QDateTime &now,
                                 const std::vector<qsizetype> *changed)
{
    // The stream changes thousands of records a second, tagged ones among
    // them, seldom in what their markers show: the markers are made again
    // only when they would differ, the selection moved or a sighting stopped
    // being current.
    const std::optional<QString> followedId
        = followed ? std::optional(followed->id()) : std::nullopt;
    // m_locatedPlaces holds ascending indexes into `shown`, and m_located the asset of each at the
    // same position. takeChanges() can patch the pair only while the list keeps its length and no
    // followed asset sits in m_located without a place. An equal length doesn't reveal a
    // reordering, so `changed` has to name each place that holds another record.
    const bool incremental = changed && followedId == m_locatedFollowedId && !m_followedAppended
        && shown.size() == m_shownSize;
    // takeChanges() is tested before the selection and the time because it also stores the new
    // records: behind a test that can fail, the short circuit would leave m_locatedPlaces stale
    // for the rebuild below, which doesn't scan the list again.
    if (incremental && !takeChanges(shown, *changed)
        && m_markedSelection == m_screen.state().selectedId()
        && (!m_markersChangeAt || now < *m_markersChangeAt))
        return;
    if (!incremental)
        m_locatedPlaces = bluetoothLocatedPlaces(shown);
    m_shownSize = shown.size();
    m_locatedFollowedId = followedId;
    m_located = bluetoothLocatedAssets(shown, m_locatedPlaces, followed);
    // More assets than places means the followed one was added from outside the shown list, which
    // forces a full rebuild next time.
    m_followedAppended = followed && m_located.size() > qsizetype(m_locatedPlaces.size());
    markLocated(now);
}

bool LiveMapBluetooth::takeChanges(const QList<LiveMapAsset> &shown,
                                   const std::vector<qsizetype> &changed)
{
    const std::optional<QString> &selected = m_screen.state().selectedId();
    bool markersChange = false;
    for (const qsizetype place : changed) {
        const LiveMapAsset &asset = shown[place];
        // Binary search, so the places must stay sorted. With places 2 and 5 and a newly located
        // asset at 3, the search stops at 5, position 1; inserting there gives 2, 3, 5, and the
        // asset goes to position 1 of m_located.
        const auto at = std::lower_bound(m_locatedPlaces.begin(), m_locatedPlaces.end(), place);
        const bool was = at != m_locatedPlaces.end() && *at == place;
        const bool is = asset.locatedBeacon() != nullptr;
        if (was && is) {
            // The located list keeps the newest records, which taps hand on.
            LiveMapAsset &kept = m_located[at - m_locatedPlaces.begin()];
            // Compared before `kept` is overwritten. The selected asset counts as changed even
            // when its markers look the same.
            markersChange
                = markersChange || asset.id() == selected || !bluetoothMarkersSameFor(kept, asset);
            kept = asset;
        } else if (was) {
            // m_located is changed first, since its position is computed from `at`, which the
            // erase invalidates; the insertion below follows the same order.
            m_located.removeAt(at - m_locatedPlaces.begin());
            m_locatedPlaces.erase(at);
            markersChange = true;
        } else if (is) {
            m_located.insert(at - m_locatedPlaces.begin(), asset);
            m_locatedPlaces.insert(at, place);
            markersChange = true;
        }
    }
    return markersChange;
}

// Records the selection the markers were made for and the time at which they would change without
// new data, the two values setAssets() tests before it skips a rebuild.
void LiveMapBluetooth::markLocated(const QDateTime &now)
{
    m_markedSelection = m_screen.state().selectedId();
    m_markers.setAssetMarkers(bluetoothAssetMarkers(m_located, m_markedSelection, now));
    m_markersChangeAt = bluetoothMarkersChangeAt(m_located, now);
    m_screen.map()->update();
}

// Runs on each change of the screen's state and after changes to m_sightings. Sightings of a
// former selection are dropped before the layers and the page read them, so neither shows pins of
// another asset.
void LiveMapBluetooth::refresh()
{
    const std::optional<QString> &selected = m_screen.state().selectedId();
    // Another asset's details: the sightings go with the asset they were of.
    if (selected != m_sightingsAsset) {
        m_sightings.clear();
        m_sightingsAsset = selected;
    }
    if (selected != m_markedSelection)
        markLocated(QDateTime::currentDateTimeUtc());
    updateLayers();
    updatePage();
}

void LiveMapBluetooth::updateLayers()
{
    const bool selected = m_screen.state().selectedId().has_value();
    const bool drawn = selected && m_sightings.drawn();
    // The stream changes the screen's state every second: the map is
    // painted again only when what these layers show changed.
    const QList<BeaconMapSighting> shown
        = drawn ? m_sightings.shown() : QList<BeaconMapSighting> {};
    // All three values are compared, as choosing another pin alters the look while the list stays
    // equal.
    if (shown != m_drawnPins || m_sightings.selectedId() != m_drawnSelection
        || m_sightings.showAll() != m_drawnShowAll) {
        m_drawnPins = shown;
        m_drawnSelection = m_sightings.selectedId();
        m_drawnShowAll = m_sightings.showAll();
        m_pins.setSightings(shown, m_drawnSelection, m_drawnShowAll);
        m_screen.map()->update();
    }
    const bool banner = selected && (m_sightings.showAll() || m_sightings.selectedId());
    m_banner->setVisible(banner);
    if (!banner)
        return;
    m_bannerText->setText(m_sightings.showAll()
                              ? u"Showing "_s + QString::number(m_sightings.shown().size())
                                  + u" recent sightings"_s
                              : u"Showing selected sighting"_s);
    placeBanner();
}

// Centres the banner 20 px above the screen's last row. On an 800 by 600 screen a banner of 200 by
// 36 goes to x 399 - 100 = 299 and y 599 - 20 - 36 = 543, as QRect's bottom is the last pixel
// inside. The size is adjusted first because the text may have changed.
void LiveMapBluetooth::placeBanner()
{
    m_banner->adjustSize();
    const QRect area = m_screen.rect();
    m_banner->move(area.center().x() - m_banner->width() / 2,
                   area.bottom() - 20 - m_banner->height());
    m_banner->raise();
}

bool LiveMapBluetooth::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_screen && event->type() == QEvent::Resize && m_banner->isVisible())
        placeBanner();
    return QObject::eventFilter(watched, event);
}

void LiveMapBluetooth::_selectBeaconSighting(const BeaconMapSighting &sighting)
{
    m_screen.state()._stopFollowing();
    // The point is copied out before refresh(), because a tapped sighting may belong to m_pins,
    // whose list refresh() can replace; don't read `sighting` after that call.
    const MapPosition point = m_sightings.select(sighting);
    refresh();
    m_screen._fitPoints({latLng(point)}, 17);
}

void LiveMapBluetooth::_toggleAllBeaconSightings(const QList<BeaconMapSighting> &sightings,
                                                 bool showAll)
{
    m_screen.state()._stopFollowing();
    const QList<MapPosition> points = m_sightings.toggleAll(sightings, showAll);
    refresh();
    QList<LatLng> fit;
    for (const MapPosition &point : points)
        fit.append(latLng(point));
    if (!fit.isEmpty())
        m_screen._fitPoints(fit, 16);
}

// Leaves the repaint to the caller, which has to call refresh().
void LiveMapBluetooth::_clearBeaconSightings()
{
    m_sightings.clear();
}

void LiveMapBluetooth::tapped(const MapHit &hit)
{
    // Item ids are looked up in the layer that was hit; a pin tap ends here even when its id is no
    // longer known.
    if (hit.overlay == &m_pins) {
        if (const BeaconMapSighting *sighting = m_pins.sightingFor(hit.itemId))
            _selectBeaconSighting(*sighting);
        return;
    }
    if (hit.overlay != &m_markers)
        return;
    const BluetoothAssetMarker *marker = m_markers.markerFor(hit.itemId);
    if (!marker)
        return;
    // A circle being drawn, a measurement or the list's selection takes the
    // reader's point or the assets first, as on any other marker.
    if (m_screen.canvas().takeMarkerTap(latLng(marker->point), marker->assetIds()))
        return;
    selectAssets(marker->assetIds(), marker->point);
}

void LiveMapBluetooth::selectAssets(const QStringList &ids, const MapPosition &point)
{
    // Ids that are no longer located drop out, so the count is taken from the hits: of a marker's
    // ids a, b and c with just b left, b is selected directly. Two or more go to the cluster list
    // by id, and none does nothing.
    QList<LiveMapAsset> hit;
    for (const LiveMapAsset &asset : std::as_const(m_located)) {
        if (ids.contains(asset.id()))
            hit.append(asset);
    }
    if (hit.size() == 1) {
        m_screen.state()._select(hit.first(), false, latLng(point));
        return;
    }
    if (hit.size() >= 2 && m_screen.canvas().callbacks().showClusterAssets) {
        QStringList hitIds;
        for (const LiveMapAsset &asset : std::as_const(hit))
            hitIds.append(asset.id());
        m_screen.canvas().callbacks().showClusterAssets(hitIds);
    }
}

QString LiveMapBluetooth::tooltipFor(const QString &key) const
{
    if (const BluetoothAssetMarker *marker = m_markers.markerFor(key))
        return marker->tooltip(QDateTime::currentDateTimeUtc());
    if (const BeaconMapSighting *sighting = m_pins.sightingFor(key))
        return BluetoothSightingsMapLayer::tooltip(*sighting, QDateTime::currentDateTimeUtc());
    return {};
}

// The page's callback brings the id of the asset its content was made for. If the selection has
// moved on since, or the screen is inactive or its session expired, the request is dropped.
void LiveMapBluetooth::openDetected(const QString &inspectedId, const QString &assetId,
                                    const QString &name, const std::optional<MapPosition> &fix)
{
    LiveMapScreenState &state = m_screen.state();
    const std::optional<LiveMapAsset> receiver = state.selectedAsset();
    if (!receiver || receiver->id() != inspectedId || !state.active()
        || state.data().sessionExpired())
        return;
    const auto &resolve = state.hooks().resolvedAssetClientId;
    // The hook's answer wins over the record's own client id. If the two differ, or just the hook
    // knows one, the test below ends the call; two missing ids count as equal and pass.
    std::optional<QString> client = resolve ? resolve(*receiver) : std::nullopt;
    if (!client)
        client = receiver->clientId();
    // An asset of another client is never opened from a receiver's list.
    if (client != receiver->clientId())
        return;
    if (const std::optional<LiveMapAsset> sighted = state.data().assetById(assetId)) {
        if (client && sighted->clientId() && *client != *sighted->clientId())
            return;
        if (state.followedId())
            state._stopFollowing();
        state._select(*sighted, false, fix ? std::optional<LatLng>(latLng(*fix)) : std::nullopt);
        return;
    }
    // An asset outside the loaded data is opened through the search action, which is given the
    // client id, so a missing client ends here.
    if (!client || !state.inputs().openSearchAction)
        return;
    try {
        state.inputs().openSearchAction(
            NativeHubAction::fromJson(QJsonObject {
                {u"kind"_s, u"map"_s}, {u"asset_id"_s, assetId}, {u"client_id"_s, *client}}),
            name);
    } catch (const AppException &error) {
        m_screen._mapMessage(error.message());
    }
}

// The page is made without a parent, so the caller must adopt it. A null `state` leaves it
// inactive. m_page is set before updatePage(), which does nothing without it.
QWidget *LiveMapBluetooth::buildPage(AssetInspectorPageState *state)
{
    auto *page = new AssetBluetoothPage;
    m_page = page;
    page->setActive(state && state->active());
    if (state)
        connect(state, &AssetInspectorPageState::activeChanged, page,
                &AssetBluetoothPage::setActive);
    updatePage();
    return page;
}

// Builds the whole content anew at each refresh. With no page or no selection it returns early,
// and a page keeps its last content.
void LiveMapBluetooth::updatePage()
{
    if (!m_page)
        return;
    LiveMapScreenState &state = m_screen.state();
    const std::optional<LiveMapAsset> asset = state.selectedAsset();
    if (!asset)
        return;
    const auto &resolve = state.hooks().resolvedAssetClientId;
    std::optional<QString> client = resolve ? resolve(*asset) : std::nullopt;
    if (!client)
        client = asset->clientId();
    const QList<LiveMapAsset> heard = state.data().heardBy(asset->id());
    const bool live = state.active() && !state.data().sessionExpired();
    // The fleet's own sightings keep a normal map's detections fresh; a map
    // of one asset, an asset set or favourites across clients reads them.
    const bool receiverReads = live && asset->clientId()
        && (state.data().focusedAsset() || state.data().assetIds() || state.allClientFavourites());
    // Copied for onOpenDetected: openDetected() compares it with the selection at the time of the
    // click, which may be another asset by then.
    const QString inspected = asset->id();
    const QString host = m_mapboxHost;
    AssetBluetoothPageContent content {
        .asset = *asset,
        .api = state.api(),
        .clientId = client,
        .mapToken = state.data().bootstrap() ? std::optional(state.data().bootstrap()->mapboxToken)
                                             : std::nullopt,
        .addressView =
            [host](const MapPosition &point, const QString &token, QWidget *parent) {
                auto *address = new CoordinateAddress(host, parent);
                address->setCoordinate(point.latitude, point.longitude, token);
                return address;
            },
        .receiver = receiverPageWanted(*asset, heard.size()),
        .detections = detectedBluetoothAssets(*asset, heard),
        .receiverApi = receiverReads ? state.api() : nullptr,
        .discoveries = live,
        .selectedSightingId = m_sightings.selectedId(),
        .showAllSightings = m_sightings.showAll(),
        .onFocusPoint =
            [this](const MapPosition &point) {
                m_screen.state()._stopFollowing();
                m_screen._fitPoints({latLng(point)}, 17);
            },
        .onSelectSighting = [this](const BeaconMapSighting &pin) { _selectBeaconSighting(pin); },
        .onShowAllSightings = [this](const QList<BeaconMapSighting> &pins,
                                     bool showAll) { _toggleAllBeaconSightings(pins, showAll); },
        .onDirections = [this](const MapPosition &point) { m_screen._directionsAt(latLng(point)); },
        .onViewInHistory =
            [this](const std::optional<QDateTime> &time) {
                // Asks for the selection when clicked rather than capturing `asset`, so that the
                // history opens for the current record, or not at all once nothing is selected.
                if (const std::optional<LiveMapAsset> shown = m_screen.state().selectedAsset()) {
                    NativeHistoryTabOptions options;
                    options.bluetoothHistory = true;
                    m_screen._openHistory(*shown, options, time);
                }
            },
        .onHistory =
            [this] {
                if (const std::optional<LiveMapAsset> shown = m_screen.state().selectedAsset()) {
                    NativeHistoryTabOptions options;
                    options.bluetoothHistory = true;
                    m_screen._openHistory(*shown, options);
                }
            },
        .onOpenDetected =
            [this, inspected](const QString &assetId, const QString &name,
                              const std::optional<MapPosition> &fix) {
                openDetected(inspected, assetId, name, fix);
            },
        .onRegistered = [this] { m_screen.state()._refresh(); },
    };
    m_page->setContent(std::move(content));
}
