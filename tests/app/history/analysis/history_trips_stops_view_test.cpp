// The trips and stops view of a desktop history tab against the demo
// platform: calculated trips while the summaries are prepared, the server's
// once ready, selecting a row, and the addresses of opened cards.
#include "app/history/asset_history_screen.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/native_history_workspace.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tools/demo_platform/routes/history_routes.h"

#include "tests/support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kLoadLimit = 15s;

DemoHistory &demoHistory()
{
    return DemoPlatformFixture::instance().state().feature<DemoHistory>();
}

// True only when a load has ended with a history. A missing controller or a load that ended
// without one counts as not loaded, so the wait in openHistory goes on.
bool loaded(const HistoryScreenController *state)
{
    return state && !state->loading() && state->history();
}

} // namespace

class HistoryTripsStopsViewTest : public LiveMapTabTest
{
protected:
    void TearDown() override
    {
        // The view goes first, so it cannot send further requests while the demo's counters are
        // being reset.
        delete host.data();
        // The demo's history state is shared between tests, and a value left here would make the
        // next one start with pending summaries.
        demoHistory().pendingTrips = 0;
        demoHistory().tripsRequests = 0;
        LiveMapTabTest::TearDown();
    }

    // Opens yesterday's history in a fresh host, replacing any earlier one, and returns null if it
    // has not loaded within the limit. The size matters because the trips and stops appear as
    // cards or as a table depending on the width available.
    AssetHistoryScreen *openHistory(QSize size = QSize(1280, 800))
    {
        const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
        delete host.data();
        host = new QWidget;
        host->resize(size);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                              QDate::currentDate().addDays(-1), {});
        auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
            historyTabBuilder([this] { return context(); })(host, request));
        column->addWidget(workspace);
        host->show();
        const bool ready = awaitCondition(
            [&] { return workspace->screen() && loaded(workspace->screen()->controller()); },
            kLoadLimit);
        return ready ? workspace->screen() : nullptr;
    }

    static HistoryTripsStopsContent *content(AssetHistoryScreen *screen)
    {
        return screen->findChild<HistoryTripsStopsContent *>(u"history-trips-stops"_s);
    }

    // Empty both when there is no notice and when it is hidden. isHidden looks at the label's own
    // flag, so the answer does not depend on whether its parents are on screen.
    static QString notice(AssetHistoryScreen *screen)
    {
        auto *label = screen->findChild<QLabel *>(u"history-trips-stops-notice"_s);
        return label && !label->isHidden() ? label->text() : QString();
    }

    QPointer<QWidget> host;
};

TEST_F(HistoryTripsStopsViewTest, calculatedTripsGiveWayToTheServersOnceReady)
{
    // Set before the history opens, so that the screen finds the summaries still being prepared.
    demoHistory().pendingTrips = 1;
    AssetHistoryScreen *screen = openHistory();
    ASSERT_TRUE(screen);
    HistoryScreenController *state = screen->controller();
    screen->choosePanel(HistoryPanelType::tripsAndStops);
    ASSERT_TRUE(awaitCondition([&] { return state->pendingAnalysis(); }, kLoadLimit));
    HistoryTripsStopsContent *view = content(screen);
    ASSERT_TRUE(view);
    // The report is made off the UI thread, and shows once it is.
    ASSERT_TRUE(awaitCondition([&] { return view->report() != nullptr; }));
    EXPECT_EQ(notice(screen),
              u"Preparing trip summaries. Showing calculated trips from loaded history."_s);
    EXPECT_FALSE(view->report()->rows().isEmpty()) << "the history's own trips meanwhile";
    // Kept so that the later comparison can show that the report was replaced and not just its
    // notice removed.
    const auto calculated = view->report();

    // Nothing here asks again: the controller has to fetch the finished summaries by itself.
    ASSERT_TRUE(awaitCondition([&] { return !state->pendingAnalysis(); }, 10s));
    // A second wait, because the notice can outlast the pending state while the new report is
    // being made.
    ASSERT_TRUE(awaitCondition([&] { return notice(screen).isEmpty(); }, 5s));
    EXPECT_NE(view->report(), calculated);
    // The rows hold stops as well as trips, so the trips are counted by kind.
    const qsizetype trips = std::ranges::count_if(view->report()->rows(), [](const auto &row) {
        return row.kind == HistoryTripsStopsKind::trip;
    });
    EXPECT_EQ(trips, 5) << "the demo's five summaries of one day";
    auto *summary = screen->findChild<QLabel *>(u"history-records-summary"_s);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->text().startsWith(u"5 trips · "_s)) << qPrintable(summary->text());

    // Selecting a trip row selects its trip on the map.
    const QList<QToolButton *> toggles
        = view->findChildren<QToolButton *>(u"history-trips-stops-expand"_s);
    QPushButton *show = nullptr;
    // Opens cards one at a time until one offers a visible Show button. In the table layout there
    // may be no toggles at all, and show then stays null.
    for (QToolButton *toggle : toggles) {
        toggle->click();
        show = view->findChild<QPushButton *>(u"history-trips-stops-show"_s);
        if (show && show->isVisible())
            break;
    }
    if (!show || !show->isVisible()) {
        // The table: a click on the first row.
        for (QWidget *row : view->findChildren<QWidget *>()) {
            // The row is found by its object name, so the click does not depend on where the table
            // places it.
            if (row->objectName() == u"history-trips-stops-row-0"_s) {
                QTest::mouseClick(row, Qt::LeftButton);
                break;
            }
        }
    } else {
        show->click();
    }
    // Both layouts must end the same way, with a trip selected on the map.
    EXPECT_TRUE(screen->selection()->selectedTrip().has_value());
    saveScreenshot(host, u"history-trips-stops-view"_s);
}

TEST_F(HistoryTripsStopsViewTest, anOpenedCardNamesItsPlacesAndCreditsTheMapService)
{
    AssetHistoryScreen *screen = openHistory();
    ASSERT_TRUE(screen);
    screen->choosePanel(HistoryPanelType::tripsAndStops);
    HistoryTripsStopsContent *view = content(screen);
    ASSERT_TRUE(view);
    auto *credit = view->findChild<QLabel *>();
    for (QLabel *label : view->findChildren<QLabel *>()) {
        // The credit label is recognised by its text.
        if (label->text() == u"Search results © Mapbox"_s)
            credit = label;
    }
    ASSERT_TRUE(credit);
    // Opening the view alone must not look up any address; that waits for a card to be opened.
    EXPECT_TRUE(credit->isHidden()) << "nothing looked up yet";
    // The column is narrow: cards, which ask once opened.
    ASSERT_TRUE(awaitCondition(
        [&] { return view->findChild<QToolButton *>(u"history-trips-stops-expand"_s); }, 5s));
    view->findChild<QToolButton *>(u"history-trips-stops-expand"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return !view->locations().resolved().isEmpty(); }, kLoadLimit))
        << "the first trip's places";
    // The credit appears together with the first resolved places.
    EXPECT_FALSE(credit->isHidden());

    // Another view forgets them; back on the view they are asked for again.
    screen->choosePanel(HistoryPanelType::assetDetails);
    // No wait here: changing the panel must drop the addresses at once.
    EXPECT_TRUE(view->locations().resolved().isEmpty());
    EXPECT_FALSE(view->locations().active());
    screen->choosePanel(HistoryPanelType::tripsAndStops);
    EXPECT_TRUE(view->locations().active());
    auto *toggle = view->findChild<QToolButton *>(u"history-trips-stops-expand"_s);
    ASSERT_TRUE(toggle);
    // The card may still be open from before, and a click would then close it, so it is clicked
    // only when unchecked.
    if (!toggle->isChecked())
        toggle->click();
    ASSERT_TRUE(awaitCondition([&] { return !view->locations().resolved().isEmpty(); }, kLoadLimit))
        << "the opened card asks again";
    saveScreenshot(host, u"history-trips-stops-addresses"_s);

    // A hidden tab forgets them too.
    host->hide();
    // Hiding the host reaches the view through events, so this is awaited, unlike the panel change
    // above.
    EXPECT_TRUE(awaitCondition([&] { return view->locations().resolved().isEmpty(); }));
    // With the host hidden, isVisible would be false in any case. isVisibleTo asks whether the
    // label would show if the view did, which tests the label itself.
    EXPECT_FALSE(credit->isVisibleTo(view));
}
