/*
 * Shows the trips and stops panel at chosen widths and checks which rows, headings and address
 * requests it produces, then checks the notice and summary texts on their own. The panel's reports
 * come from made-up server items over an empty history, so their rows are just trips and the
 * parked gaps between them. A fixture hands the panel its inputs and collects what the panel
 * reports back through its callbacks. The list makes its rows over several turns of the event
 * loop, so a test has to wait after new inputs or a scroll before it looks at widgets or requests.
 */
#include "app/history/controls/history_lazy_list.h"
#include "app/history/records/gauge_time.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "app/history/trips_stops/history_trips_stops_panel.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

// The three basic fields are written last and replace equal keys in extra, so extra can add fields
// but cannot change the type or the times.
QJsonObject item(HistoryInstant start, HistoryInstant end, QJsonObject extra = {})
{
    extra.insert(u"type"_s, u"ignition"_s);
    extra.insert(u"start"_s, historyInstantText(start));
    extra.insert(u"end"_s, historyInstantText(end));
    return extra;
}

// A ready section with an empty list is a complete answer of no trips, which the notice treats
// differently from having no section at all.
QJsonObject ready(const QJsonArray &items)
{
    return {{u"state"_s, u"ready"_s}, {u"items"_s, items}};
}

// `count` one-hour trips two hours apart from 00:00 on 3 May, each starting
// at its own unrecorded place: parked rows between them.
std::shared_ptr<const HistoryTripsStopsReport> trips(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        // Trip 0 runs 00:00 to 01:00 and trip 1 runs 02:00 to 03:00, which leaves a parked row
        // from 01:00 to 02:00. So n trips give n - 1 parked rows. The step of 0.01 degrees in
        // latitude keeps the start places apart, as location keys hold five decimals.
        const HistoryInstant start = localTime(0, 0) + std::chrono::hours(2 * i);
        items.append(item(start, start + std::chrono::hours(1),
                          {{u"start_lat"_s, -27.0 - i * 0.01},
                           {u"start_lon"_s, 153.0},
                           {u"distance_km"_s, 12.5}}));
    }
    return std::make_shared<const HistoryTripsStopsReport>(history({}), ready(items));
}

// Searches all descendants and so finds just the rows that exist as widgets at this moment;
// entries() also lists those the list has not made.
QStringList namesWithPrefix(const QWidget &root, const QString &prefix)
{
    QStringList names;
    for (const QWidget *child : root.findChildren<QWidget *>()) {
        if (child->objectName().startsWith(prefix))
            names << child->objectName();
    }
    return names;
}

struct PanelFixture
{
    explicit PanelFixture(int width, std::shared_ptr<const HistoryTripsStopsReport> report,
                          bool stopsOnly = false)
    {
        // The size is set before the inputs because the width chooses between table and cards, and
        // the height decides which rows are in view and get made.
        panel.resize(width, 600);
        panel.show();
        inputs.report = std::move(report);
        inputs.stopsOnly = stopsOnly;
        inputs.locationsActive = true;
        // Both callbacks hold this, so the fixture has to stay at its address while the panel can
        // call them.
        inputs.onResolveLocation
            = [this](const AssetActivityLocation &location) { asked << location; };
        inputs.onStopsOnlyChanged = [this](bool on) { stopsOnlyChoices << on; };
        panel.setInputs(inputs);
        settle();
    }

    // The rows in view are made over a few turns, and then ask.
    void settle()
    {
        auto *list = panel.findChild<HistoryLazyList *>(u"history-trips-stops-list"_s);
        EXPECT_TRUE(awaitCondition([list] { return list->settled(); }));
        // Runs what is still queued after the rows are made, so that their address requests have
        // reached asked before a test counts them.
        QApplication::processEvents();
    }

    HistoryTripsStopsPanel panel;
    // Kept so that a test can change one field and pass the whole set to setInputs again.
    HistoryTripsStopsPanelInputs inputs;
    QList<AssetActivityLocation> asked;
    QList<bool> stopsOnlyChoices;
};

TEST(HistoryTripsStopsPanel, TableFromSevenHundredSixtyPixelsAndModestTextScale)
{
    // The table needs both conditions: at least 760 pixels, and a text scale that may be 20/14
    // (about 1.43) but not 21/14 (1.5). Even 1200 pixels do not bring the table back at the larger
    // scale.
    const struct
    {
        int width;
        double scale;
        bool table;
    } cases[] = {
        {760, 1.0, true},
        {759, 1.0, false},
        {1200, 20.0 / 14.0, true},
        {1200, 21.0 / 14.0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HistoryTripsStopsPanel::tableModeFor(c.width, c.scale), c.table)
            << c.width << " " << c.scale;
    // 3725 seconds are 3600 + 2 * 60 + 5; minutes and seconds are padded to two digits.
    EXPECT_EQ(HistoryTripsStopsPanel::durationText(std::chrono::seconds(3725)), u"1h 02m 05s"_s);
    EXPECT_EQ(HistoryTripsStopsPanel::placeText(AssetActivityLocation {}, {}),
              u"Location unavailable"_s);
}

TEST(HistoryTripsStopsPanel, EmptyReportShowsControlsAndTextButNoHeader)
{
    for (const bool stopsOnly : {false, true}) {
        PanelFixture f(900, trips(0), stopsOnly);
        EXPECT_TRUE(namesWithPrefix(f.panel, u"history-trips-stops-table-header"_s).isEmpty());
        auto *only = f.panel.findChild<QPushButton *>(u"history-trips-stops-only"_s);
        ASSERT_TRUE(only);
        EXPECT_EQ(only->isChecked(), stopsOnly);
        auto *empty = f.panel.findChild<QLabel *>(u"history-trips-stops-empty"_s);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->text(),
                  stopsOnly ? u"No stops or parking between trips in this range."_s
                            : u"No trips in this range."_s);
        only->click();
        // The list must hold exactly one value, so setting the button from the inputs reports
        // nothing and only the click does, with the opposite of the current state.
        EXPECT_EQ(f.stopsOnlyChoices, QList<bool> {!stopsOnly});
    }
}

// Reads the panel's entries and not its widgets, so headings below the viewport are counted too.
QList<QDate> days(const HistoryTripsStopsPanel &panel)
{
    QList<QDate> shown;
    for (const HistoryTripsStopsEntry &entry : panel.entries()) {
        if (entry.kind == HistoryTripsStopsEntry::Kind::day)
            shown << entry.day;
    }
    return shown;
}

TEST(HistoryTripsStopsPanel, DayHeadingsFollowTheShownRows)
{
    // 00:00, 02:00, ... 22:00 on 3 May and 00:00 on 4 May.
    PanelFixture all(900, trips(13));
    EXPECT_EQ(days(all.panel), (QList<QDate> {QDate(2024, 5, 3), QDate(2024, 5, 4)}));
    EXPECT_EQ(namesWithPrefix(all.panel, u"history-trips-stops-table-header"_s).size(), 1);
    // Both days are among the entries, but just the first heading has a widget, because the second
    // lies after 25 rows and out of view.
    EXPECT_EQ(namesWithPrefix(all.panel, u"history-trips-stops-day-"_s),
              QStringList {u"history-trips-stops-day-2024-05-03T00:00:00"_s});
    // Stops only: the last parked row ends the 3rd; the 4th has none.
    PanelFixture stops(900, trips(13), true);
    // A row belongs to the day on which it starts. The last gap runs from 23:00 to midnight, so it
    // stays under 3 May.
    EXPECT_EQ(days(stops.panel), QList<QDate> {QDate(2024, 5, 3)});
    // One pixel under the table's least width gives cards: two trips and the parked row between
    // them make three.
    PanelFixture cards(759, trips(2));
    EXPECT_EQ(namesWithPrefix(cards.panel, u"history-trips-stops-card-"_s).size(), 3);
    saveScreenshot(&all.panel, u"history-trips-stops-table"_s);
    saveScreenshot(&cards.panel, u"history-trips-stops-cards"_s);
}

TEST(HistoryTripsStopsPanel, OnlyRowsInViewAskForAddresses)
{
    PanelFixture f(900, trips(40));
    ASSERT_FALSE(f.asked.isEmpty());
    const qsizetype first = f.asked.size();
    // The 40 trips start at 40 different places, so a panel that asked for every row would have
    // made at least 40 requests.
    EXPECT_LT(first, 40) << "rows below the viewport asked too";
    // Asking again for what is shown asks nothing new.
    f.panel.setInputs(f.inputs);
    f.settle();
    EXPECT_EQ(f.asked.size(), first);
    auto *scroll = f.panel.findChild<QAbstractScrollArea *>(u"history-trips-stops-list"_s);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The rows that come into view are made over the next turns.
    EXPECT_TRUE(awaitCondition([&] { return f.asked.size() > first; }));

    // A new generation asks again; inactive look-ups ask nothing.
    PanelFixture off(900, trips(5));
    // The fixture starts with look-ups on, so the requests from that first build are dropped here;
    // whatever is collected after this comes from the inactive inputs.
    off.asked.clear();
    off.inputs.locationsActive = false;
    off.panel.setInputs(off.inputs);
    off.settle();
    EXPECT_TRUE(off.asked.isEmpty());
}

// A year of trips makes the rows in view, and an address that arrives is
// written into the row that shows it: no row is made again.
TEST(HistoryTripsStopsPanel, RowsAreMadeAsTheyScrollAndKeptWhenAnAddressArrives)
{
    PanelFixture f(900, trips(2000));
    const QStringList made = namesWithPrefix(f.panel, u"history-trips-stops-row-"_s);
    EXPECT_GT(made.size(), 0);
    // 2000 trips and the 1999 gaps between them make 3999 rows, and fewer than 60 of the trip and
    // gap rows may exist as widgets.
    EXPECT_LT(made.size(), 60) << "rows far below the viewport were made";
    // A QPointer turns null when its widget is destroyed. That shows below that the row survives
    // the new address, and later that it is dropped once it is far out of view.
    QPointer<QWidget> first = f.panel.findChild<QWidget *>(u"history-trips-stops-row-0"_s);
    ASSERT_TRUE(first);
    ASSERT_FALSE(f.asked.isEmpty());
    const AssetActivityLocation place = f.asked.front();
    // The answer has to be stored under the key that this function makes from the requested place,
    // as the panel finds it by that key.
    f.inputs.resolvedLocations.insert(historyTripsStopsLocationKey(place), u"Depot 4"_s);
    f.panel.setInputs(f.inputs);
    f.settle();
    ASSERT_TRUE(first) << "the row was made again";
    // One label with the new text is enough, since the test does not fix which row made the first
    // request.
    bool written = false;
    for (const QLabel *label : f.panel.findChildren<QLabel *>(u"history-trips-stops-places"_s))
        written = written || label->text().contains(u"Depot 4"_s);
    EXPECT_TRUE(written);

    auto *scroll = f.panel.findChild<QAbstractScrollArea *>(u"history-trips-stops-list"_s);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    f.settle();
    EXPECT_FALSE(first) << "a row far out of view stays made";
    // The name uses the entry's own row number. Its index among the entries would be too high, as
    // day headings are entries as well.
    const QString last
        = u"history-trips-stops-row-"_s + QString::number(f.panel.entries().back().row);
    EXPECT_TRUE(f.panel.findChild<QWidget *>(last))
        << namesWithPrefix(f.panel, u"history-trips-stops-row-"_s).join(u", ").toStdString();
}

TEST(HistoryTripsStopsPanel, CollapsedCardsAskNothingUntilExpanded)
{
    PanelFixture f(500, trips(1));
    EXPECT_TRUE(f.asked.isEmpty());
    auto *toggle = f.panel.findChild<QToolButton *>(u"history-trips-stops-expand"_s);
    ASSERT_TRUE(toggle);
    // A click on the card's header, beside its arrow, opens it.
    QTest::mouseClick(toggle->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(toggle->isChecked());
    QApplication::processEvents();
    // The trip has coordinates for its start but none for its finish, so opening the card asks for
    // one place.
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0].label, u"Start"_s);
}

TEST(HistoryTripsStopsContent, NoticeAndSummaryLine)
{
    // Wraps a trips object the way the content functions expect it; std::nullopt in its place
    // stands for no server section.
    const auto section = [](const QJsonObject &trips) {
        return std::optional(QJsonObject {{u"trips"_s, trips}});
    };
    QJsonObject truncated = ready({});
    truncated.insert(u"truncated"_s, true);
    const QString calculated = u"Showing calculated trips from loaded history."_s;
    const QString preparing
        = u"Preparing trip summaries. Showing calculated trips from loaded history."_s;
    // Without a section the flag chooses between the two texts about calculated trips. A pending
    // section means preparing even if the flag is false. A ready section overrides a true flag: it
    // gives the text about too many trips if truncated, and no notice otherwise.
    EXPECT_EQ(HistoryTripsStopsContent::notice(std::nullopt, false), calculated);
    EXPECT_EQ(HistoryTripsStopsContent::notice(std::nullopt, true), preparing);
    EXPECT_EQ(HistoryTripsStopsContent::notice(section({{u"state"_s, u"pending"_s}}), false),
              preparing);
    EXPECT_EQ(HistoryTripsStopsContent::notice(section(truncated), true),
              u"This period has too many trips. Choose a shorter range for a complete report."_s);
    EXPECT_FALSE(HistoryTripsStopsContent::notice(section(ready({})), true));

    const AssetHistory one = drive(250);
    const qsizetype local = qsizetype(one.summaryTrips().size());
    EXPECT_EQ(HistoryTripsStopsContent::summaryLine(std::nullopt, std::nullopt),
              u"Location history"_s);
    // With a history but no section the trips are counted locally, and a count of 1 takes the
    // singular.
    EXPECT_EQ(HistoryTripsStopsContent::summaryLine(one, std::nullopt),
              u"%1 %2 · 250 locations"_s.arg(local).arg(local == 1 ? u"trip"_s : u"trips"_s));
    QJsonObject counted = ready({item(localTime(8, 0), localTime(9, 0))});
    // total_items wins over the length of the list, so one listed item still reads as 12 trips.
    // Without that field the items are counted, which gives 1 trip.
    counted.insert(u"total_items"_s, 12);
    EXPECT_EQ(HistoryTripsStopsContent::summaryLine(one, section(counted)),
              u"12 trips · 250 locations"_s);
    EXPECT_EQ(HistoryTripsStopsContent::summaryLine(
                  one, section(ready({item(localTime(8, 0), localTime(9, 0))}))),
              u"1 trip · 250 locations"_s);
}

} // namespace
