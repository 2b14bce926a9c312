/*
 * Shows one asset's past on a map, with replay controls and a column of analysis views, and adapts
 * that arrangement to the space it gets. A HistoryScreenController holds the loaded history, the
 * analysis and the chosen view. Its signals lead either to historyLoaded and historyCleared, which
 * pass data to the selection, the map and both replay bars, or to scheduleRefresh, which redraws
 * the controls once on a later event loop turn. relayout picks a layout and moves the long-lived
 * map, replay and records widgets into it. Assets shown by Bluetooth history take a separate path
 * without a controller, so a null m_controller marks that mode.
 */
#include "app/history/asset_history_screen.h"
#include "app/history/asset_history_screen_p.h"

#include "app/bluetooth_tags/beacon_location_history.h"
#include "app/config/config.h"
#include "app/desktop/macos_app_bar.h"
#include "app/history/bookmarks/history_bookmark_actions.h"
#include "app/history/comparison/history_comparison_screen.h"
#include "app/history/controls/history_action_switches.h"
#include "app/history/controls/history_event_controls.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/dock/history_data_list_split.h"
#include "app/history/dock/history_graph_dock.h"
#include "app/history/dock/history_usage_replay_toolbar.h"
#include "app/history/exports/history_export_actions.h"
#include "app/history/history_date_pickers.h"
#include "app/history/history_mobile_split_controller.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/map/history_map_view.h"
#include "app/history/panels/history_panel.h"
#include "app/history/panels/history_speed_limit.h"
#include "app/history/records/gauge_time.h"
#include "app/history/replay/history_speeding.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "app/map_engines/apple_map_layer.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/map_engines/google_map_layer.h"
#include "app/map_engines/tiles/map_tile_client.h"
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/prestart/prestart_answers.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/map/network_tile_provider.h"
#include "toolkit/map/tile_http_client.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace AssetHistoryScreenPrivate;

namespace {

// Text drawn on the page in the page's own colour, whatever palette the
// theme around it hands down.
void pageText(QWidget *widget)
{
    const HistoryLook look = HistoryLook::of(widget);
    QPalette palette = widget->palette();
    // Without a colour group setColor writes to all groups, Disabled included. The dimmed colour
    // therefore has to be set after it, or disabled text would come out in the full text colour.
    palette.setColor(QPalette::WindowText, look.text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, look.dimmed);
    widget->setPalette(palette);
}

} // namespace

// The order here matters. The controller and bookmarks exist before buildFrame, whose parts
// connect to them. The connections that name m_tripsStops come after buildFrame, which makes it.
// start() is the last call, so whatever the controller reports from then on finds its widgets and
// handlers in place.
AssetHistoryScreen::AssetHistoryScreen(AssetHistoryScreenInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    // The page follows the app's theme; the map in it keeps its glass.
    m_page = new QWidget(this);
    m_page->setObjectName(u"history-page"_s);
    m_page->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new MacosAppBar(u"Location history"_s, m_page);
    column->addWidget(m_appBar);
    QWidget *page = m_page;
    m_bodyHost = new QWidget(page);
    column->addWidget(m_bodyHost, 1);
    // The layout follows the space the body gets, not the screen's.
    m_bodyHost->installEventFilter(this);
    // Without an onBack callback the bar gets no leading button at all. refreshLeading keeps to
    // the same rule when an expanded view gives the place back.
    if (m_inputs.onBack) {
        m_appBar->setLeading(new NativeWorkspaceBackButton(m_inputs.onBack, u"Close history"_s));
    }
    applyLook();
    // After the theme hosts around it have taken the new theme.
    connect(&platformTheme(), &ChangeNotifier::changed, this, &AssetHistoryScreen::themeChanged,
            Qt::QueuedConnection);
    // The Bluetooth page brings its own content and returns before a controller, map or replay is
    // made. The show and hide events, choosePanel, relayout and refresh all test m_controller for
    // this reason.
    if (m_inputs.bluetoothHistory || m_inputs.asset.bluetoothOnly()) {
        buildBluetoothHistory();
        return;
    }
    m_split = new HistoryMobileSplitController(this);
    m_controller = new HistoryScreenController(m_inputs.api, m_inputs.asset, m_inputs.start, this);
    m_bookmarks = new HistoryBookmarkActions(
        {m_inputs.bookmarks, m_inputs.accountNamespace, m_inputs.clientId}, this);
    connect(m_bookmarks, &HistoryBookmarkActions::busyChanged, this,
            &AssetHistoryScreen::refreshBookmarkButtons);
    m_exports = new HistoryExportActions(m_inputs.api, this);
    connect(m_exports, &HistoryExportActions::exportingChanged, this,
            &AssetHistoryScreen::scheduleRefresh);
    buildFrame();
    connect(m_controller, &HistoryScreenController::changed, this,
            &AssetHistoryScreen::scheduleRefresh);
    connect(m_controller, &HistoryScreenController::windowChanged, this,
            [this](const AssetHistoryWindow &window) {
                // The window and view callbacks are optional inputs, so each is tested before it
                // is called. The same goes for onAuthExpired below.
                if (m_inputs.onWindowChanged)
                    m_inputs.onWindowChanged(window);
            });
    connect(m_controller, &HistoryScreenController::viewChanged, this,
            [this](HistoryPanelType view) {
                if (m_inputs.onViewChanged)
                    m_inputs.onViewChanged(view);
            });
    connect(m_controller, &HistoryScreenController::historyCleared, this,
            &AssetHistoryScreen::historyCleared);
    connect(m_controller, &HistoryScreenController::historyLoaded, this,
            &AssetHistoryScreen::historyLoaded);
    // A new timeline reaches both bars, including the one now hidden, because relayout may swap
    // them at any resize or change of view without setting the replay again.
    connect(m_controller, &HistoryScreenController::timelineChanged, this, [this] {
        m_replayBar->setReplay(m_controller->replay(), m_controller->timeline());
        m_usageReplay->setReplay(m_controller->replay(), m_controller->timeline());
    });
    // A hidden screen, or one whose session ended, forgets the report's
    // looked-up places: they are looked up again once needed.
    connect(m_controller, &HistoryScreenController::deactivated, m_tripsStops,
            &HistoryTripsStopsContent::clearLocations);
    connect(m_controller, &HistoryScreenController::authExpired, this, [this] {
        m_tripsStops->clearLocations();
        if (m_inputs.onAuthExpired)
            m_inputs.onAuthExpired();
    });
    m_controller->start();
}

AssetHistoryScreen::~AssetHistoryScreen() = default;

// Colours are applied in either mode, but the rebuild below needs a controller and an existing
// layout, so the Bluetooth page stops after applyLook.
void AssetHistoryScreen::themeChanged()
{
    applyLook();
    // The rail and the views' column are drawn in the theme they were made
    // in: they are made again.
    if (!m_controller || !m_bodyHost->layout())
        return;
    // relayout leaves early when body and shape are unchanged and a layout exists. Deleting the
    // layout makes that test fail, which forces a full rebuild although nothing has changed in
    // size.
    delete m_bodyHost->layout();
    relayout();
    refreshPanel();
}

// Runs first from the constructor, before the map and most buttons exist, and again at each theme
// change. Buttons made later have to take their colour when they are made, as the refresh and
// collapse buttons do.
void AssetHistoryScreen::applyLook()
{
    const HistoryLook look = HistoryLook::of(this);
    m_page->setPalette(look.palette(m_page->palette()));
    // A style sheet takes its palette from the application's: the page's
    // ground is in the sheet too.
    m_page->setStyleSheet(u"#history-page { background: %1; }"_s.arg(look.page.name())
                          + look.pageStyle());
    // The app bar is coloured through its own setters, on top of the palette and style sheet given
    // to the page around it.
    m_appBar->setBackgroundColour(look.page);
    m_appBar->setForegroundColour(look.text);
    // The page's own icon buttons; those over the map keep their white.
    for (CVIconButton *button : m_page->findChildren<CVIconButton *>()) {
        if (!(m_map && m_map->isAncestorOf(button)))
            button->setColour(look.text);
    }
}

// Fills the body with a BeaconLocationHistory and hands over the inputs this screen was given. Its
// window and session callbacks go straight to the caller's, since there is no controller in
// between.
void AssetHistoryScreen::buildBluetoothHistory()
{
    const LiveMapAsset &asset = m_inputs.asset;
    // The name comes first here and the reference is the fallback. The compact header in
    // refreshChrome has it the other way round.
    m_appBar->setTitle(asset.name().isEmpty() ? asset.reference() : asset.name());
    BeaconLocationHistoryInputs inputs(asset);
    inputs.api = m_inputs.api;
    inputs.bootstrap = m_inputs.preparedBootstrap;
    inputs.clientId = m_inputs.clientId;
    inputs.initialWindow = m_inputs.start.initialWindow;
    // An exact cursor wins over a requested day. The cursor is cut to whole milliseconds and read
    // as UTC, while a day alone stands for its first moment in local time. With neither,
    // requestedTime stays as BeaconLocationHistoryInputs made it.
    if (m_inputs.start.initialCursor)
        inputs.requestedTime
            = QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 m_inputs.start.initialCursor->time_since_epoch())
                                                 .count(),
                                             Qt::UTC);
    else if (m_inputs.start.requestedDay)
        inputs.requestedTime = m_inputs.start.requestedDay->startOfDay();
    inputs.mapboxOrigin = m_inputs.mapboxOrigin.isEmpty()
        ? QUrl(u"https://"_s + CorvessenConfig::fromBuild().mapboxApiHost())
        : m_inputs.mapboxOrigin;
    inputs.dark = m_inputs.darkMap;
    inputs.satellite = m_inputs.satellite;
    inputs.mapboxStyle = m_inputs.mapboxStyle;
    inputs.onWindowChanged = m_inputs.onWindowChanged;
    inputs.onSessionExpired = m_inputs.onAuthExpired;
    // Mapbox's credit wherever its tiles show: without the tab's own map,
    // or once that fails.
    inputs.mapboxAttribution = !m_inputs.basemap;
    inputs.attribution = [](QWidget *parent, bool satellite) {
        return historyMapAttribution(parent, [satellite] { return satellite; });
    };
    // The tab's host map or Google page; the Mapbox tiles when it fails.
    if (const std::optional<HistoryBasemap> basemap = m_inputs.basemap) {
        // The lambda holds its own copy of the basemap settings, so it can be called, and called
        // again, after this method has returned and the local optional is gone.
        inputs.basemap = [basemap](std::function<void()> onFailure) -> MapWidgetLayer * {
            if (basemap->provider == u"apple"_s && AppleMapLayer::hostOffersMap()) {
                AppleMapLayer::Options apple;
                apple.satellite = basemap->satellite;
                apple.darkMap = basemap->dark;
                return new AppleMapLayer(apple);
            }
            // An Apple basemap on a host that offers no Apple map also arrives here. It isn't
            // Google either, so it gets nullptr, as an unknown provider does, and no layer is made
            // over the tiles.
            if (basemap->provider != u"google"_s)
                return nullptr;
            GoogleMapLayerOptions google;
            google.apiKey = basemap->googleMapsKey;
            google.platformOrigin = basemap->platformOrigin;
            google.scriptHost = CorvessenConfig::fromBuild().googleMapsScriptHost();
            google.satellite = basemap->satellite;
            google.darkMap = basemap->dark;
            google.onFailure = std::move(onFailure);
            return new GoogleMapLayer(google);
        };
    }
    auto *column = new QVBoxLayout(m_bodyHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new BeaconLocationHistory(std::move(inputs), m_bodyHost));
}

// buildMap comes before buildRecords, which connects its button to m_selection. relayout is last
// because it uses the map, replay, records and progress widgets without testing them for null.
void AssetHistoryScreen::buildFrame()
{
    QList<QWidget *> actions;
    // The sync indicator is added when there is something to sync and no surrounding scope already
    // presents one, so the same state isn't shown twice.
    if (m_inputs.accountSync && !NativePreferencesSyncIndicatorScope::presentOf(this))
        actions.append(new NativePreferencesSyncIndicator(m_inputs.accountSync, std::nullopt,
                                                          HistoryLook::of(this).text));
    auto *refresh = new CVIconButton(u"refresh"_s, u"Refresh history"_s, QSize(36, 36), 20);
    refresh->setObjectName(u"history-refresh"_s);
    refresh->setColour(HistoryLook::of(this).text);
    connect(refresh, &CVIconButton::clicked, this, [this] { m_controller->load(); });
    actions.append(refresh);
    m_appBar->setActions(actions);
    // refresh() finds the button again through this property, to disable it while a load is
    // running. Should the property or its name change here, the lookup there gives null and the
    // button simply stays enabled.
    m_appBar->setProperty("refreshButton", QVariant::fromValue<QObject *>(refresh));

    // The map and the replay controls live in every layout, hidden or not,
    // so that the camera and tiles survive a change of layout.
    buildMap();
    m_progress = new QProgressBar(m_bodyHost);
    // A range from 0 to 0 makes Qt draw a busy bar with no percentage, as the load reports no
    // share done. refresh() shows and hides it.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    buildRecords();
    relayout();
}

// Makes the selection, the map with its base layers, the two replay bars and the message label.
// The selection must not change before buildRecords has run too, because its changed handler ends
// in refreshPanel, which uses the panel, the trips content and the speed limit row.
void AssetHistoryScreen::buildMap()
{
    m_selection = new HistoryMapSelection(this);
    const QPointer<AssetHistoryScreen> self(this);
    // The first callback replaces whatever message is on screen. The second gives way and is
    // dropped while another message is still showing. The guarded pointer turns both into no-ops
    // once the screen is gone.
    m_selection->setMessages(
        [self](const QString &message) {
            if (self)
                self->_historyMessage(message);
        },
        [self](const QString &message) {
            if (self && !self->m_message->isVisible())
                self->_historyMessage(message);
        });
    HistoryMapViewOptions options;
    options.mapboxOrigin = m_inputs.mapboxOrigin.isEmpty()
        ? QUrl(u"https://"_s + CorvessenConfig::fromBuild().mapboxApiHost())
        : m_inputs.mapboxOrigin;
    m_mapView = new HistoryMapView(*m_selection, options);
    m_mapView->setMinimumHeight(120);
    // What floats over the map is glass, dark whatever the page's theme.
    auto *glass = new MapGlassTheme(m_mapView, m_bodyHost);
    glass->setStyleSheet(HistoryLook::forTheme(CVTheme::dark).pageStyle());
    // m_map is the glass host around the view, not the view itself. The layouts move and hide the
    // host, while calls about history, filters and camera go to m_mapView.
    m_map = glass;
    const std::optional<MapPosition> &position = m_inputs.asset.mapPosition();
    // An asset without a known position passes nullopt, so the view is told that there is no
    // starting point rather than given a made-up coordinate.
    m_mapView->setInitialPosition(
        position ? std::optional(LatLng {position->latitude, position->longitude}) : std::nullopt);
    // The Mapbox tiles stay under any other engine: they show when it fails.
    const QUrl origin = m_inputs.api ? m_inputs.api->origin() : QUrl();
    // The tile client is shared and reports failures through a callback that may come late. The
    // guarded pointer lets such a report fall away when the map view has already been destroyed.
    const QPointer<HistoryMapView> reporter(m_mapView);
    auto client = std::make_shared<MapTileClient>(
        [reporter] {
            if (reporter)
                reporter->_reportTileFailure();
        },
        std::make_shared<NetworkTileHttpClient>());
    // The Referer is the platform's origin with its path replaced, since resolving an absolute
    // path drops whatever path the origin had.
    auto tiles = std::make_unique<NetworkTileProvider>(
        QHash<QByteArray, QByteArray> {{"Referer", origin.resolved(QUrl(u"/map/"_s)).toEncoded()}},
        std::move(client));
    const QString token
        = m_inputs.preparedBootstrap ? m_inputs.preparedBootstrap->mapboxToken : QString();
    m_mapView->setMapboxBasemap(m_inputs.mapboxStyle, token, m_inputs.satellite, m_inputs.darkMap,
                                std::move(tiles));
    if (const std::optional<HistoryBasemap> &basemap = m_inputs.basemap) {
        // When the host offers no Apple map, neither branch applies and no layer is set. The
        // Mapbox tiles configured above then remain as the visible base.
        if (basemap->provider == u"apple"_s && AppleMapLayer::hostOffersMap()) {
            AppleMapLayer::Options apple;
            apple.satellite = basemap->satellite;
            apple.darkMap = basemap->dark;
            apple.attributionBottomInset = 8;
            m_mapView->setBasemapLayer(new AppleMapLayer(apple));
        } else if (basemap->provider == u"google"_s) {
            GoogleMapLayerOptions google;
            google.apiKey = basemap->googleMapsKey;
            google.platformOrigin = basemap->platformOrigin;
            google.scriptHost = CorvessenConfig::fromBuild().googleMapsScriptHost();
            google.satellite = basemap->satellite;
            google.darkMap = basemap->dark;
            const QPointer<HistoryMapView> map(m_mapView);
            // A Google layer that fails tells the view, which still has the Mapbox tiles from
            // above. The guard covers a failure that arrives after the view is gone.
            google.onFailure = [map] {
                if (map)
                    map->_reportBasemapFailure();
            };
            m_mapView->setBasemapLayer(new GoogleMapLayer(google));
        }
    }
    // Inspecting a record on the map turns the screen to that record's view. Where the map and
    // records share a compact split, the records part has to be brought into sight first.
    connect(m_mapView, &HistoryMapView::recordInspected, this, [this] {
        if (m_body != HistoryLayout::Body::desktop)
            m_split->ensureVisible();
        choosePanel(HistoryPanelType::dataPoint);
    });
    connect(m_mapView, &HistoryMapView::gaugesRequested, this,
            [this] { choosePanel(HistoryPanelType::gauges); });
    m_mapView->setBookmarkAction(m_bookmarks->available(), !m_bookmarks->busy());
    connect(m_mapView, &HistoryMapView::bookmarkRequested, m_bookmarks,
            [this] { m_bookmarks->_saveBookmark(); });

    // m_replay holds both bars and is what the layouts move about. relayout shows exactly one of
    // the two, so the space under the map changes height with the view.
    m_replay = new QWidget(m_bodyHost);
    m_replay->setObjectName(u"history-replay"_s);
    auto *replayColumn = new QVBoxLayout(m_replay);
    replayColumn->setContentsMargins(0, 0, 0, 0);
    // The full bar, and the compact one the usage graph and a crowded data
    // list show instead.
    m_fullReplay = new QWidget(m_replay);
    auto *fullColumn = new QVBoxLayout(m_fullReplay);
    fullColumn->setContentsMargins(0, 0, 0, 0);
    m_replayBar = new HistoryReplayBar(
        m_filters, [this] { return filterInputs(); }, m_fullReplay);
    fullColumn->addWidget(m_replayBar);
    replayColumn->addWidget(m_fullReplay);
    // The compact toolbar asks for its state through these callbacks instead of keeping it: follow
    // comes from the selection, and stepping between events from the full bar. m_replayBar must
    // therefore be kept up to date even while it is hidden.
    m_usageReplay = new HistoryUsageReplayToolbar(
        {.followReplay = [this] { return m_selection->follow(); },
         .onFollowChanged = [this](bool follow) { m_selection->setFollow(follow); },
         .onGoToTime = [this] { m_replayBar->_goToReplayTime(); },
         .hasPreviousEvent = [this] { return m_replayBar->hasPreviousEvent(); },
         .onPreviousEvent = [this] { m_replayBar->previousEvent(); },
         .hasNextEvent = [this] { return m_replayBar->hasNextEvent(); },
         .onNextEvent = [this] { m_replayBar->nextEvent(); },
         .onFullHistory = [this] { m_selection->_showFullHistory(); },
         .eventTimes = [this]() -> std::optional<QList<HistoryInstant>> {
             if (m_filters.active().isEmpty())
                 return std::nullopt;
             return m_filters.matchingTimes(filterInputs());
         },
         .onEventPicked =
             [this](int place) {
                 // The toolbar reports a place among the matching records, not a record index.
                 // With matches at records 4, 9 and 15, place 1 selects record 9, while place 3 is
                 // out of range and is ignored.
                 const QList<int> &matching = m_filters._matchingRecords(filterInputs());
                 if (place >= 0 && place < matching.size())
                     selectRecordAt(matching[place]);
             }},
        m_replay);
    m_usageReplay->hide();
    replayColumn->addWidget(m_usageReplay);
    connect(m_replayBar, &HistoryReplayBar::recordPicked, this,
            &AssetHistoryScreen::selectRecordAt);
    connect(m_replayBar, &HistoryReplayBar::fullHistoryRequested, m_selection,
            &HistoryMapSelection::_showFullHistory);
    connect(m_replayBar, &HistoryReplayBar::followChanged, m_selection,
            &HistoryMapSelection::setFollow);
    // One handler keeps everything that shows the selection in step: both bars, the button that
    // leads back from a single trip, and the panel. It refreshes the panel at once instead of
    // through scheduleRefresh, because the chrome around it doesn't need rebuilding.
    connect(m_selection, &HistoryMapSelection::changed, this, [this] {
        m_replayBar->setFollow(m_selection->follow());
        m_replayBar->setTripSelected(m_selection->selectedTrip().has_value());
        m_replayBar->refresh();
        m_usageReplay->refresh();
        if (m_showAllTrips)
            m_showAllTrips->setVisible(m_selection->selectedTrip().has_value());
        refreshPanel();
    });

    // The label is a child of the screen itself and belongs to no layout, so relayout neither
    // moves nor retires it. _historyMessage places it by hand.
    m_message = plainLabel(QString(), this);
    m_message->setObjectName(u"history-message"_s);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(u"background: #303a43; color: white; border-radius: 6px;"
                             " padding: 10px 16px;"_s);
    m_message->hide();
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    connect(m_messageTimer, &QTimer::timeout, m_message, &QWidget::hide);
}

// Messages are dropped, not queued, while the screen is hidden, so an old one doesn't appear when
// the user returns.
void AssetHistoryScreen::_historyMessage(const QString &message, std::chrono::milliseconds shownFor)
{
    if (!isVisible())
        return;
    m_message->setText(message);
    // The width leaves 32 pixels free, stops at 560 and doesn't go under 120. A screen 1000 wide
    // gives 560, one 400 wide gives 368, and one 100 wide gives 68, which is raised to 120. It is
    // fixed before adjustSize so that the height follows from the wrapped text.
    const int width = std::min(560, this->width() - 32);
    m_message->setFixedWidth(std::max(width, 120));
    m_message->adjustSize();
    m_message->move((this->width() - m_message->width()) / 2,
                    this->height() - m_message->height() - 24);
    m_message->show();
    m_message->raise();
    // Starting a running single-shot timer restarts it, so a new message gets its full time even
    // when it replaces one that was about to vanish.
    m_messageTimer->start(shownFor);
}

// Indexes come from the replay controls and are checked against the history loaded now. A negative
// or too large one, or one that arrives with no history, does nothing. The selection receives a
// pointer into the controller's own records, not a copy.
void AssetHistoryScreen::selectRecordAt(int index)
{
    const auto &history = m_controller->history();
    if (history && index >= 0 && std::size_t(index) < history->records().size())
        m_selection->_select(&history->records()[std::size_t(index)]);
}

// Collected anew for each question, so a filter is judged against the present history and trip.
// Without a controller or history the result keeps its null history pointer, which eventControls
// reads as not loaded. A selected trip narrows the inputs to the time from its start to its end.
HistoryEventFilterInputs AssetHistoryScreen::filterInputs() const
{
    HistoryEventFilterInputs inputs;
    if (!m_controller || !m_controller->history())
        return inputs;
    inputs.history = &*m_controller->history();
    inputs.index = m_controller->eventIndex();
    if (const auto &trip = m_selection->selectedTrip())
        inputs.trip = std::pair(trip->startTime(), trip->endTime());
    return inputs;
}

// nullopt means that no filter is on, while 0 means that filters are on and nothing matches. The
// events toggle is given the difference.
std::optional<int> AssetHistoryScreen::matchingCount()
{
    if (m_filters.active().isEmpty())
        return std::nullopt;
    return int(m_filters._matchingRecords(filterInputs()).size());
}

// The one way to change the filters, since the state, the map and both bars have to agree.
// m_filters is set first because the bars read it back when they refresh.
void AssetHistoryScreen::setEventFilters(HistoryEventFilters filters)
{
    m_filters.setActive(filters);
    m_mapView->setEventFilters(filters);
    m_replayBar->refresh();
    m_usageReplay->refresh();
    scheduleRefresh();
}

void AssetHistoryScreen::setAllIcons(bool on)
{
    // The value is kept here as well as in the map view because refreshChrome makes a new switch
    // each time and sets it from this field.
    m_allIcons = on;
    m_mapView->setAllIcons(on);
    scheduleRefresh();
}

void AssetHistoryScreen::setEventControlsShown(bool shown)
{
    m_eventControlsShown = shown;
    scheduleRefresh();
}

// The result has no parent, and refreshChrome gives it one. It shows a snapshot taken now: later
// changes reach the user through scheduleRefresh, which builds new controls rather than updating
// these.
QWidget *AssetHistoryScreen::eventControls(bool compact)
{
    auto *controls = new HistoryEventControls(compact);
    HistoryEventControlsState state;
    state.active = m_filters.active();
    const HistoryEventFilterInputs inputs = filterInputs();
    state.historyLoaded = inputs.history != nullptr;
    // Each filter gets its count whether it is on or not. The filter's enum value is the index
    // into counts, so the array has to have a slot for every entry of historyEventFilters.
    for (HistoryEventFilter filter : historyEventFilters)
        state.counts[std::size_t(filter)] = HistoryEventFilterState::_eventCount(filter, inputs);
    if (!state.active.isEmpty()) {
        state.matching = int(m_filters._matchingRecords(inputs).size());
        state.withoutGpsFix = m_filters.withoutGpsFix(inputs);
    }
    controls->setState(state);
    connect(controls, &HistoryEventControls::filterToggled, this,
            &AssetHistoryScreen::toggleEventFilter);
    // Clearing keeps the user in the present view and only fits the map again, unlike a toggled
    // chip, which also turns to the data list.
    connect(controls, &HistoryEventControls::clearRequested, this, [this] {
        setEventFilters({});
        m_mapView->_scheduleFit();
    });
    return controls;
}

// A chip turns the screen to the records it narrows to: the data list, with
// the analysis part of the compact split opened wide.
void AssetHistoryScreen::toggleEventFilter(HistoryEventFilter filter, bool on)
{
    // This works on a copy of the active set. m_filters still holds the old filters until
    // setEventFilters is called below, so the selection hears of the new set first.
    HistoryEventFilters filters = m_filters.active();
    if (on)
        filters.insert(filter);
    else
        filters.remove(filter);
    m_selection->filterToggled(m_controller->eventIndex(), filters);
    setEventFilters(filters);
    choosePanel(HistoryPanelType::dataList);
    // choosePanel has already called ensureVisible() in a compact body. This second call passes
    // true to ask for the wide opening and has to follow it.
    if (m_body != HistoryLayout::Body::desktop)
        m_split->ensureVisible(true);
    m_mapView->_scheduleFit();
}

// Each holder of the old history lets go of it here: the report's places, the selection, the map
// and both bars. The speeding-only mode ends too, since it was chosen for stretches of that
// history.
void AssetHistoryScreen::historyCleared()
{
    m_speedingOnly = false;
    m_mapView->setSpeedingOnly(false);
    m_tripsStops->clearLocations();
    m_selection->setHistory(std::nullopt, nullptr);
    m_mapView->setHistory(std::nullopt, nullptr, nullptr, std::nullopt);
    m_replayBar->setReplay(nullptr, std::nullopt);
    m_usageReplay->setReplay(nullptr, std::nullopt);
}

// The selection takes the history before the cursor's record is selected, as that record belongs
// to the new history. The map is fitted after both, so the fit is asked for with the selection
// already made.
void AssetHistoryScreen::historyLoaded()
{
    const HistoryScreenController &state = *m_controller;
    m_selection->setHistory(state.history(), state.replay());
    m_mapView->setHistory(state.history(), state.eventIndex(), state.refuelIndex(), state.window());
    m_replayBar->setReplay(state.replay(), state.timeline());
    m_usageReplay->setReplay(state.replay(), state.timeline());
    // A start without a cursor, or one that found no record, gives null here and leaves nothing
    // selected.
    if (const AssetHistoryRecord *record = state.cursorRecord())
        m_selection->_select(record);
    m_mapView->_scheduleFit();
    // Whether the replay can play moves the compact layout's threshold.
    relayout();
}

// Builds a stack of three pages whose order is fixed: 0 is the plain message, 1 the load error
// with its retry button, and 2 the title, summary and analysis panel. refreshRecords chooses by
// these numbers, so a page added in between would shift them.
void AssetHistoryScreen::buildRecords()
{
    m_records = new QWidget(m_bodyHost);
    m_records->setObjectName(u"history-records"_s);
    auto *column = new QVBoxLayout(m_records);
    m_recordStates = new QStackedWidget(m_records);
    column->addWidget(m_recordStates);

    auto *message = new QWidget(m_recordStates);
    auto *messageColumn = new QVBoxLayout(message);
    messageColumn->addStretch();
    m_recordsMessage = plainLabel(QString(), message);
    m_recordsMessage->setObjectName(u"history-records-message"_s);
    m_recordsMessage->setAlignment(Qt::AlignCenter);
    m_recordsMessage->setWordWrap(true);
    messageColumn->addWidget(m_recordsMessage);
    messageColumn->addStretch();
    m_recordStates->addWidget(message);

    auto *failure = new QWidget(m_recordStates);
    auto *failureColumn = new QVBoxLayout(failure);
    failureColumn->addStretch();
    m_loadError = plainLabel(QString(), failure);
    m_loadError->setObjectName(u"history-load-error"_s);
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    failureColumn->addWidget(m_loadError);
    auto *retry = keyed(new QPushButton(u"Retry"_s, failure), u"history-retry"_s);
    connect(retry, &QPushButton::clicked, this, [this] { m_controller->load(); });
    failureColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failureColumn->addStretch();
    m_recordStates->addWidget(failure);

    auto *content = new QWidget(m_recordStates);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    m_recordsTitle = plainLabel(QString(), content);
    m_recordsTitle->setObjectName(u"history-records-title"_s);
    QFont heading = m_recordsTitle->font();
    // The heading is scaled from the current font, so it follows the user's text size: 10 points
    // become 13. In a compact body the summary line borrows this same font.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    m_recordsTitle->setFont(heading);
    pageText(m_recordsTitle);
    contentColumn->addWidget(m_recordsTitle);
    m_recordsSummary = plainLabel(QString(), content);
    m_recordsSummary->setObjectName(u"history-records-summary"_s);
    contentColumn->addWidget(m_recordsSummary);
    m_showAllTrips
        = keyed(new QPushButton(u"Show all trips"_s, content), u"history-show-all-trips"_s);
    // Hidden until a trip is selected. The selection's changed handler in buildMap shows it and
    // hides it again.
    m_showAllTrips->hide();
    connect(m_showAllTrips, &QPushButton::clicked, m_selection,
            &HistoryMapSelection::_showFullHistory);
    contentColumn->addWidget(m_showAllTrips, 0, Qt::AlignLeft);
    // The analysis views come here.
    m_panelPlace = new QWidget(content);
    m_panelPlace->setObjectName(u"history-panel"_s);
    contentColumn->addWidget(m_panelPlace, 1);
    auto *panelColumn = new QVBoxLayout(m_panelPlace);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    m_panel = new HistoryPanel(m_panelPlace);
    panelColumn->addWidget(m_panel);
    const QPointer<AssetHistoryScreen> self(this);
    // Made once and handed to the panel at each refreshPanel. Its callbacks test the guarded
    // screen pointer first. It counts as active only while the screen is visible, the controller
    // is active with a live session, and trips and stops is the chosen view.
    m_tripsStops = new HistoryTripsStopsContent(
        m_inputs.api,
        {.isActive =
             [self] {
                 return self && self->isVisible() && self->m_controller->active()
                     && !self->m_controller->expired()
                     && self->m_controller->view() == HistoryPanelType::tripsAndStops;
             },
         .onAuthExpired =
             [self] {
                 if (self)
                     self->m_controller->reportAuthExpired();
             },
         .onSelectRow =
             [self](const HistoryTripsStopsRow &row) {
                 if (self)
                     self->selectReportRow(row);
             },
         .onRetry =
             [self] {
                 if (self)
                     self->m_controller->loadAnalysis();
             },
         .locationOptions
         = {.mapServiceOrigin = m_inputs.mapboxOrigin.isEmpty()
                ? QUrl(u"https://"_s + CorvessenConfig::fromBuild().mapboxApiHost())
                : m_inputs.mapboxOrigin}},
        m_panel);
    m_tripsStops->hide();
    // Like the trips content, the row is made once and starts hidden under the panel. Typing marks
    // the limit as edited in the controller, and refreshPanel hands that mark back to the row with
    // the limit.
    m_speedLimitRow = new HistorySpeedLimitRow(m_panel);
    m_speedLimitRow->hide();
    connect(m_speedLimitRow, &HistorySpeedLimitRow::edited, m_controller,
            &HistoryScreenController::markSpeedLimitEdited);
    connect(m_speedLimitRow, &HistorySpeedLimitRow::applyRequested, this,
            &AssetHistoryScreen::applySpeedLimit);
    m_recordStates->addWidget(content);
}

QString AssetHistoryScreen::title() const
{
    return m_shape.graphExpanded ? u"Usage graph"_s : u"Location history"_s;
}

// Works out which body and shape suit the present size and view, then either adjusts the existing
// layout or rebuilds it around the kept widgets. It runs at every resize of the body, so the
// common case has to end at the early return.
void AssetHistoryScreen::relayout()
{
    if (!m_controller)
        return;
    const HistoryReplayController *replay = m_controller->replay();
    const HistoryLayout::Body body
        = HistoryLayout::body(m_bodyHost->width(), m_bodyHost->height(),
                              replay && replay->canPlay(), CV::textScale(font()));
    const HistoryPanelType view = m_controller->view();
    const bool desktop = body == HistoryLayout::Body::desktop;
    // Shape records what calls for a rebuild when it changes. On a desktop body, going from
    // speeding to gauges leaves workspace unset both times, so the inspector stays. Going to the
    // data list sets it, and the body is laid out anew.
    Shape shape;
    // The usage graph and the data list have workspaces of their own; the
    // other views share the inspector, which for trips and stops is wider.
    if (view == HistoryPanelType::usageGraph || view == HistoryPanelType::dataList
        || (desktop && view == HistoryPanelType::tripsAndStops))
        shape.workspace = view;
    // The rail needs a desktop body that is also wide enough. Without it the inspector carries a
    // view selector instead.
    shape.rail = desktop && HistoryLayout::railShown(m_bodyHost->width());
    // A request to expand counts only while its own view is shown, so a leftover flag can't hide
    // the map behind another view.
    shape.dataListExpanded = m_dataListExpanded && view == HistoryPanelType::dataList;
    shape.graphExpanded = m_graphExpanded && view == HistoryPanelType::usageGraph;
    // The compact replay bar under the graph, and under a data list that
    // fills the screen or is short of height.
    const bool compactReplay = view == HistoryPanelType::usageGraph
        || (view == HistoryPanelType::dataList
            && (shape.dataListExpanded || (desktop && m_bodyHost->height() < 700)));
    // This comes before the early return because the bar can change while the shape does not. A
    // desktop data list in a body 650 high gets the compact bar, and at 700 it gets the full one.
    m_fullReplay->setVisible(!compactReplay);
    m_usageReplay->setVisible(compactReplay);
    // The layout test covers two cases in which body and shape may match and a rebuild is still
    // needed: the first call from buildFrame, and themeChanged, which deletes the layout on
    // purpose.
    if (m_body == body && m_shape == shape && m_bodyHost->layout()) {
        // Within one layout the inspector follows the width, and the toolbar
        // once its controls fit on one row or no longer do.
        if (m_inspector)
            m_inspector->setFixedWidth(HistoryLayout::inspectorWidth(m_bodyHost->width(), view));
        if (m_desktopToolbar && m_toolbarOneRow != toolbarFitsOneRow())
            scheduleRefresh();
        return;
    }
    // Within one body the toolbar or header stays, with its controls.
    if (m_body != body) {
        // std::exchange clears the member as the widget is handed off. The branches below then see
        // null and make the bar that the new body needs.
        retire(std::exchange(m_desktopToolbar, nullptr));
        retire(std::exchange(m_compactHeader, nullptr));
    }
    // Compared before m_shape is overwritten, as the old expanded flags are lost after that. The
    // app bar is changed at the end, once the new shape is in place.
    const bool leadingChanged = m_shape.dataListExpanded != shape.dataListExpanded
        || m_shape.graphExpanded != shape.graphExpanded;
    m_body = body;
    m_shape = shape;
    // The kept widgets leave the old layout before it goes.
    for (QWidget *kept : {m_map, m_replay, m_records, static_cast<QWidget *>(m_progress)})
        kept->setParent(m_bodyHost);
    // These two name widgets of the old layout, which are retired below. The inspector pointer is
    // set again only in the branch that makes one, and the early return above relies on null to
    // mean there is none.
    m_railPlace = nullptr;
    m_inspector = nullptr;
    // Deleting a Qt layout leaves its widgets alive as children of the body, so they are listed
    // and retired one by one. The kept widgets have just become direct children as well, which is
    // why the loop has to pass over them.
    const QList<QWidget *> old = m_bodyHost->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    delete m_bodyHost->layout();
    for (QWidget *child : old) {
        if (child != m_map && child != m_replay && child != m_records && child != m_progress
            && child != m_desktopToolbar && child != m_compactHeader)
            retire(child);
    }

    auto *column = new QVBoxLayout(m_bodyHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The scrolling compact body raises these least heights to 260 and 420. They are put back
    // here, or they would follow the widgets into the next layout.
    m_map->setMinimumHeight(120);
    m_records->setMinimumHeight(0);
    if (shape.graphExpanded) {
        // The graph over the hidden map, which keeps its camera.
        for (QWidget *header : {m_desktopToolbar, m_compactHeader})
            if (header)
                header->hide();
        column->addWidget(m_progress);
        column->setContentsMargins(8, 8, 8, 8);
        column->addWidget(m_records, 1);
    } else if (desktop) {
        if (!m_desktopToolbar) {
            m_desktopToolbar = new QWidget(m_bodyHost);
            m_desktopToolbar->setObjectName(u"history-workspace-toolbar"_s);
        }
        column->addWidget(m_desktopToolbar);
        m_desktopToolbar->show();
        column->addWidget(m_progress);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        if (shape.rail) {
            m_railPlace = new QWidget(m_bodyHost);
            m_railPlace->setFixedWidth(HistoryLayout::kRailWidth);
            auto *railColumn = new QVBoxLayout(m_railPlace);
            railColumn->setContentsMargins(0, 0, 0, 0);
            row->addWidget(m_railPlace);
        }
        if (view == HistoryPanelType::usageGraph) {
            row->addWidget(usageWorkspace(shape.rail), 1);
            column->addLayout(row, 1);
        } else if (view == HistoryPanelType::dataList) {
            row->addWidget(dataListWorkspace(shape.rail), 1);
            column->addLayout(row, 1);
        } else {
            // The views without a workspace of their own share this column. It scrolls when the
            // body is lower than the content's least height, which grows with the text scale so
            // that larger text isn't squeezed.
            auto *inspector = new QScrollArea(m_bodyHost);
            inspector->setObjectName(u"history-inspector"_s);
            inspector->setWidgetResizable(true);
            inspector->setFrameShape(QFrame::NoFrame);
            auto *inspectorContent = new QWidget(inspector);
            inspectorContent->setMinimumHeight(
                HistoryLayout::scaled(HistoryLayout::kInspectorLeastHeight, CV::textScale(font())));
            auto *inspectorColumn = new QVBoxLayout(inspectorContent);
            if (!shape.rail)
                inspectorColumn->addWidget(viewSelector());
            m_records->setParent(inspectorContent);
            inspectorColumn->addWidget(m_records, 1);
            inspector->setWidget(inspectorContent);
            inspector->setFixedWidth(HistoryLayout::inspectorWidth(m_bodyHost->width(), view));
            m_inspector = inspector;
            row->addWidget(inspector);
            auto *divider = new QFrame(m_bodyHost);
            divider->setFrameShape(QFrame::VLine);
            divider->setFixedWidth(1);
            row->addWidget(divider);
            // The map column scrolls once the map over the replay controls
            // would get less than its least height.
            auto *mapScroll = new QScrollArea(m_bodyHost);
            mapScroll->setObjectName(u"history-map-column"_s);
            mapScroll->setWidgetResizable(true);
            mapScroll->setFrameShape(QFrame::NoFrame);
            mapScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto *mapContent = new QWidget(mapScroll);
            mapContent->setMinimumHeight(
                HistoryLayout::scaled(HistoryLayout::kMapColumnLeastHeight, CV::textScale(font())));
            auto *mapColumn = new QVBoxLayout(mapContent);
            mapColumn->setContentsMargins(0, 0, 0, 0);
            mapColumn->setSpacing(0);
            m_map->setParent(mapContent);
            m_replay->setParent(mapContent);
            // The map takes all the spare height and the replay controls keep the height they ask
            // for, so swapping the two bars changes the map's height and not the column's.
            mapColumn->addWidget(m_map, 1);
            mapColumn->addWidget(m_replay);
            mapScroll->setWidget(mapContent);
            row->addWidget(mapScroll, 1);
            column->addLayout(row, 1);
        }
    } else {
        if (!m_compactHeader) {
            m_compactHeader = new QWidget(m_bodyHost);
            m_compactHeader->setObjectName(u"history-compact-header"_s);
        }
        column->addWidget(m_compactHeader);
        m_compactHeader->show();
        column->addWidget(m_progress);
        const bool usage = view == HistoryPanelType::usageGraph;
        // The records fill the space and the replay stays below them, in its compact form. The map
        // is put in no layout here.
        if (shape.dataListExpanded) {
            // The list over the hidden map, which keeps its camera.
            m_map->hide();
            column->addWidget(dataListRecords(), 1);
            column->addWidget(m_replay);
        } else if (body == HistoryLayout::Body::compactScroll) {
            auto *scroll = new QScrollArea(m_bodyHost);
            scroll->setObjectName(u"history-compact-scroll"_s);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto *content = new QWidget(scroll);
            auto *contentColumn = new QVBoxLayout(content);
            contentColumn->setContentsMargins(0, 0, 0, 0);
            // Inside a scroll area there is no height to share out, so the graph's dock gets a
            // fixed one. The map and records get least heights instead.
            if (usage) {
                QWidget *dock = usageDock(300, CV::textScale(font()));
                dock->setParent(content);
                dock->setFixedHeight(680);
                contentColumn->addWidget(dock);
            } else {
                auto *split = new QBoxLayout(m_bodyHost->width() > m_bodyHost->height()
                                                 ? QBoxLayout::LeftToRight
                                                 : QBoxLayout::TopToBottom);
                m_map->setMinimumHeight(260);
                m_records->setMinimumHeight(420);
                m_map->setParent(content);
                m_records->setParent(content);
                split->addWidget(m_map, 6);
                split->addWidget(m_records, 5);
                contentColumn->addLayout(split);
            }
            m_replay->setParent(content);
            contentColumn->addWidget(m_replay);
            scroll->setWidget(content);
            column->addWidget(scroll, 1);
        } else {
            if (usage) {
                column->addWidget(usageDock(220, CV::textScale(font())), 1);
            } else {
                // The split follows the body's longer side. A body 800 by 500 sets the map beside
                // the records, and one 500 by 800 sets it above them.
                auto *split = new QBoxLayout(m_bodyHost->width() > m_bodyHost->height()
                                                 ? QBoxLayout::LeftToRight
                                                 : QBoxLayout::TopToBottom);
                // The stretch factors share the length 6 to 5, so of 1100 free pixels the map gets
                // about 600 and the records 500, as long as no least size stands in the way.
                split->addWidget(m_map, 6);
                split->addWidget(m_records, 5);
                column->addLayout(split, 1);
            }
            column->addWidget(m_replay);
        }
    }
    // Qt hides a widget when it moves to another parent, so visibility is set again after the
    // moves. The records show in every layout, the replay in all but the expanded graph, and the
    // map in neither expanded view. The progress bar is left to the refresh queued below.
    for (QWidget *kept : {m_map, m_replay, m_records})
        kept->setVisible(kept == m_records
                         || (!shape.graphExpanded && (kept != m_map || !shape.dataListExpanded)));
    if (leadingChanged) {
        refreshLeading();
        refreshTitle();
    }
    scheduleRefresh();
}

// While the data list fills the screen the app bar leads back to the map.
void AssetHistoryScreen::refreshLeading()
{
    if (m_shape.dataListExpanded) {
        auto *collapse = new CVIconButton(u"close_fullscreen"_s, u"Return to map and data list"_s,
                                          QSize(36, 36), 20);
        collapse->setObjectName(u"history-data-list-collapse"_s);
        collapse->setColour(HistoryLook::of(this).text);
        // The toggle is queued so that this click handler has returned before a relayout can put
        // another widget in the button's place.
        connect(collapse, &CVIconButton::clicked, this, [this] {
            QMetaObject::invokeMethod(this, &AssetHistoryScreen::toggleDataListExpanded,
                                      Qt::QueuedConnection);
        });
        m_appBar->setLeading(collapse);
        return;
    }
    if (m_shape.graphExpanded) {
        auto *collapse = new CVIconButton(u"close_fullscreen"_s, u"Return to map and history"_s,
                                          QSize(36, 36), 20);
        collapse->setObjectName(u"history-graph-collapse"_s);
        collapse->setColour(HistoryLook::of(this).text);
        connect(collapse, &CVIconButton::clicked, this, [this] {
            QMetaObject::invokeMethod(this, &AssetHistoryScreen::toggleGraphExpanded,
                                      Qt::QueuedConnection);
        });
        m_appBar->setLeading(collapse);
        return;
    }
    // With nothing expanded the place returns to the way out of the screen, or to no button when
    // the caller gave no onBack.
    m_appBar->setLeading(m_inputs.onBack
                             ? new NativeWorkspaceBackButton(m_inputs.onBack, u"Close history"_s)
                             : nullptr);
}

// refreshChrome builds by this answer and relayout compares it with the one remembered. Both have
// to ask here, or the toolbar could be rebuilt at every resize.
bool AssetHistoryScreen::toolbarFitsOneRow() const
{
    return HistoryLayout::toolbarOneRow(width(), CV::textScale(font()));
}

void AssetHistoryScreen::scheduleRefresh()
{
    // The flag folds many requests into one. If a filter change, a loaded history and a relayout
    // ask within one turn, the first queues a refresh and the other two return here.
    if (std::exchange(m_refreshQueued, true))
        return;
    // Controls are rebuilt once the event loop turns: never inside one of
    // their own handlers, nor while the window takes the screen down.
    QMetaObject::invokeMethod(this, &AssetHistoryScreen::refresh, Qt::QueuedConnection);
}

void AssetHistoryScreen::refresh()
{
    // Cleared before the work starts, so a change made during this refresh can queue another
    // instead of being lost.
    m_refreshQueued = false;
    if (!m_controller)
        return;
    const bool wide = HistoryLayout::wideWorkspace(width());
    // The title changes only with the width class: a new one would resize
    // the bar, and with it the body.
    if (wide != m_titleWide) {
        m_titleWide = wide;
        refreshTitle();
    }
    if (auto *refresh
        = qobject_cast<QWidget *>(m_appBar->property("refreshButton").value<QObject *>()))
        refresh->setEnabled(!m_controller->loading());
    m_progress->setVisible(m_controller->loading());
    // refreshChrome goes on to the records and the panel. The speeding overlay comes last, and a
    // new one shows in the panel through the selection's changed handler.
    refreshChrome();
    refreshRail();
    refreshSpeedingOverlay();
}

// The speeding view draws the platform's report on the loaded history, and
// only a report made for the limit the screen asks with.
void AssetHistoryScreen::refreshSpeedingOverlay()
{
    const std::optional<AssetHistory> &history = m_controller->history();
    const std::optional<QJsonObject> &analysis = m_controller->analysis();
    const QJsonObject section
        = analysis ? analysis->value(u"speeding"_s).toObject() : QJsonObject();
    // A limit the user has set must equal the one the report was made for. If the screen asks with
    // 80 while the report still says 100, nothing is drawn until the new report is in. With no
    // limit set, the report's own limit is accepted.
    const std::optional<double> limit = m_controller->speedLimit();
    const bool shown = m_controller->view() == HistoryPanelType::speeding && history
        && section.value(u"state"_s).toString() == u"ready"_s
        && !m_controller->viewDenied(HistoryPanelType::speeding)
        && (!limit || historyNumber(section.value(u"limit_kmh"_s)) == limit);
    if (!shown) {
        // The remembered history and section go together with the overlay, so returning to the
        // view with the same report builds it afresh.
        m_speedingHistory.reset();
        m_speedingSection = QJsonObject();
        m_selection->setSpeedingOverlay(nullptr);
        return;
    }
    // refresh runs for many reasons that have nothing to do with speeding. The overlay is rebuilt
    // only if the history or the report's section differs from what the present one was made of.
    if (m_selection->speedingOverlay() && m_speedingHistory && m_speedingHistory->sameAs(*history)
        && m_speedingSection == section)
        return;
    m_speedingHistory = history;
    m_speedingSection = section;
    m_selection->setSpeedingOverlay(std::make_shared<const HistorySpeedingOverlay>(
        HistorySpeedingOverlay::fromReport(*history, section)));
}

void AssetHistoryScreen::refreshTitle()
{
    // relayout can ask for the title before the first refresh has measured the width. Nothing is
    // set then, and refresh() does it.
    if (!m_titleWide)
        return;
    // A wide bar shows the asset over the screen's title in smaller type. A narrow one, or one
    // over the expanded graph, has the title alone, and the two-line widget is taken off first.
    if (*m_titleWide && !m_shape.graphExpanded) {
        auto *titleRow = new QWidget;
        auto *titleColumn = new QVBoxLayout(titleRow);
        titleColumn->setContentsMargins(0, 0, 0, 0);
        titleColumn->setSpacing(0);
        auto *label = plainLabel(m_controller->assetLabel(), titleRow);
        label->setObjectName(u"history-title-asset"_s);
        label->setToolTip(m_controller->assetLabel());
        pageText(label);
        auto *small = plainLabel(title(), titleRow);
        QFont smallFont = small->font();
        smallFont.setPointSizeF(smallFont.pointSizeF() * 0.85);
        small->setFont(smallFont);
        pageText(small);
        titleColumn->addWidget(label);
        titleColumn->addWidget(small);
        m_appBar->setTitleWidget(titleRow);
    } else {
        m_appBar->setTitleWidget(nullptr);
        m_appBar->setTitle(title());
    }
}

// Rebuilds whichever bar the present body has, from current state. relayout drops both when the
// body changes and makes at most one, so one of the two blocks below is passed over. With the
// graph expanded there may be neither, and only the records are refreshed.
void AssetHistoryScreen::refreshChrome()
{
    if (m_desktopToolbar) {
        // A Qt widget accepts no second layout while it has one, so the old layout goes first,
        // then the old controls, and then the new column is made.
        delete m_desktopToolbar->layout();
        for (QWidget *child : m_desktopToolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            retire(child);
        auto *toolbarColumn = new QVBoxLayout(m_desktopToolbar);
        toolbarColumn->setContentsMargins(8, 4, 8, 4);
        const bool oneRow = toolbarFitsOneRow();
        // Remembers which arrangement was built, so that relayout can tell when a resize has
        // crossed the threshold and ask for a rebuild only then.
        m_toolbarOneRow = oneRow;
        auto *row = new QBoxLayout(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        QWidget *date = desktopDateControls();
        date->setParent(m_desktopToolbar);
        row->addWidget(date, 0, Qt::AlignLeft);
        QWidget *actions = desktopActions();
        actions->setParent(m_desktopToolbar);
        row->addWidget(actions, 0, oneRow ? Qt::AlignRight : Qt::AlignLeft);
        toolbarColumn->addLayout(row);
        if (m_eventControlsShown) {
            QWidget *controls = eventControls(false);
            controls->setParent(m_desktopToolbar);
            toolbarColumn->addWidget(controls);
        }
    }
    if (m_compactHeader) {
        delete m_compactHeader->layout();
        for (QWidget *child : m_compactHeader->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            retire(child);
        auto *headerColumn = new QVBoxLayout(m_compactHeader);
        headerColumn->setContentsMargins(8, 4, 8, 4);
        // The compact heading prefers the reference and falls back to the name when the reference
        // is empty.
        QString reference = m_controller->asset().reference();
        if (reference.isEmpty())
            reference = m_controller->asset().name();
        auto *heading = plainLabel(reference, m_compactHeader);
        heading->setObjectName(u"history-compact-asset"_s);
        QFont headingFont = heading->font();
        headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
        headingFont.setBold(true);
        heading->setFont(headingFont);
        heading->setWordWrap(true);
        headerColumn->addWidget(heading);
        QWidget *date = compactDateControls();
        date->setParent(m_compactHeader);
        headerColumn->addWidget(date);
        auto *historyActions = new QWidget(m_compactHeader);
        historyActions->setObjectName(u"history-actions"_s);
        auto *actionsRow = new QHBoxLayout(historyActions);
        actionsRow->setContentsMargins(0, 0, 0, 0);
        actionsRow->addWidget(rangeMenu(false));
        actionsRow->addWidget(exportMenu(historyActions));
        auto *allIcons = new HistoryAllIconsSwitch(historyActions);
        allIcons->setChecked(m_allIcons);
        connect(allIcons, &HistoryAllIconsSwitch::toggled, this, &AssetHistoryScreen::setAllIcons);
        actionsRow->addWidget(allIcons);
        actionsRow->addStretch();
        headerColumn->addWidget(historyActions);
        auto *investigation = new QWidget(m_compactHeader);
        investigation->setObjectName(u"history-investigation-actions"_s);
        auto *investigationRow = new QHBoxLayout(investigation);
        investigationRow->setContentsMargins(0, 0, 0, 0);
        auto *events = new HistoryEventsToggle(investigation);
        events->setMatching(matchingCount());
        // The controls are new at each refresh, so their checked state comes from the screen's
        // fields. It is set before the signal is connected, so restoring it doesn't call the
        // setter and queue another refresh.
        events->setChecked(m_eventControlsShown);
        connect(events, &HistoryEventsToggle::toggled, this,
                &AssetHistoryScreen::setEventControlsShown);
        investigationRow->addWidget(events);
        if (m_bookmarks->available())
            investigationRow->addWidget(bookmarksButton(investigation));
        if (m_inputs.comparisonPicker)
            investigationRow->addWidget(compareButton(investigation));
        investigationRow->addStretch();
        headerColumn->addWidget(investigation);
        if (m_eventControlsShown) {
            QWidget *controls = eventControls(true);
            controls->setParent(m_compactHeader);
            headerColumn->addWidget(controls);
        }
        QWidget *tabs = viewTabs();
        tabs->setParent(m_compactHeader);
        headerColumn->addWidget(tabs);
    }
    refreshRecords();
}

// The first case that fits decides the page: loading, then a failed load, then an empty day, then
// a denied view, then the content. Each early case returns without touching the panel, so its last
// content stays behind the message.
void AssetHistoryScreen::refreshRecords()
{
    const HistoryScreenController &state = *m_controller;
    const HistoryPanelType view = state.view();
    if (state.loading()) {
        m_recordsMessage->setText(u"Loading location history…"_s);
        m_recordStates->setCurrentIndex(0);
        return;
    }
    if (state.loadError()) {
        m_loadError->setText(*state.loadError());
        m_recordStates->setCurrentIndex(1);
        return;
    }
    // An empty history stops only the data list. Other views go on, as they may have something to
    // show without positions: the graph, for example, can take its time from CAN records.
    const bool empty = !state.history() || state.history()->records().empty();
    if (empty && view == HistoryPanelType::dataList) {
        m_recordsMessage->setText(u"No location history for this day."_s);
        m_recordStates->setCurrentIndex(0);
        return;
    }
    if (state.viewDenied(view)) {
        m_recordsMessage->setText(u"This view is not available with your current permissions."_s);
        m_recordStates->setCurrentIndex(0);
        return;
    }
    // The compact layout shows the summary alone, as its heading; only a
    // compact data list filling the screen goes without.
    const bool desktop = m_body == HistoryLayout::Body::desktop;
    const bool header
        = view != HistoryPanelType::usageGraph && (desktop || !m_shape.dataListExpanded);
    m_recordsTitle->setVisible(header && desktop);
    m_recordsSummary->setVisible(header);
    // In a compact body the title is hidden and the summary stands in as heading, so it takes the
    // title's larger font. On a desktop body it goes back to the screen's own.
    m_recordsSummary->setFont(desktop ? font() : m_recordsTitle->font());
    m_recordsTitle->setText(HistoryLayout::viewTitle(view));
    m_recordsSummary->setText(
        HistoryTripsStopsContent::summaryLine(state.history(), state.analysis()));
    m_recordStates->setCurrentIndex(2);
    refreshPanel();
}

// Puts together a complete set of inputs from the controller and the selection and gives it to the
// panel. It is called both from refresh and straight from selection changes, so it must not depend
// on the chrome having been rebuilt.
void AssetHistoryScreen::refreshPanel()
{
    const HistoryScreenController &state = *m_controller;
    // The report gets its source only while its view is chosen, so other views don't set it to
    // work.
    if (state.view() == HistoryPanelType::tripsAndStops) {
        m_tripsStops->setSource({.history = state.history(),
                                 .analysis = state.analysis(),
                                 .analysisLoading = state.analysisLoading(),
                                 .analysisFailed = state.analysisError().has_value()});
    }
    HistoryPanelInputs inputs(state.asset());
    inputs.type = state.view();
    inputs.history = state.history();
    inputs.selectedRecord = m_selection->selectedRecord();
    inputs.tripsAndStopsContent = m_tripsStops;
    m_speedLimitRow->setLimit(state.speedLimit(), state.speedLimitEdited());
    m_speedLimitRow->setBusy(state.analysisLoading());
    inputs.speedingControls = m_speedLimitRow;
    // The history, selected record and type have to be filled in before this call, because
    // addGraphInputs reads the first two to choose the time.
    addGraphInputs(inputs);
    addAnalysisInputs(inputs);
    m_panel->show(inputs);
}

void AssetHistoryScreen::addAnalysisInputs(HistoryPanelInputs &inputs)
{
    const HistoryScreenController &state = *m_controller;
    HistoryAnalysisInputs &analysis = inputs.analysis;
    analysis.api = m_inputs.api;
    // Tells the views whether they may work: the screen has to be visible and the controller
    // active with a session that has not expired.
    analysis.active = isVisible() && state.active() && !state.expired();
    analysis.window = state.window();
    analysis.analysis = state.analysis();
    analysis.analysisLoading = state.analysisLoading();
    analysis.analysisError = state.analysisError();
    analysis.locationOptions.mapServiceOrigin = m_inputs.mapboxOrigin.isEmpty()
        ? QUrl(u"https://"_s + CorvessenConfig::fromBuild().mapboxApiHost())
        : m_inputs.mapboxOrigin;
    analysis.speedingOnly = onlySpeeding();
    // The callbacks are kept by the panel and may be called late, for example after a network
    // reply. Each tests this guarded pointer before it touches the screen.
    const QPointer<AssetHistoryScreen> self(this);
    analysis.retryAnalysis = [self] {
        if (self)
            self->m_controller->loadAnalysis();
    };
    analysis.selectTrip = [self](const AssetHistoryTrip &trip) {
        if (self)
            self->m_selection->_selectTrip(trip);
    };
    analysis.replayTrip = [self](const AssetHistoryTrip &trip) {
        if (self)
            self->m_selection->_replayTrip(trip);
    };
    analysis.openPrestartAnswers = [self](const QString &prestartId) {
        if (self)
            self->openPrestartAnswers(prestartId);
    };
    analysis.onLocationError = [self](const LiveMapException &error) {
        // A lookup that fails because the session ended is reported to the controller, which then
        // drives the same path as any other expired session. Other lookup errors are left to the
        // view that made the request.
        if (self && (error.sessionExpired() || error.statusCode() == 401))
            self->m_controller->reportAuthExpired();
    };
    analysis.showSpeedingTrip = [self](const QJsonObject &trip) {
        if (self)
            self->m_selection->_showSpeedingTrip(trip);
    };
    analysis.showSpeedingStretch = [self](const QJsonObject &stretch) {
        if (self)
            self->m_selection->_showSpeedingStretch(stretch);
    };
    analysis.toggleSpeedingOnly = [self] {
        if (self)
            self->toggleSpeedingOnly();
    };
}

// m_speedingOnly is what the user asked for, and this is what holds now. The wish can outlast the
// overlay while a report is away, and it has no effect until there are stretches to show.
bool AssetHistoryScreen::onlySpeeding() const
{
    const auto &overlay = m_selection->speedingOverlay();
    return m_speedingOnly && overlay && !overlay->stretches().empty();
}

void AssetHistoryScreen::toggleSpeedingOnly()
{
    const auto &overlay = m_selection->speedingOverlay();
    if (!overlay || overlay->stretches().empty())
        return;
    // Playback is paused before the map changes what it draws, so the replay doesn't move on while
    // the user looks at the stretches.
    if (HistoryReplayController *replay = m_controller->replay())
        replay->pause();
    m_speedingOnly = !m_speedingOnly;
    m_mapView->setSpeedingOnly(m_speedingOnly);
    // The points of all stretches are joined for one fit: two stretches of 5 and 3 points give 8
    // points to bring into view. Turning the mode off leaves the camera where it is.
    if (m_speedingOnly) {
        QList<LatLng> points;
        for (const HistorySpeedingStretch &stretch : overlay->stretches())
            points.append(QList<LatLng>(stretch.points.cbegin(), stretch.points.cend()));
        m_mapView->_fitSpeeding(points);
    }
    refreshPanel();
}

// Answers open in the workspace's pre-start tab; outside a workspace that
// has them, in a page over the history whose back closes it.
void AssetHistoryScreen::openPrestartAnswers(const QString &prestartId)
{
    if (!m_controller->active())
        return;
    const LiveMapAsset &asset = m_controller->asset();
    // The screen's client is used when it is set, otherwise the asset's own. The request can come
    // back empty, which ends in the same message as a page that could not be opened.
    const std::optional<NativePrestartTabRequest> request
        = prestartAnswersRequest(prestartId, asset.id(), m_controller->assetLabel(),
                                 m_inputs.clientId ? m_inputs.clientId : asset.clientId());
    // The leading colons call the free function. Without them the name would resolve to this
    // member, which takes different arguments.
    if (!request || !::openPrestartAnswers(this, *request, m_inputs.prestartPage))
        _historyMessage(u"Pre-start answers are unavailable in this workspace."_s);
}

void AssetHistoryScreen::addGraphInputs(HistoryPanelInputs &inputs)
{
    // The graph's time comes from the first source that has one: the replay's position, the
    // selected record, the last position record, then the last CAN record. A history with neither
    // kind of record leaves it unset.
    const HistoryReplayController *replay = m_controller->replay();
    if (replay && replay->position())
        inputs.time = replay->position();
    else if (inputs.selectedRecord)
        inputs.time = inputs.selectedRecord->time();
    else if (inputs.history && !inputs.history->records().empty())
        inputs.time = inputs.history->records().back().time();
    else if (inputs.history && !inputs.history->canRecords().empty())
        inputs.time = inputs.history->canRecords().back().time();
    const QPointer<HistoryMapSelection> selection(m_selection);
    inputs.selectRecord = [selection](const AssetHistoryRecord *record) {
        if (selection)
            selection->_select(record);
    };
    const QPointer<AssetHistoryScreen> screen(this);
    // The graph collapses only if the selection accepted the range. This is queued because the
    // call comes from within the graph, which the collapse lays out anew, and the pointer is
    // tested again when the queued call runs.
    inputs.replayRange = [selection, screen](const AssetHistoryWindow &window) {
        // A replayed interval plays on the map, so the graph gives it back.
        if (selection && selection->_replayRange(window) && screen)
            QMetaObject::invokeMethod(
                screen,
                [screen] {
                    if (screen)
                        screen->setGraphExpanded(false);
                },
                Qt::QueuedConnection);
    };
    inputs.accountNamespace = m_inputs.accountNamespace;
    inputs.dataListExpanded = m_dataListExpanded;
    inputs.graphExpanded = m_shape.graphExpanded;
    inputs.toggleGraphExpanded = [screen] {
        if (screen)
            QMetaObject::invokeMethod(screen, &AssetHistoryScreen::toggleGraphExpanded,
                                      Qt::QueuedConnection);
    };
    inputs.toggleDataListExpanded = [screen] {
        if (screen)
            QMetaObject::invokeMethod(screen, &AssetHistoryScreen::toggleDataListExpanded,
                                      Qt::QueuedConnection);
    };
    // filteredRecords stays unset without a filter, while a filter that matches nothing sets a
    // list with no entries. The pointers lead into inputs.history, so they hold only as long as
    // that history does.
    if (inputs.history && !m_filters.active().isEmpty()) {
        std::vector<const AssetHistoryRecord *> matching;
        for (const int index : m_filters._matchingRecords(filterInputs()))
            matching.push_back(&inputs.history->records()[std::size_t(index)]);
        inputs.filteredRecords = std::move(matching);
    }
}

void AssetHistoryScreen::applySpeedLimit(const QString &text)
{
    // Text that gives no usable limit leaves the old limit, report and overlay as they were and
    // only shows the message.
    const std::optional<double> limit = historySpeedLimit(text);
    if (!limit) {
        _historyMessage(u"Enter a whole-number limit from 1 to 300 km/h."_s);
        return;
    }
    // The focused stretch and the speeding-only mode belong to the report for the old limit, so
    // both are dropped before the controller is given the new one.
    m_selection->clearFocusedSpeeding();
    m_speedingOnly = false;
    m_mapView->setSpeedingOnly(false);
    m_controller->applySpeedLimit(*limit);
}

// A trip row selects its trip; another row its record, else highlights its
// first positioned place.
void AssetHistoryScreen::selectReportRow(const HistoryTripsStopsRow &row)
{
    if (row.trip) {
        m_selection->_selectTrip(*row.trip);
        return;
    }
    // Playback stops and its range is lifted, since the picked row may lie outside the interval
    // being replayed and a running replay would move on from it.
    if (HistoryReplayController *replay = m_controller->replay()) {
        replay->pause();
        replay->clearRange();
    }
    m_selection->clearTrip();
    if (row.record) {
        m_selection->_select(row.record);
        return;
    }
    // Rows without a record fall back on their places, and those without coordinates are skipped.
    // If none has a position nothing is highlighted, but the trip selection has been cleared by
    // then.
    for (const AssetActivityLocation &location : row.locations) {
        if (!location.hasPosition())
            continue;
        // The record and refuel selections are cleared first, so that the highlighted place is the
        // one thing marked on the map. The coordinates can be read below because hasPosition was
        // tested above.
        m_selection->clearRecord();
        m_selection->clearRefuel();
        m_selection->setHighlightedLocation(
            HistoryHighlightedLocation {location.label, {*location.latitude, *location.longitude}});
        return;
    }
}

void AssetHistoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The comparison lies over the whole screen and is in no layout, so nothing else would resize
    // it with the window.
    if (m_comparison)
        m_comparison->setGeometry(rect());
}

void AssetHistoryScreen::choosePanel(HistoryPanelType view)
{
    if (!m_controller)
        return;
    // Taken before the controller switches, as the old view can't be asked for afterwards.
    // Choosing the present view again keeps the report's places and the map's pin.
    const bool changed = view != m_controller->view();
    m_controller->choosePanel(view);
    // Each expanded flag ends when its view is left, so coming back later shows the list or graph
    // beside the map again. relayout has to run after this, since it builds the shape from these
    // flags and the controller's new view.
    if (view != HistoryPanelType::dataList)
        m_dataListExpanded = false;
    if (view != HistoryPanelType::usageGraph)
        m_graphExpanded = false;
    // The report's places, and its pin on the map, belong to the view left.
    if (changed) {
        m_tripsStops->clearLocations();
        m_selection->setHighlightedLocation(std::nullopt);
    }
    // Leaving the speeding view gives the map back its full route. Without this the map could stay
    // narrowed to the stretches with no control in sight to undo it.
    if (view != HistoryPanelType::speeding) {
        m_selection->clearFocusedSpeeding();
        m_speedingOnly = false;
        m_mapView->setSpeedingOnly(false);
    }
    if (m_body != HistoryLayout::Body::desktop)
        m_split->ensureVisible();
    relayout();
}

void AssetHistoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_controller)
        m_controller->setVisible(true);
}

void AssetHistoryScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Qt also sends a hide event when the window is minimised, and isVisible() stays true then.
    // Passing it on instead of false lets the controller tell that case from a screen that is
    // really hidden.
    if (m_controller)
        m_controller->setVisible(isVisible());
}

bool AssetHistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The body already has its new size when this event arrives, so relayout can read it. The
    // event is passed on as usual, because the body's own layout still has to act on it.
    if (watched == m_bodyHost && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}
