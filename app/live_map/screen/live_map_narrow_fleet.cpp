/*
 * Switches the fleet panel between its wide and narrow form and fills the narrow header, the
 * controls block and the view options sheet. Changes of the screen's state, of the panel's shown
 * order and of the screen's size all lead to update(), which compares before it sets, so that
 * unchanged parts stay untouched. When the layout flips, setNarrow() lends the wide header's
 * widgets to the narrow controls or takes them back; the search field is lent apart from them, as
 * the search opens and shuts. The sheet gets values read once, with callbacks that test a guarded
 * pointer before they act.
 */
#include "app/live_map/screen/live_map_narrow_fleet.h"

#include "app/fleet_panel/fleet_filter_chips.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_freshness_strip.h"
#include "app/fleet_panel/fleet_narrow_controls.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_quick_status_chips.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/fleet_panel/fleet_show_all.h"
#include "app/fleet_panel/fleet_status_blink.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_mobile_fleet_header.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/live_map_show_all.h"
#include "app/live_map/toolbar/map_local_back.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_exception.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// From this height the narrow layout shows the quick status chips.
constexpr int kTallScreen = 500;

// The sheet waits for these two; a failure throws, so that the sheet (or,
// once it has closed, the screen's status line) says so.
QCoro::Task<void> changeFavourites(QPointer<LiveMapNarrowFleet> self, bool on)
{
    if (!self)
        co_return;
    self->closeViewOptions();
    // The wait may outlast both objects, so the screen is held by a guarded pointer of its own and
    // tested again before its state is read for the error.
    QPointer<LiveMapScreen> screen(&self->screen());
    QCoro::Task<> change = screen->state()._setFavouritesOnly(on);
    co_await std::move(change);
    if (!screen)
        co_return;
    // Only entering the favourites reads them; its failure stays set.
    if (const std::optional<QString> &error = screen->state().favouritesError(); on && error)
        throw LiveMapException(*error);
}

QCoro::Task<void> showAllAssets(QPointer<LiveMapNarrowFleet> self)
{
    if (!self)
        co_return;
    self->closeViewOptions();
    // Nothing of self is touched after the wait, so the one test at the start is enough. Only the
    // failed outcome throws; any other ends the task quietly.
    QCoro::Task<LiveMapShowAllOutcome> run = self->showAll().run();
    const LiveMapShowAllOutcome outcome = co_await std::move(run);
    if (outcome == LiveMapShowAllOutcome::failed)
        throw LiveMapException(MapFleetViewOptions::kAllAssetsFailed);
}

} // namespace

// The screen must have built its fleet panel before this is made: the accessor's widget is cast
// back to its real type and dereferenced at once. As a child of the screen, this object goes with
// it.
LiveMapNarrowFleet::LiveMapNarrowFleet(LiveMapScreen &screen, LiveMapShowAll &showAll)
    : QObject(&screen)
    , m_screen(screen)
    , m_showAll(showAll)
    , m_panel(*qobject_cast<FleetPanel *>(screen.fleetPanel()))
    , m_header(new MapMobileFleetHeader)
    , m_controls(new FleetNarrowControls)
    , m_blink(new FleetStatusBlink(&m_panel))
{
    // Both parts are made without a parent and pass to the panel here, which is why the members
    // are guarded pointers.
    m_panel.setNarrowHeader(m_header);
    m_panel.setNarrowControls(m_controls);
    connectParts();
    LiveMapScreenState &state = screen.state();
    m_blink->setOn(state.blinkOn().value());
    state.blinkOn().addListener(this, [this] {
        m_blink->setOn(m_screen.state().blinkOn().value());
        // The table's status cells are drawn anew with the phase.
        if (MapFleetTable *table = m_panel.table(); table && table->isVisible())
            table->view()->viewport()->update();
    });
    connect(&state, &LiveMapScreenState::changed, this, &LiveMapNarrowFleet::update);
    connect(&m_panel, &FleetPanel::shownOrderChanged, this, &LiveMapNarrowFleet::update);
    screen.installEventFilter(this);
    // The first pass fits the layout to the window as it stands. m_narrow starts false, so with
    // the sidebar in use this pass changes nothing.
    update();
}

LiveMapNarrowFleet::~LiveMapNarrowFleet() = default;

MapMobileFleetHeader *LiveMapNarrowFleet::header() const
{
    return m_header;
}

FleetNarrowControls *LiveMapNarrowFleet::controls() const
{
    return m_controls;
}

// The toolbar has to exist by now, since it is the receiver or context of the search connections.
// update(), in contrast, also copes with a screen that has none yet.
void LiveMapNarrowFleet::connectParts()
{
    LiveMapScreenState &state = m_screen.state();
    MapToolbarController *toolbar = m_screen.toolbar();
    connect(m_header, &MapMobileFleetHeader::statisticsModeRequested, &m_panel,
            &FleetPanel::chooseStatisticsMode);
    connect(m_header, &MapMobileFleetHeader::searchRequested, toolbar,
            [toolbar] { toolbar->_openSearch(false); });
    // Nothing waits for the sheet here: a QCoro task runs on after its handle is dropped.
    connect(m_header, &MapMobileFleetHeader::viewOptionsRequested, this,
            [this] { [[maybe_unused]] QCoro::Task<> sheet = openViewOptions(); });
    connect(m_header, &MapMobileFleetHeader::closeRequested, toolbar,
            &MapToolbarController::_closeSearch);
    connect(m_controls, &FleetNarrowControls::allAssetsRequested, &m_showAll,
            &LiveMapShowAll::start);
    connect(m_controls, &FleetNarrowControls::favouritesRequested, &state,
            [&state] { state._setFavouritesOnly(!state.favouritesOnly()); });
    connect(m_controls, &FleetNarrowControls::searchOpenRequested, toolbar,
            [toolbar] { toolbar->_openSearch(false); });
    // The wide header's field holds the search text in the narrow layout too, and update() copies
    // it to the controls. Clearing the field is therefore what clears the search.
    connect(m_controls, &FleetNarrowControls::searchClearRequested, this,
            [this] { m_panel.header()->searchField()->edit()->clear(); });
}

bool LiveMapNarrowFleet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_screen && event->type() == QEvent::Resize)
        update();
    // The resize is only watched. The base filter returns false, so the screen still gets the
    // event for its own layout.
    return QObject::eventFilter(watched, event);
}

void LiveMapNarrowFleet::update()
{
    // The panel owns both parts and may delete them before this object goes, while signals can
    // still arrive.
    if (!m_header || !m_controls)
        return;
    const bool narrow = !m_screen.geometry().usesSidebar();
    // The switch comes before the values, so that the widgets are in their places when the narrow
    // parts are filled. The wide layout is done after it, as nothing below concerns it.
    if (narrow != m_narrow)
        setNarrow(narrow);
    if (!narrow)
        return;
    const LiveMapScreenState &state = m_screen.state();
    const FleetPanelState &panel = m_panel.state();
    const MapToolbarController *toolbar = m_screen.toolbar();
    // The toolbar is made after the fleet panel.
    const bool searching = toolbar && toolbar->searchExpanded();

    MapMobileFleetHeaderState header;
    header.statisticsMode = m_panel.statisticsMode();
    header.searching = searching;
    // Worked out from the same five choices that viewOptionsInputs() puts on the sheet:
    // favourites, tree, selecting, grouping and sort. A further choice on the sheet counts for the
    // badge only if it is passed here too.
    header.viewOptionsBadge = FleetPanelLayout::viewOptionsDiffer(
        state.favouritesOnly(), panel.treeView, panel.selectionMode, m_panel.assetGrouping(),
        m_panel.assetSort());
    if (!(header == m_header->state()))
        m_header->setState(header);
    placeSearchField(searching);

    FleetNarrowControlsState controls;
    controls.statisticsMode = m_panel.statisticsMode();
    controls.selectionMode = panel.selectionMode;
    controls.searchExpanded = searching;
    // A height of 500 counts as tall, 499 does not.
    controls.tall = m_screen.height() >= kTallScreen;
    const FleetShowAllContext context = LiveMapShowAll::context(m_screen, m_panel);
    controls.allAssetsSelected = FleetShowAll::allAssetsSelected(context);
    controls.favouritesOnly = state.favouritesOnly();
    controls.scopeEnabled = !context.clientChanging;
    controls.searchText = m_panel.header()->searchField()->edit()->text();
    if (!(controls == m_controls->state()))
        m_controls->setState(controls);
}

void LiveMapNarrowFleet::setNarrow(bool narrow)
{
    // Recorded before the panel is touched: should a panel call below lead back into update(), it
    // finds the switch already made and does not start it again.
    m_narrow = narrow;
    // The state is copied, changed in one field and set as a whole, which keeps the panel's tree
    // view and selection mode across the switch.
    FleetPanelState panel = m_panel.state();
    panel.sidebarLayout = !narrow;
    m_panel.setState(panel);
    if (narrow) {
        FleetPanelHeader *header = m_panel.header();
        m_parts.lend(m_panel.freshnessStrip(),
                     m_controls->place(FleetNarrowControls::Place::freshness));
        m_parts.lend(header->quickChips(),
                     m_controls->place(FleetNarrowControls::Place::quickChips));
        // The search filter in force stays in view while the search is shut.
        m_parts.lend(header->searchField()->filterRow(),
                     m_controls->place(FleetNarrowControls::Place::searchFilter));
        // The chip is looked up by its object name and may be missing, in which case its place
        // stays empty. Renaming it would end the loan without an error.
        if (auto *chip = header->findChild<QWidget *>(u"map-active-favourites"_s))
            m_parts.lend(chip, m_controls->place(FleetNarrowControls::Place::favourites));
        m_parts.lend(header->filterChips(), m_controls->place(FleetNarrowControls::Place::filters));
        m_parts.lend(header->selectionBar(),
                     m_controls->place(FleetNarrowControls::Place::selection));
    } else {
        // The loans are undone in the reverse of the order they were made in: setNarrow() lends
        // the parts first, and placeSearchField() lends the field later.
        m_searchField.returnAll();
        m_parts.returnAll();
    }
    // The panel picks the body of the layout (no table when narrow) at once.
    m_panel.setStatisticsMode(m_panel.statisticsMode());
}

void LiveMapNarrowFleet::placeSearchField(bool inHeader)
{
    FleetSearchField *field = m_panel.header()->searchField();
    // update() calls this on every narrow pass, so it acts only when the wish and the present
    // place differ. With the search open and the field already lent, both sides are true and
    // nothing moves.
    if (inHeader == m_searchField.isLent(field))
        return;
    if (!inHeader) {
        m_searchField.returnAll();
        return;
    }
    m_searchField.lend(field, m_header->searchSlot());
    // Shown now, not after the move settles: the search takes the focus
    // as it opens.
    field->show();
}

QCoro::Task<> LiveMapNarrowFleet::openViewOptions()
{
    // The field gives up the focus first, so that keys pressed while the sheet is open do not go
    // on editing the search.
    m_panel.header()->searchField()->edit()->clearFocus();
    QCoro::Task<void> sheet = showMapFleetViewOptions(&m_screen, viewOptionsInputs());
    co_await std::move(sheet);
}

// The sheet is known by the MapFleetViewOptions widget inside the top route. With another page on
// top, or without a navigator, nothing is popped, so callers need not know whether the sheet is
// open.
void LiveMapNarrowFleet::closeViewOptions()
{
    Navigator *navigator = Navigator::of(&m_screen);
    Route *top = navigator ? navigator->currentRoute() : nullptr;
    if (top && top->findChild<MapFleetViewOptions *>())
        navigator->maybePop();
}

QString LiveMapNarrowFleet::fleetStatusText() const
{
    const LiveMapController &data = m_screen.state().data();
    // For all clients, three things must hold: an update time exists, nothing is loading and no
    // error stands. An update time of a minute ago with a load running thus gives false. For a
    // single client the live flag alone decides.
    const bool upToDate = data.allClients()
        ? data.updatedAt().has_value() && !data.loading() && !data.errorMessage()
        : data.live();
    return FleetPanelLayout::connectionText(data.allClients(), upToDate, data.loading());
}

void LiveMapNarrowFleet::openMapOptions()
{
    closeViewOptions();
    MapToolbarController *toolbar = m_screen.toolbar();
    // The search is closed before the back action is published, so that the label for the menu is
    // the later of the two and is not replaced by one that follows from closing the search.
    toolbar->_closeSearch();
    // Back closes the menu from now on, before it has opened.
    m_screen._publishBackAction(MapLocalBack::kCloseMapOptions);
    // The menu drops from the toolbar once the map shows again.
    QPointer<MapToolbarController> guard(toolbar);
    QPointer<LiveMapScreen> screen(&m_screen);
    QTimer::singleShot(0, toolbar, [guard, screen] {
        if (!guard || !screen)
            return;
        // The user may have left the map or opened the list again before the timer ran. Then the
        // menu stays shut, and the call without a label hands the choice of the back label to the
        // state again.
        if (screen->state().active() && !screen->state().fleetListOpen()) {
            // The call is a toggle, so a menu that is already open is left alone; otherwise it
            // would shut.
            if (!guard->mapMenuOpen())
                guard->_toggleMapOptions();
            return;
        }
        screen->_publishBackAction();
    });
}

MapFleetViewOptionsInputs LiveMapNarrowFleet::viewOptionsInputs()
{
    QPointer<LiveMapNarrowFleet> self(this);
    LiveMapScreenState &state = m_screen.state();
    MapToolbarController *toolbar = m_screen.toolbar();
    LiveMapTools &tools = m_screen.tools();
    FleetPanel *panel = &m_panel;
    // Choices that leave the sheet close it first.
    const auto closing = [self](std::function<void()> action) {
        return [self, action = std::move(action)] {
            if (!self)
                return;
            self->closeViewOptions();
            action();
        };
    };

    MapFleetViewOptionsInputs inputs;
    inputs.favouritesOnly = state.favouritesOnly();
    inputs.favouritesAcrossClients = state.accountFavouritesAvailable();
    inputs.onFavourites = [self](bool on) { return changeFavourites(self, on); };
    inputs.allAssetsSelected
        = FleetShowAll::allAssetsSelected(LiveMapShowAll::context(m_screen, m_panel));
    inputs.onAllAssets = [self] { return showAllAssets(self); };
    inputs.tree = m_panel.state().treeView;
    // The tree is a view of the assets, and so is selecting: the Status
    // view gives way to either.
    inputs.onTree = [self, panel](bool tree) {
        if (self)
            panel->chooseTreeView(tree);
    };
    inputs.selecting = m_panel.state().selectionMode;
    // The mode is read again when the choice is made, not taken from the value above, which may
    // have aged while the sheet was open.
    inputs.onSelecting
        = closing([panel] { panel->chooseSelectionMode(!panel->state().selectionMode); });
    inputs.grouping = m_panel.assetGrouping();
    inputs.onGrouping = [self, panel](MapAssetGrouping grouping) {
        if (self)
            panel->setAssetGrouping(grouping);
    };
    inputs.sort = m_panel.assetSort();
    inputs.onSort = [self, panel](MapAssetSort sort) {
        if (self)
            panel->setAssetSort(sort);
    };
    inputs.onBackToMap = closing([toolbar] { toolbar->_closeSearch(); });
    inputs.onRefresh = closing([&state] { state._refresh(); });
    inputs.onSavedViews = closing([toolbar] {
        // The hook may be unset; the choice then only closes the sheet.
        if (toolbar->hooks().openSavedViews)
            toolbar->hooks().openSavedViews();
    });
    inputs.onMapOptions = [self] {
        if (self)
            self->openMapOptions();
    };
    inputs.fleetStatusText = fleetStatusText();
    // Not while a location request runs.
    if (!tools.locating()) {
        QPointer<LiveMapTools> guard(&tools);
        inputs.onLocationRefresh = [guard] {
            if (guard)
                guard->_requestMyLocation();
        };
    }
    FleetDistanceLocation location;
    location.locating = tools.locating();
    location.accuracyMeters = tools.myLocationAccuracy();
    inputs.locationText
        = FleetFreshness::distanceLocationTooltip(location, QDateTime::currentDateTimeUtc());
    QPointer<LiveMapScreen> screen(&m_screen);
    // Guards the screen and not this object, since the screen is what shows the message.
    inputs.reportClosedFailure = [screen](const QString &message) {
        if (screen)
            screen->_mapMessage(message);
    };
    return inputs;
}
