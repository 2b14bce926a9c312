/*
 * Covers the fleet header from its rules up to the whole screen. The first tests call the rule
 * functions with small fleets; the next ones hand state to single widgets and watch their buttons,
 * signals and layout requests. The sheet tests hold a task open or wait for the store. The screen
 * tests open the demo fleet, tap a control found by its object name, let the event loop run and
 * compare the panel's filters with its list.
 */
#include "app/fleet_panel/fleet_advanced_filters.h"
#include "app/fleet_panel/fleet_filter_chips.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_quick_status_chips.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_header_filters.h"
#include "app/fleet_panel/map_fleet_scope_bar.h"
#include "app/fleet_panel/map_fleet_view_options.h"
#include "app/fleet_panel/map_saved_views_sheet.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/fleet_panel/saved_views_sheet_support.h"
#include "tests/app/fleet_panel/sidebar_screen_fixture.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/event_counter.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using S = LiveMapStatus;
// The longest a wait may last before its test fails.
constexpr auto kHeaderFiltersLimit = 15s;

// An asset whose current status is `code`.
LiveMapAsset assetWithStatus(const QString &id, const QString &code)
{
    return LiveMapAsset::fromJson(
        id, QJsonObject {{u"reference"_s, id}, {u"status"_s, code}, {u"mobility"_s, u"1"_s}});
}

// The star marks a selected chip, so that selection is compared along with label and count.
QStringList filterChipTexts(const QList<MapQuickStatusChip> &chips)
{
    QStringList texts;
    for (const MapQuickStatusChip &chip : chips)
        texts.append(chip.text() + (chip.selected ? u"*"_s : u""_s));
    return texts;
}

} // namespace

TEST(FleetHeaderFiltersTest, QuickChipsCountSelectAndToggleTheirGroups)
{
    const QList<LiveMapAsset> fleet {
        assetWithStatus(u"1"_s, u"active"_s),
        assetWithStatus(u"2"_s, u"transporting"_s),
        assetWithStatus(u"3"_s, u"normal"_s),
        assetWithStatus(u"4"_s, u"immobilised"_s),
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The filters decide only which chips are selected, never the counts. Active stays at 2 in
    // each case, one active and one transporting record, even when only No comms is chosen.
    const struct
    {
        QList<LiveMapStatus> filters;
        QStringList chips;
    } cases[] = {
        // No comms has no asset and is not selected: hidden.
        {{}, {u"Active 2"_s, u"Normal 1"_s, u"Alerts 1"_s}},
        // Two of the three Active statuses do not select the chip.
        {{S::active, S::transporting}, {u"Active 2"_s, u"Normal 1"_s, u"Alerts 1"_s}},
        {{S::active, S::transporting, S::preStartedInUse},
         {u"Active 2*"_s, u"Normal 1"_s, u"Alerts 1"_s}},
        // A selected chip without assets stays, counting 0.
        {{S::noComms24Hours, S::noComms72Hours},
         {u"Active 2"_s, u"Normal 1"_s, u"No comms 0*"_s, u"Alerts 1"_s}},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(filterChipTexts(MapFleetHeaderFilters::quickChips(fleet, entry.filters, now)),
                  entry.chips);
    }

    // Two of the three Active statuses are chosen here, so the chip counts as unselected and a tap
    // completes the group instead of clearing it.
    const QList<MapQuickStatusChip> partial
        = MapFleetHeaderFilters::quickChips(fleet, {S::normal, S::active, S::transporting}, now);
    EXPECT_EQ(partial.first().key(), u"map-quick-status-active");
    // Tapping the unselected Active chip adds the missing status last.
    const QList<LiveMapStatus> all = MapFleetHeaderFilters::toggleQuick(
        {S::normal, S::active, S::transporting}, partial.first());
    EXPECT_EQ(all,
              (QList<LiveMapStatus> {S::normal, S::active, S::transporting, S::preStartedInUse}));
    // With the third status added the chip is selected, so the same tap now takes out its three
    // statuses and leaves the others alone.
    const QList<MapQuickStatusChip> selected = MapFleetHeaderFilters::quickChips(fleet, all, now);
    EXPECT_EQ(MapFleetHeaderFilters::toggleQuick(all, selected.first()),
              QList<LiveMapStatus> {S::normal});
}

// The stream changes the counts every second: the buttons take them in place
// and a tap still leads to the filters of the chip as it shows now.
TEST(FleetHeaderFiltersTest, QuickChipButtonsTakeNewCountsInPlace)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<LiveMapAsset> fleet {assetWithStatus(u"1"_s, u"active"_s),
                               assetWithStatus(u"2"_s, u"normal"_s)};
    FleetQuickStatusChips chips;
    chips.setChips(MapFleetHeaderFilters::quickChips(fleet, {}, now), {});
    // Becomes null when the button is destroyed, which tells an updated button from a replaced
    // one. A plain pointer would dangle instead.
    const QPointer<QPushButton> active
        = chips.findChild<QPushButton *>(u"map-quick-status-active"_s);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->text(), u"Active 1");

    fleet.append(assetWithStatus(u"3"_s, u"transporting"_s));
    chips.setChips(MapFleetHeaderFilters::quickChips(fleet, {}, now), {});
    // Widgets released with deleteLater live on until this event is delivered. Without this line a
    // replaced button would still be there and the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(active) << "the same button";
    EXPECT_EQ(active->text(), u"Active 2");
    // The new text may need more room, so the button has to be resized along with it.
    EXPECT_EQ(active->width(), active->sizeHint().width());

    QSignalSpy chosen(&chips, &FleetQuickStatusChips::statusFiltersChosen);
    active->click();
    ASSERT_EQ(chosen.size(), 1);
    // The tap sends the whole group, including preStartedInUse, which no asset in this fleet has.
    EXPECT_EQ(chosen.first().first().value<QList<LiveMapStatus>>(),
              (QList<LiveMapStatus> {S::active, S::transporting, S::preStartedInUse}));

    // Another chip showing makes the row anew.
    fleet.append(assetWithStatus(u"4"_s, u"immobilised"_s));
    // The immobilised record brings in the Alerts chip, so the set of chips differs and not just a
    // count.
    chips.setChips(MapFleetHeaderFilters::quickChips(fleet, {}, now), {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(active);
    EXPECT_TRUE(chips.findChild<QPushButton *>(u"map-quick-status-alerts"_s));
}

// The panel sets its header at every change of the screen, mostly to what it
// shows already: only a state that differs is shown and asks for a layout.
TEST(FleetHeaderFiltersTest, AnUnchangedHeaderStateAsksForNoLayout)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<LiveMapAsset> fleet {assetWithStatus(u"1"_s, u"active"_s),
                                     assetWithStatus(u"2"_s, u"normal"_s)};
    FleetPanelHeader header;
    EventCounter layouts(&header, QEvent::LayoutRequest);
    header.show();
    FleetPanelHeaderState state;
    state.scopeLabel = u"Live Map"_s;
    state.shown = 2;
    state.total = 12;
    state.quickChips = MapFleetHeaderFilters::quickChips(fleet, {}, now);
    header.setState(state);
    // Layout requests are posted, so they reach the counter only when events are processed. Those
    // of the first showing have to be out of the way before the count is reset.
    QApplication::processEvents();

    layouts.count = 0;
    // Passes a copy, so the header must compare values to find that nothing changed.
    header.setState(FleetPanelHeaderState(state));
    QApplication::processEvents();
    EXPECT_EQ(layouts.count, 0);

    // One differing number is enough: the count text goes from 2 to 1 of 12.
    state.shown = 1;
    header.setState(state);
    QApplication::processEvents();
    EXPECT_GT(layouts.count, 0);
    EXPECT_EQ(header.countText(), u"1 of 12 assets");
}

TEST(FleetHeaderFiltersTest, FilterChipsFlagsAndTexts)
{
    MapFleetFilterState state;
    EXPECT_FALSE(state.hasAssetFilters());
    EXPECT_FALSE(state.hasActiveFleetFilters());
    // A search of blanks counts as no search.
    state.search = u"   "_s;
    EXPECT_FALSE(state.hasActiveFleetFilters());
    // A category narrows the fleet but is not an asset filter, so only the wider of the two flags
    // turns true.
    state.categoryLabel = u"Plant"_s;
    EXPECT_FALSE(state.hasAssetFilters());
    EXPECT_TRUE(state.hasActiveFleetFilters());

    state.statusFilters = {S::transporting, S::normal};
    state.power = MapPowerFilter::disconnected;
    state.bucketLabel = u"Fuel · Low"_s;
    state.watchlistRules = 1;
    EXPECT_TRUE(state.hasAssetFilters());
    QStringList keys;
    QStringList labels;
    // Five chips are expected: two statuses, power, bucket and watchlist. The first two are
    // checked by key, and the rest by label as a whole list, so an extra chip fails the test as
    // well.
    for (const MapFleetFilterChip &chip : MapFleetHeaderFilters::filterChips(state)) {
        keys.append(chip.key);
        labels.append(chip.label);
    }
    // Statuses in the order they were chosen, then power, bucket, watchlist.
    EXPECT_EQ(keys.mid(0, 2),
              (QStringList {u"active-status-"_s + liveMapStatusCode(S::transporting),
                            u"active-status-"_s + liveMapStatusCode(S::normal)}));
    EXPECT_EQ(labels.mid(2),
              (QStringList {u"External power disconnected (0 V)"_s, u"Fuel · Low"_s,
                            u"Watchlist · 1 rules"_s}));

    EXPECT_EQ(MapFleetHeaderFilters::watchlistChipLabel(3), u"Watchlist · 3 rules");
    // No text at all for zero assets, so the caller has nothing to show; one and several differ in
    // noun and verb.
    EXPECT_EQ(MapFleetHeaderFilters::unknownWatchlistText(0), std::nullopt);
    EXPECT_EQ(MapFleetHeaderFilters::unknownWatchlistText(1),
              u"1 asset has unknown watchlist readings and is excluded.");
    EXPECT_EQ(MapFleetHeaderFilters::unknownWatchlistText(4),
              u"4 assets have unknown watchlist readings and are excluded.");

    // An active filter shows the line even if it hides nothing, as with 10 of 10. With no assets
    // at the source there is no line, filter or not.
    const struct
    {
        bool active;
        int visible;
        int source;
        std::optional<QString> text;
    } bars[] = {
        {false, 10, 10, std::nullopt},
        {true, 0, 0, std::nullopt},
        {true, 10, 10, u"Showing 10 of 10 assets"_s},
        // Narrowed without a filter (the tree scope, favourites): shown.
        {false, 3, 10, u"Showing 3 of 10 assets"_s},
    };
    for (const auto &bar : bars) {
        EXPECT_EQ(MapFleetHeaderFilters::activeFiltersText(bar.active, bar.visible, bar.source),
                  bar.text);
    }
}

TEST(FleetHeaderFiltersTest, ColumnsMenuKeepsOneColumnAndAValidSort)
{
    const QList<QPair<QString, QString>> discovered {
        {u"reference"_s, u"Reference"_s}, {u"name"_s, u"Name"_s}, {u"speed"_s, u"Speed"_s}};
    const QList<MapFleetColumnItem> single
        = MapFleetHeaderFilters::columnItems(discovered, {u"name"_s});
    // Unticking "name" would leave a table without columns, so its item is locked while the hidden
    // ones can still be ticked.
    EXPECT_FALSE(single[1].enabled) << "the last shown column cannot be unticked";
    EXPECT_TRUE(single[0].enabled);
    EXPECT_TRUE(single[1].shown);

    // The fields are the shown columns in order, the sort column, and whether the sort is
    // ascending; this table sorts by name, descending.
    const MapFleetTableColumns table {{u"reference"_s, u"name"_s}, u"name"_s, false};
    const struct
    {
        MapFleetTableColumns from;
        QString column;
        MapFleetTableColumns to;
    } cases[] = {
        // A new column goes last; the sort stays.
        {table, u"speed"_s, {{u"reference"_s, u"name"_s, u"speed"_s}, u"name"_s, false}},
        // Hiding the sort column sorts by the first shown, ascending.
        {table, u"name"_s, {{u"reference"_s}, u"reference"_s, true}},
        {{{u"name"_s}, u"name"_s, false}, u"name"_s, {{u"name"_s}, u"name"_s, false}},
    };
    // In the last case the only column is toggled, and the table comes back unchanged, sort
    // direction included.
    for (const auto &entry : cases)
        EXPECT_EQ(MapFleetHeaderFilters::toggleColumn(entry.from, entry.column), entry.to);
}

TEST(FleetHeaderFiltersTest, ActionBarAndNavigationWidths)
{
    // The expected widths are worked out from the application font, so the test holds whichever
    // font the platform supplies.
    const QFontMetrics metrics(QApplication::font());
    const int tw = metrics.horizontalAdvance(u"All assets"_s);
    const int base = FleetPanelHeader::actionBarWidth(metrics, false, 36, false, false);
    // Comes to the three labels plus 84 + 4 + 72 + 9 = 169 pixels. The two buttons enter at the 36
    // passed in above.
    EXPECT_EQ(base,
              metrics.horizontalAdvance(u"Favourites"_s) + metrics.horizontalAdvance(u"Select"_s)
                  + metrics.horizontalAdvance(u"Tree"_s) + 3 * 28 + 2 * 2 + 2 * 36 + 9);
    // "All assets" costs its label, c and b; the columns menu one button.
    EXPECT_EQ(FleetPanelHeader::actionBarWidth(metrics, false, 36, true, false), base + tw + 30);
    // At 48 the two buttons add 2 * 12 pixels and the columns menu adds one more button of 48. In
    // all the bar grows by the "All assets" label and 132 pixels.
    EXPECT_EQ(FleetPanelHeader::actionBarWidth(metrics, true, 48, true, true),
              base + 3 * 6 + 2 * 2 + 2 * 12 + tw + 38 + 48);
    const int navigation = FleetPanelHeader::navigationWidth(metrics, 1.0, false);
    // Checked against the first width, so the labels' own size does not enter: the larger scale
    // and the flag together add 94 pixels.
    EXPECT_EQ(FleetPanelHeader::navigationWidth(metrics, 1.5, true), navigation + 50 + 44);
}

TEST(MapSavedViewsSheetTest, NamesAndDescriptions)
{
    // Control characters are refused, here a tab and the delete character, and so is a name of
    // blanks only. Blanks around a real name are allowed.
    const struct
    {
        QString name;
        bool valid;
    } names[] = {
        {u"   "_s, false},     {u"Depot\tnorth"_s, false},
        {u"Bad\x7f"_s, false}, {u"  Sydney fleet "_s, true},
        {u"Ute"_s, true},
    };
    for (const auto &entry : names) {
        // validateName returns the error text, so an empty result means the name is good.
        EXPECT_EQ(!MapSavedViewsSheet::validateName(entry.name).has_value(), entry.valid)
            << entry.name.toStdString();
    }
    EXPECT_EQ(MapSavedViewsSheet::validateName(u" "_s), u"Enter a name for this map view.");

    MapViewPreferences::Fields google;
    google.provider = u"google"_s;
    google.satellite = true;
    google.search = u"ute"_s;
    google.statuses = {u"active"_s};
    google.power = u"disconnected"_s;
    // Only what is set gets a part, in a fixed order. The search shows its words, the statuses
    // just their number and the power filter its presence.
    EXPECT_EQ(MapSavedViewsSheet::description(MapViewPreferences(google)),
              u"Google Maps · Satellite · Search: ute · 1 status filter · Power filter");
    // Neither provider nor satellite is set, so the text falls back to Mapbox and Road.
    MapViewPreferences::Fields road;
    road.statuses = {u"active"_s, u"normal"_s};
    EXPECT_EQ(MapSavedViewsSheet::description(MapViewPreferences(road)),
              u"Mapbox · Road · 2 status filters");

    // A storage exception carries words meant for the user and is shown as it is. Other errors
    // give the general line, so the "x" below never reaches the screen.
    EXPECT_EQ(MapSavedViewsSheet::message(std::make_exception_ptr(
                  MapViewStorageException(u"You can save up to 100 map views."_s))),
              u"You can save up to 100 map views.");
    EXPECT_EQ(MapSavedViewsSheet::message(std::make_exception_ptr(std::runtime_error("x"))),
              u"Could not update your map view. Please try again.");
}

namespace {

// A change the test completes by hand.
struct PendingChange
{
    // Polled by the waiting task. Set `fail` before `done`, since it is read once, as soon as
    // `done` is seen.
    bool done = false;
    bool fail = false;
    int calls = 0;
};

// Takes the shared pointer by value, so the state lives as long as the task does, even when the
// sheet that started it is gone. A QCoro task runs at once up to its first wait, so `calls` has
// risen by the time the call returns.
QCoro::Task<void> waitForChange(std::shared_ptr<PendingChange> change)
{
    ++change->calls;
    while (!change->done)
        co_await QCoro::sleepFor(5ms);
    if (change->fail)
        throw std::runtime_error("refused");
}

} // namespace

TEST(MapFleetViewOptionsTest, WaitingChangesMirrorFailAndReportOnceClosed)
{
    auto change = std::make_shared<PendingChange>();
    QStringList statusLine;
    MapFleetViewOptionsInputs inputs;
    inputs.allAssetsSelected = true;
    inputs.onFavourites = [change](bool) { return waitForChange(change); };
    inputs.onAllAssets = [change] { return waitForChange(change); };
    // Writes to a list outside the sheet, which lets a failure be seen after the sheet is deleted.
    inputs.reportClosedFailure = [&statusLine](const QString &text) { statusLine.append(text); };
    inputs.grouping = MapAssetGrouping::distance;
    // Held by a plain pointer because the test itself deletes the sheet while a change is still
    // waiting.
    auto *sheet = new MapFleetViewOptions(inputs);

    // Without a location callback the refresh row shows, disabled.
    auto *locate = sheet->findChild<QPushButton *>(u"map-distance-refresh"_s);
    EXPECT_FALSE(locate->isHidden());
    EXPECT_FALSE(locate->isEnabled());

    sheet->findChild<QCheckBox *>(u"map-favourites-filter"_s)->click();
    EXPECT_TRUE(sheet->busy());
    // Both waiting rows ignore taps meanwhile.
    sheet->findChild<QPushButton *>(u"map-view-options-all-assets"_s)->click();
    // Still one call: the second tap came while the first change was waiting and did not start its
    // callback.
    EXPECT_EQ(change->calls, 1);
    change->done = true;
    ASSERT_TRUE(awaitCondition([&] { return !sheet->busy(); }, kHeaderFiltersLimit));
    // The two choices exclude each other: turning favourites on has also turned "All assets" off,
    // and only after the change succeeded.
    EXPECT_TRUE(sheet->favouritesOnly());
    EXPECT_FALSE(sheet->allAssetsSelected());

    // A failure leaves the values and shows its line.
    change->done = false;
    change->fail = true;
    // `done` was set back to false first, otherwise the task would finish without waiting. The
    // task is kept in a variable as the call's result is not awaited here.
    [[maybe_unused]] QCoro::Task<void> failing = sheet->selectAllAssets();
    change->done = true;
    ASSERT_TRUE(awaitCondition([&] { return !sheet->busy(); }, kHeaderFiltersLimit));
    EXPECT_EQ(sheet->error(), MapFleetViewOptions::kAllAssetsFailed);
    EXPECT_TRUE(sheet->favouritesOnly());
    // While the sheet is open it shows the failure itself, and nothing goes to the outer status
    // line.
    EXPECT_TRUE(statusLine.isEmpty());

    // The live map closes the sheet first: the failure reaches its status line.
    change->done = false;
    // `fail` is still true from the step above. The sheet must be deleted before `done` is set, or
    // the failure would land in the open sheet again.
    [[maybe_unused]] QCoro::Task<void> closed = sheet->changeFavourites(false);
    delete sheet;
    change->done = true;
    ASSERT_TRUE(awaitCondition([&] { return !statusLine.isEmpty(); }, kHeaderFiltersLimit));
    // Compares the whole list, so a failure reported twice would fail as well.
    EXPECT_EQ(statusLine, QStringList {MapFleetViewOptions::kFavouritesFailed});
}

TEST(MapFleetScopeBarTest, PillsShareALineOnlyWhenTheyFit)
{
    MapFleetScopeBar bar;
    // Measured with the font of a real pill, as the answer depends on how wide its label is drawn.
    const QFontMetrics metrics(bar.findChild<QPushButton *>(u"map-all-assets-filter"_s)->font());
    EXPECT_TRUE(MapFleetScopeBar::fitsOneLine(metrics, 400));
    EXPECT_FALSE(MapFleetScopeBar::fitsOneLine(metrics, 120));
    bar.setState(true, false, false);
    auto *all = bar.findChild<QPushButton *>(u"map-all-assets-filter"_s);
    // The pill of the scope in force is checked and disabled, so it cannot be tapped a second
    // time.
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(all->isEnabled());
}

namespace {

// The path is a parameter by value, so it is copied into the coroutine. The lambda that calls this
// is no coroutine itself, and its captures need not outlive the call.
QCoro::Task<QString> directoryTask(QString directory)
{
    co_return directory;
}

// Never suspends, so the count and the panel are up to date when the call returns. Both pointers
// must stay valid for as long as a sheet can call it.
QCoro::Task<void> applyOn(FleetPanel *panel, int *opened, MapViewPreferences view)
{
    ++*opened;
    panel->applyView(view.fields());
    co_return;
}

// A live map screen on the demo platform's fleet, with its fleet panel.
class FleetHeaderScreenTest : public SidebarScreenTest
{
protected:
    // Waits until the list holds as many assets as the demo fleet has for this client. A total
    // read earlier could be that of a half-loaded list.
    void open()
    {
        ASSERT_TRUE(openScreen());
        const qsizetype count = fleet().assetsOf({DemoFleet::kManagerClientId}).size();
        ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() == count; },
                                   kHeaderFiltersLimit));
    }

    // Gives null if the header has no button of that name, so callers check it before a click
    // where the button may be missing.
    QAbstractButton *button(const QString &key) const
    {
        return panel->header()->findChild<QAbstractButton *>(key);
    }
};

} // namespace

TEST_F(FleetHeaderScreenTest, AQuickStatusChipFiltersTheListAndClearAllUndoesIt)
{
    open();
    const int total = int(panel->visibleAssets().size());
    const QList<MapQuickStatusChip> chips = panel->header()->quickChips()->chips();
    ASSERT_FALSE(chips.isEmpty());
    const MapQuickStatusChip chip = chips.first();
    // If the chip covered the whole fleet, filtering by it would change nothing and the checks
    // below would hold without a filter.
    ASSERT_LT(chip.count, total) << "the demo fleet mixes statuses";
    QAbstractButton *quick = button(chip.key());
    ASSERT_TRUE(quick);
    quick->click();
    QApplication::processEvents();

    // No status was chosen before, so the tap leaves exactly the statuses of the chip's group. The
    // list must then be as long as the chip's count promised.
    EXPECT_EQ(panel->statusFilters(), chip.group.statuses);
    EXPECT_EQ(int(panel->visibleAssets().size()), chip.count);
    LiveMapStatusSet wanted;
    for (LiveMapStatus status : chip.group.statuses)
        wanted.insert(status);
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_TRUE(mapAssetMatchesStatuses(asset, wanted)) << asset.id().toStdString();
    EXPECT_TRUE(panel->hasAssetFilters());
    auto *bar = panel->header()->findChild<QLabel *>(u"map-active-filters-text"_s);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), u"Showing %1 of %2 assets"_s.arg(chip.count).arg(total));
    // A chip per status in force, under the bar.
    const QString firstKey = u"active-status-"_s + liveMapStatusCode(chip.group.statuses.first());
    EXPECT_TRUE(panel->header()->findChild<QWidget *>(firstKey));
    saveScreenshot(host.get(), u"fleet-header-active-filter"_s);

    QAbstractButton *clear = button(u"map-clear-all-filters"_s);
    ASSERT_TRUE(clear);
    clear->click();
    QApplication::processEvents();
    EXPECT_TRUE(panel->statusFilters().isEmpty());
    EXPECT_EQ(int(panel->visibleAssets().size()), total);
    // Asked relative to the header, so the answer does not depend on whether the window itself is
    // showing.
    EXPECT_FALSE(panel->header()->filterChips()->isVisibleTo(panel->header()));
}

TEST_F(FleetHeaderScreenTest, SavedViewsStoreTheCurrentViewAndOpenOneOnThePanel)
{
    open();
    // Declared before the store, so it is destroyed after it and the directory is there for the
    // store's whole life.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The first callback hands back a null sync object, and the second keeps the saved views in
    // the temporary folder instead of the user's own.
    MapViewPreferencesStore store(
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = folder.path()] { return directoryTask(path); });
    const MapViewScope scope = store.scope(demo().origin(), DemoPlatformFixture::kDemoManagerId);

    // The current view: two status filters.
    panel->setStatusFilters({S::active, S::normal});
    MapViewPreferences::Fields fields;
    panel->captureView(fields);
    const MapViewPreferences current(fields);
    // The filters are cleared after the capture, so that opening the saved view later has to bring
    // them back.
    panel->resetStatusFilters();
    ASSERT_TRUE(panel->statusFilters().isEmpty());

    int opened = 0;
    // Shared by both sheets below; it refers to `opened` and the panel, which outlast them.
    const MapSavedViewsSheet::OpenAction open = [this, &opened](MapViewPreferences view) {
        return applyOn(panel, &opened, std::move(view));
    };
    auto sheet = std::make_unique<MapSavedViewsSheet>(&store, scope, current, open);
    sheet->show();
    // The sheet loads its views first and is busy meanwhile; the document is there only after
    // that.
    ASSERT_TRUE(awaitCondition([&] { return !sheet->busy(); }, kHeaderFiltersLimit));
    ASSERT_TRUE(sheet->document());
    EXPECT_TRUE(sheet->findChild<QLabel *>(u"map-saved-views-empty"_s)->isVisible());

    // A blank name is refused without a store call.
    sheet->findChild<QLineEdit *>(u"map-view-name"_s)->setText(u"   "_s);
    sheet->findChild<QPushButton *>(u"map-view-save"_s)->click();
    // Checked straight after the click, with no events processed: a started save would show as
    // busy here.
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(sheet->findChild<QLabel *>(u"map-view-name-error"_s)->text(),
              u"Enter a name for this map view.");

    sheet->findChild<QLineEdit *>(u"map-view-name"_s)->setText(u"  Depot  "_s);
    sheet->findChild<QPushButton *>(u"map-view-save"_s)->click();
    // Waits for the view as well as for the sheet to be idle, since the next lines read the first
    // entry.
    ASSERT_TRUE(
        awaitCondition([&] { return !sheet->busy() && sheet->document()->views().size() == 1; },
                       kHeaderFiltersLimit));
    EXPECT_EQ(savedViewsMessage(*sheet), std::nullopt);
    EXPECT_TRUE(sheet->findChild<QLineEdit *>(u"map-view-name"_s)->text().isEmpty());
    const MapSavedView saved = sheet->document()->views().first();
    // Typed with blanks on both sides, stored without them.
    EXPECT_EQ(saved.name, u"Depot");
    // Stored: a fresh load reads it back.
    const MapViewDocument reread = awaitTask(store.load(scope));
    ASSERT_EQ(reread.views().size(), 1);
    EXPECT_EQ(reread.views().first().preferences.fields().statuses,
              (QStringList {liveMapStatusCode(S::active), liveMapStatusCode(S::normal)}));

    // Set up before the click, as the view may open and the sheet ask to close within the click
    // itself.
    QSignalSpy closed(sheet.get(), &MapSavedViewsSheet::closeRequested);
    QWidget *card = sheet->findChild<QWidget *>(u"map-saved-view-"_s + saved.id);
    ASSERT_TRUE(card);
    card->findChild<QPushButton *>(u"map-saved-view-open"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return closed.size() == 1; }, kHeaderFiltersLimit));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(panel->statusFilters(), (QList<LiveMapStatus> {S::active, S::normal}));

    // A view removed elsewhere after the sheet loaded cannot be renamed.
    sheet.reset();
    // Renaming asks for the new name outside the sheet, so this time the sheet sits on a route of
    // a navigator that can show the question.
    Navigator navigator;
    auto *again = new MapSavedViewsSheet(&store, scope, current, open);
    QCoro::Task<QVariant> shown = navigator.push(new Route(u"/"_s, again));
    navigator.resize(520, 640);
    navigator.show();
    ASSERT_TRUE(awaitCondition([&] { return !again->busy(); }, kHeaderFiltersLimit));
    ASSERT_EQ(again->document()->views().size(), 1);
    // Goes straight to the store, so the sheet still lists the view and lets the rename start.
    awaitTask(store.remove(scope, saved.id));
    // Not awaited yet: the task waits for a name, and the test has to enter it first.
    QCoro::Task<void> renaming = again->rename(saved);
    QLineEdit *name = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Searched from the navigator because the field is not in the sheet. It must be
            // visible too, since it may exist before it is shown.
            name = navigator.findChild<QLineEdit *>(u"map-view-rename-name"_s);
            return name && name->isVisible();
        },
        kHeaderFiltersLimit));
    name->setText(u"Yard"_s);
    // Sends the signal of the Enter key directly, so the test does not depend on keyboard focus.
    Q_EMIT name->returnPressed();
    awaitTask(std::move(renaming), kHeaderFiltersLimit);
    EXPECT_EQ(savedViewsMessage(*again), u"This saved map view no longer exists.");
}

TEST_F(FleetHeaderScreenTest, ThePowerFilterOfTheStatusViewNarrowsTheListAndShowsAsAChip)
{
    open();
    const int total = int(panel->visibleAssets().size());
    // The advanced filters are looked up only after this tab has been opened.
    button(u"map-fleet-stats-tab"_s)->click();
    QApplication::processEvents();
    ASSERT_TRUE(panel->advancedFilters());
    auto *power = panel->advancedFilters()->findChild<QComboBox *>();
    const int index = power->findData(int(MapPowerFilter::externalLow));
    power->setCurrentIndex(index);
    // Setting the index from code does not send `activated`, which Qt keeps for a choice by the
    // user, so the test sends it by hand.
    Q_EMIT power->activated(index);
    EXPECT_EQ(panel->powerFilter(), MapPowerFilter::externalLow);
    // Fewer than before, so the loop below is not satisfied by a filter that did nothing.
    EXPECT_LT(int(panel->visibleAssets().size()), total);
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_TRUE(mapPowerFilterMatches(MapPowerFilter::externalLow, asset));

    // The power filter was set on the other tab; its chip is looked for in the header once the
    // asset list is back.
    button(u"map-fleet-assets-tab"_s)->click();
    QApplication::processEvents();
    QWidget *chip = panel->header()->findChild<QWidget *>(u"map-power-filter-chip"_s);
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isVisibleTo(panel->header()));
    // Removing the chip resets the filter itself, so the full list returns.
    chip->findChild<QAbstractButton *>(u"map-power-filter-chip-delete"_s)->click();
    QApplication::processEvents();
    EXPECT_EQ(panel->powerFilter(), MapPowerFilter::all);
    EXPECT_EQ(int(panel->visibleAssets().size()), total);
}

TEST_F(FleetHeaderScreenTest, AStatusFilterThatHidesTheOpenAssetClosesItsDetails)
{
    open();
    const LiveMapAsset asset = panel->visibleAssets().first();
    // The status in force depends on the clock, so it is asked for now and not read from the
    // record's code.
    const LiveMapStatus own = asset.effectiveStatus(QDateTime::currentDateTime());
    screen->state()._select(asset, true);
    ASSERT_EQ(screen->state().selectedId(), asset.id());

    // A filter the asset passes keeps the details open.
    panel->setStatusFilters({own});
    EXPECT_EQ(screen->state().selectedId(), asset.id());
    // Must differ from the asset's own status: immobilised in general, normal if the asset is
    // immobilised itself. The filter then surely hides it.
    LiveMapStatus other = LiveMapStatus::immobilised;
    if (other == own)
        other = LiveMapStatus::normal;
    panel->setStatusFilters({other});
    // No events are processed in between, so the selection has to be dropped within the filter
    // change itself.
    EXPECT_EQ(screen->state().selectedId(), std::nullopt);
}
