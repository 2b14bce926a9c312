// The narrow layout's fleet header and controls, the loan that moves the
// wide header's parts into them, and the blinking status dots.

#include "app/fleet_panel/fleet_filter_chips.h"
#include "app/fleet_panel/fleet_narrow_controls.h"
#include "app/fleet_panel/fleet_panel_layout.h"
#include "app/fleet_panel/fleet_status_blink.h"
#include "app/fleet_panel/fleet_status_dot.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_fleet_table_model.h"
#include "app/fleet_panel/map_mobile_fleet_header.h"
#include "app/fleet_panel/widget_loan.h"
#include "app/platform_data/live_map_status.h"
#include "tests/app/fleet_panel/sidebar_screen_fixture.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks pure layout rules by calling static functions with widths and states, and checks live
// widgets by setting a state, clicking children found by object name and counting the signals that
// come out. The header and controls are driven one way: a click only emits a request, and what is
// shown changes with the next setState or a resize. The blink tests set the phase by hand and
// compare colours before and after. Only the last test needs the full screen with its
// asynchronously loaded fleet; the others build their widgets directly.
QFontMetrics tabMetrics()
{
    // Based on the application font, so label widths differ between platforms. The expectations
    // are therefore worked out from these metrics, not written as fixed pixel counts.
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return QFontMetrics(font);
}

} // namespace

TEST(MapMobileFleetHeaderTest, TabsShowTheirLabelsOnlyWhereTheyFitBesideTheButtons)
{
    const QFontMetrics metrics = tabMetrics();
    const int assets = MapMobileFleetHeader::tabWidth(metrics, u"Assets"_s);
    const int status = MapMobileFleetHeader::tabWidth(metrics, u"Status"_s);
    EXPECT_EQ(assets, std::max(48, metrics.horizontalAdvance(u"Assets"_s) + 38));
    // An empty label would give 0 + 38 = 38, so the minimum of 48 applies.
    EXPECT_EQ(MapMobileFleetHeader::tabWidth(metrics, u""_s), 48);
    EXPECT_EQ(MapMobileFleetHeader::sideMargin(247), 0);
    EXPECT_EQ(MapMobileFleetHeader::sideMargin(248), 4);

    // The labels need both tabs plus 144 px. The margins take 8 px of the header's width, so
    // needed + 8 just fits and needed + 7 is one pixel short. A width of 200 fails with any font,
    // as two tabs of the minimum width already need 48 + 48 + 144 = 240.
    const int needed = assets + status + 144;
    struct Case
    {
        int width;
        bool text;
    };
    // With a margin of 4 on each side from 248 px.
    for (const Case c :
         {Case {needed + 8, true}, Case {needed + 7, false}, Case {600, true}, Case {200, false}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(MapMobileFleetHeader::tabsFitText(metrics, c.width), c.text);
    }
}

TEST(MapMobileFleetHeaderTest, SearchingPutsTheFieldInPlaceOfTheTabsAndEachButtonReports)
{
    MapMobileFleetHeader header;
    header.resize(600, 49);
    // A child's isVisible() is false while its window is hidden, so the visibility checks below
    // mean something only once the header is shown.
    header.show();
    const auto button
        = [&header](const QString &key) { return header.findChild<QAbstractButton *>(key); };
    // A plain label is enough here, as only the visibility of what sits in the slot is checked.
    auto *field = new QLabel(u"search field"_s);
    header.searchSlot()->addWidget(field);

    EXPECT_TRUE(button(u"map-fleet-assets-tab"_s)->isVisible());
    EXPECT_TRUE(button(u"map-fleet-assets-tab"_s)->isChecked());
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(header.findChild<QWidget *>(u"map-fleet-view-options-badge"_s)->isVisible());

    header.setState({.statisticsMode = true, .searching = true, .viewOptionsBadge = true});
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(button(u"map-fleet-assets-tab"_s)->isVisible());
    EXPECT_FALSE(button(u"map-fleet-search-button"_s)->isVisible());
    EXPECT_TRUE(button(u"map-fleet-view-options"_s)->isVisible());
    EXPECT_TRUE(header.findChild<QWidget *>(u"map-fleet-view-options-badge"_s)->isVisible());

    // Back to the assets tab without a search, so that the search button is shown again and the
    // statistics tab is a real change of mode. The spies come after this and count only the
    // clicks.
    header.setState({});
    QSignalSpy mode(&header, &MapMobileFleetHeader::statisticsModeRequested);
    QSignalSpy search(&header, &MapMobileFleetHeader::searchRequested);
    QSignalSpy options(&header, &MapMobileFleetHeader::viewOptionsRequested);
    QSignalSpy close(&header, &MapMobileFleetHeader::closeRequested);
    button(u"map-fleet-stats-tab"_s)->click();
    // Stateless: the tab waits for the screen's new state.
    EXPECT_FALSE(button(u"map-fleet-stats-tab"_s)->isChecked());
    button(u"map-fleet-search-button"_s)->click();
    button(u"map-fleet-view-options"_s)->click();
    button(u"map-fleet-close"_s)->click();
    // Asserted, not just expected, because first() on an empty spy is invalid. The signal's
    // argument is true when statistics are asked for.
    ASSERT_EQ(mode.size(), 1);
    EXPECT_TRUE(mode.first().first().toBool());
    EXPECT_EQ(search.size(), 1);
    EXPECT_EQ(options.size(), 1);
    EXPECT_EQ(close.size(), 1);

    // Too narrow for the labels: icons only, the names stay for tooltips.
    header.resize(240, 49);
    EXPECT_TRUE(button(u"map-fleet-assets-tab"_s)->text().isEmpty());
    EXPECT_EQ(button(u"map-fleet-assets-tab"_s)->toolTip(), u"Assets"_s);
}

TEST(FleetNarrowControlsTest, PartsFollowTheModesAndTheSearch)
{
    using State = FleetNarrowControlsState;
    using Parts = FleetNarrowControlsParts;
    struct Case
    {
        const char *name;
        State state;
        Parts parts;
    };
    // Parts left out of a row are expected to be hidden, since the whole struct is compared. An
    // open search hides everything, even the chip for its own text. Once it is closed, the chip
    // depends on the text having more than spaces: " ute " shows it, three spaces do not.
    const Case cases[] = {
        {"plain", {}, {.scopeBar = true, .freshness = true, .quickChips = true}},
        {"short screen", {.tall = false}, {.scopeBar = true}},
        {"status view", {.statisticsMode = true}, {.freshness = true, .quickChips = true}},
        {"selecting", {.selectionMode = true}, {.freshness = true, .quickChips = true}},
        {"search open", {.searchExpanded = true, .searchText = u"ute"_s}, {}},
        {"search closed with text",
         {.searchText = u" ute "_s},
         {.scopeBar = true, .freshness = true, .quickChips = true, .searchChip = true}},
        {"blank search",
         {.searchText = u"   "_s},
         {.scopeBar = true, .freshness = true, .quickChips = true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FleetNarrowControls::parts(c.state), c.parts);
    }
    // The column shows the strip in the narrow layout whatever the panel's
    // height, once the map configuration is there; the controls place it.
    FleetPanelState narrow {.sidebarLayout = false, .panelHeight = 300};
    EXPECT_FALSE(FleetPanelLayout::showsFreshnessStrip(narrow));
    narrow.mapConfigLoaded = true;
    EXPECT_TRUE(FleetPanelLayout::showsFreshnessStrip(narrow));
}

TEST(FleetNarrowControlsTest, TheScopeBarAndSearchChipShowTheStateAndReport)
{
    FleetNarrowControls controls;
    controls.resize(600, 300);
    controls.show();
    // A disabled scope bar still shows which scope is chosen: the favourites button stays checked
    // while it can't be pressed.
    controls.setState({.favouritesOnly = true, .scopeEnabled = false, .searchText = u"ute"_s});
    auto *favourites = controls.findChild<QAbstractButton *>(u"map-mobile-favourites-filter"_s);
    EXPECT_TRUE(favourites->isChecked());
    EXPECT_FALSE(favourites->isEnabled());
    EXPECT_TRUE(controls.findChild<QWidget *>(u"map-fleet-search-chip"_s)->isVisible());
    EXPECT_TRUE(controls.findChild<QWidget *>(u"map-fleet-search-chip"_s)
                    ->findChild<QLabel *>()
                    ->toolTip()
                    .contains(u"Search: ute"_s));

    // The empty state enables the scope buttons again, without which click() would do nothing. It
    // also hides the search chip, but click() needs a button to be enabled, not visible, so the
    // chip's delete button still reports.
    controls.setState({});
    QSignalSpy all(&controls, &FleetNarrowControls::allAssetsRequested);
    QSignalSpy cleared(&controls, &FleetNarrowControls::searchClearRequested);
    controls.findChild<QAbstractButton *>(u"map-all-assets-filter"_s)->click();
    controls.findChild<QAbstractButton *>(u"map-fleet-search-chip-delete"_s)->click();
    EXPECT_EQ(all.size(), 1);
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_FALSE(controls.findChild<QWidget *>(u"map-fleet-search-chip"_s)->isVisible());
}

TEST(WidgetLoanTest, LentWidgetsComeBackToTheirOwnPlaces)
{
    QWidget home;
    auto *column = new QVBoxLayout(&home);
    auto *row = new QHBoxLayout;
    QWidget *a = new QLabel(u"a"_s);
    QWidget *b = new QLabel(u"b"_s);
    QWidget *c = new QLabel(u"c"_s);
    QWidget *nested = new QLabel(u"nested"_s);
    column->addWidget(a);
    column->addWidget(b);
    // The nested row takes index 2 of the column, which puts c at index 3.
    column->addLayout(row);
    row->addWidget(nested);
    column->addWidget(c);
    QWidget away;
    auto *target = new QVBoxLayout(&away);

    {
        // Declared in an inner block so that its destructor, with no explicit call, has to bring
        // the widgets back while both layouts still exist.
        WidgetLoan loan;
        EXPECT_TRUE(loan.lend(b, target));
        EXPECT_TRUE(loan.lend(nested, target));
        // The order of return matters. With b already gone, c may be at index 2 when it is lent.
        // Putting widgets back at such indexes in lending order would give a, b, c, row; the
        // reverse order gives a, b, row, c.
        EXPECT_TRUE(loan.lend(c, target));
        EXPECT_FALSE(loan.lend(c, target)) << "already lent";
        EXPECT_EQ(b->parentWidget(), &away);
        EXPECT_EQ(column->indexOf(c), -1);
        EXPECT_TRUE(loan.isLent(nested));
        // The loan ends with its owner.
    }
    EXPECT_EQ(b->parentWidget(), &home);
    EXPECT_EQ(column->indexOf(a), 0);
    EXPECT_EQ(column->indexOf(b), 1);
    EXPECT_EQ(column->indexOf(c), 3);
    // Both layouts belong to the same parent widget, so the parent alone does not tell where a
    // widget came from: this one must return to the row, not the column.
    EXPECT_EQ(row->indexOf(nested), 0);
    EXPECT_EQ(target->count(), 0);

    QLabel loose;
    WidgetLoan loan;
    EXPECT_FALSE(loan.lend(&loose, target)) << "no layout to come back to";
}

TEST(FleetStatusDotTest, FlashingStatusDotsInTheFilterChipsFadeOnTheOffPhase)
{
    QWidget panel;
    // Made as a child of the panel, the blink is the one that of() has to find from a dot further
    // down.
    auto *blink = new FleetStatusBlink(&panel);
    auto *layout = new QVBoxLayout(&panel);
    auto *chips = new FleetFilterChips;
    layout->addWidget(chips);
    FleetFilterChipsState state;
    // Immobilised flashes; normal does not.
    state.filters.statusFilters = {LiveMapStatus::immobilised, LiveMapStatus::normal};
    chips->setState(state);
    panel.show();
    QApplication::processEvents();

    FleetStatusDot *flashing = nullptr;
    FleetStatusDot *steady = nullptr;
    // The chips create their own dots, so each is recognised by the colour name of its status.
    for (FleetStatusDot *dot : panel.findChildren<FleetStatusDot *>()) {
        if (dot->colourName() == liveMapStatusColour(LiveMapStatus::immobilised))
            flashing = dot;
        if (dot->colourName() == liveMapStatusColour(LiveMapStatus::normal))
            steady = dot;
    }
    ASSERT_TRUE(flashing && steady);
    EXPECT_EQ(FleetStatusBlink::of(flashing), blink);
    const QColor flashingOn = flashing->colour();
    const QColor steadyOn = steady->colour();

    // No events are processed from here to the end, so a timer could not change the phase between
    // the checks.
    blink->setOn(false);
    EXPECT_LT(flashing->colour().alphaF(), flashingOn.alphaF());
    EXPECT_EQ(steady->colour(), steadyOn);
    blink->setOn(true);
    EXPECT_EQ(flashing->colour(), flashingOn);
}

TEST_F(SidebarScreenTest, theTablesFlashingStatusCellsFadeOnTheOffPhase)
{
    ASSERT_TRUE(openScreen());
    ASSERT_TRUE(awaitCondition([&] { return !panel->visibleAssets().isEmpty(); }, 20s));
    panel->setTableView(true);
    ASSERT_TRUE(panel->table());
    const MapFleetTableModel &model = *panel->table()->model();
    // The column is looked up by key and is -1 if absent, which would make every index below
    // invalid.
    const int status = int(model.columns().indexOf(u"status"_s));
    ASSERT_GE(status, 0);
    // One moment is used for all rows, as the effective status depends on the time it is asked
    // for.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Asks the model for the icon afresh on each call, so the result follows the current phase,
    // and reads the opacity at the middle of a 24 by 24 rendering.
    const auto alphaOf = [&](int row) {
        const QIcon icon = model.data(model.index(row, status), Qt::DecorationRole).value<QIcon>();
        return icon.pixmap(24, 24).toImage().pixelColor(12, 12).alphaF();
    };
    int flashing = -1;
    int steady = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The suffix of the colour name decides which kind a row is. Later rows overwrite earlier
        // ones, so the last of each kind is used; -1 means that none was found.
        const QString &colour = liveMapStatusColour(model.assets().at(row).effectiveStatus(now));
        (colour.endsWith(u"_flashing"_s) ? flashing : steady) = row;
    }
    ASSERT_TRUE(flashing >= 0 && steady >= 0) << "the demo fleet mixes statuses";
    FleetStatusBlink *blink = FleetStatusBlink::of(panel);
    ASSERT_TRUE(blink) << "the screen keeps the panel's blink phase";

    // The screen's phase could be either by now, so it is set on before the reference opacities
    // are read.
    blink->setOn(true);
    const qreal flashingOn = alphaOf(flashing);
    const qreal steadyOn = alphaOf(steady);
    blink->setOn(false);
    EXPECT_LT(alphaOf(flashing), flashingOn);
    EXPECT_EQ(alphaOf(steady), steadyOn);
}
