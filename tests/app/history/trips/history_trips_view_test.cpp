// The trips, driver behaviour and speeding views of a desktop history tab
// against the demo platform: the calculated preview while the summaries
// are prepared, the server's trips with their sign-ins once ready, a
// pre-start's answers, addresses looked up for rows in view only, a refused
// look-up, and the reports' links to the map.
#include "app/history/asset_history_screen.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/native_history_workspace.h"
#include "app/history/trips/history_trip_address.h"
#include "app/history/trips/history_trips_view.h"
#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart/home/native_prestart_workspace.h"
#include "app/prestart/home/prestart_tab_builder.h"
#include "app/workspace/native_tab_scopes.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/history_routes.h"
#include "tools/demo_platform/routes/map_routes.h"

#include "tests/support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kLoadLimit = 15s;

// Returns the demo platform's own history state by reference, so what a test sets here stays set
// until TearDown puts it back.
DemoHistory &demoHistory()
{
    return DemoPlatformFixture::instance().state().feature<DemoHistory>();
}

// Accepts a null controller, so it can be polled while the screen is still being built. A load
// that ends without a history never satisfies it, so waiting on it then runs to its limit.
bool loaded(const HistoryScreenController *state)
{
    return state && !state->loading() && state->history();
}

// Gives an empty string when the tile has no lines label, so a missing label shows up as a failed
// text check and not as a null dereference.
QString linesOf(const QWidget *tile)
{
    const auto *lines = tile->findChild<QLabel *>(u"history-trip-tile-lines"_s);
    return lines ? lines->text() : QString();
}

} // namespace

class HistoryTripsViewTest : public LiveMapTabTest
{
protected:
    void TearDown() override
    {
        // The widgets go first, while the platform they talk to is still up and before its state
        // is reset. Deleting is harmless when no host was made, since the pointer is then null.
        delete host.data();
        demoHistory().pendingTrips = 0;
        demoHistory().tripsRequests = 0;
        demoHistory().deniedAssets.clear();
        DemoPlatformFixture::instance().state().feature<DemoMapPage>().refusal = 0;
        LiveMapTabTest::TearDown();
    }

    // Opens yesterday's history of the manager client's first asset in a new host and waits until
    // its records are loaded. It returns null when that takes longer than kLoadLimit, so callers
    // assert the result before using it. The summaries may still be on their way at that point;
    // tests that need them wait for the controller's analysis themselves.
    AssetHistoryScreen *openHistory(HistoryPanelType view, QSize size = QSize(1280, 800),
                                    bool dark = false)
    {
        const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
        // A second call within one test replaces the earlier host, so screens and views from the
        // first call must not be used afterwards.
        delete host.data();
        host = new QWidget;
        host->resize(size);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        NativeHistoryTabOptions options;
        options.initialPanel = view;
        options.darkMap = dark;
        const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                              QDate::currentDate().addDays(-1), options);
        auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
            historyTabBuilder([this] { return context(); })(host, request));
        column->addWidget(workspace);
        host->show();
        // The screen is checked before its controller is read, because the workspace can exist for
        // a while without a screen.
        const bool ready = awaitCondition(
            [&] { return workspace->screen() && loaded(workspace->screen()->controller()); },
            kLoadLimit);
        return ready ? workspace->screen() : nullptr;
    }

    static HistoryTripsView *trips(AssetHistoryScreen *screen)
    {
        return screen->findChild<HistoryTripsView *>(u"history-trips"_s);
    }

    // Passes a null root through as null, so a polled condition can search inside a view that has
    // not been built yet. The screen given to trips() must exist, however.
    static QWidget *child(QWidget *root, const QString &name)
    {
        return root ? root->findChild<QWidget *>(name) : nullptr;
    }

    static QString text(QWidget *root, const QString &name)
    {
        auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
        return label ? label->text() : QString();
    }

    // Becomes null when the widget is destroyed by anyone, which is what lets TearDown and
    // openHistory delete it without asking whether it still exists.
    QPointer<QWidget> host;
};

TEST_F(HistoryTripsViewTest, thePreviewGivesWayToTheServersTripsAndTheirSignIns)
{
    // Set before the tab opens, because the tab can ask for its summaries as soon as it loads and
    // the preview would then be missed.
    demoHistory().pendingTrips = 1;
    AssetHistoryScreen *screen = openHistory(HistoryPanelType::trips);
    ASSERT_TRUE(screen);
    HistoryScreenController *state = screen->controller();
    // The analysis must be seen pending first; otherwise the later wait for it to finish could
    // pass before the summaries had even been asked for.
    ASSERT_TRUE(
        awaitCondition([&] { return trips(screen) && state->pendingAnalysis(); }, kLoadLimit));
    HistoryTripsView *view = trips(screen);
    ASSERT_TRUE(awaitCondition([&] { return child(view, u"history-trips-progress"_s); }, 5s));
    EXPECT_TRUE(awaitCondition(
        [&] {
            return text(view, u"history-trips-hint"_s) == u"The trip summary is being prepared."_s;
        },
        5s))
        << "the section's own message";
    EXPECT_TRUE(child(view, u"history-trip-1"_s)) << "the calculated preview";
    saveScreenshot(host, u"history-trips-pending"_s);

    // The controller settles before the view has necessarily been rebuilt, so the wait also covers
    // the progress widget's removal. Checking the controller alone could let the next lines read
    // the old preview.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return !state->pendingAnalysis() && !state->analysisLoading()
                && !child(view, u"history-trips-progress"_s);
        },
        15s));
    // The count is matched together with its separator; what follows in the heading is left open.
    EXPECT_TRUE(text(view, u"history-trips-heading"_s).startsWith(u"5 trips · "_s));
    // Calculated trips are named history-trip-N and the server's history-server-trip-…, so the
    // absence of the first name shows that the preview was replaced and not merely added to.
    EXPECT_FALSE(child(view, u"history-trip-1"_s));
    // The morning's pre-start: the history's event and the summaries'
    // snapshots are one sign-in, before its trips.
    QWidget *signIn = child(view, u"history-operator-prestart:15"_s);
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(linesOf(signIn).contains(u"Failed"_s));
    EXPECT_TRUE(linesOf(signIn).contains(u"Applies to trips 1, 2, 3"_s))
        << qPrintable(linesOf(signIn));
    QWidget *first = nullptr;
    // The server's trips carry an id after the prefix, so the tile is found by prefix. Children
    // come in tree order and the first match is kept, which makes it the earliest tile in the
    // list.
    for (QWidget *tile : view->findChildren<QWidget *>()) {
        if (tile->objectName().startsWith(u"history-server-trip-"_s) && !first)
            first = tile;
    }
    ASSERT_TRUE(first);
    const QString lines = linesOf(first);
    EXPECT_TRUE(lines.contains(u"Operator: Jo & Sam (Pre-start)"_s)) << qPrintable(lines);
    EXPECT_TRUE(lines.contains(u"First trip in this range for this sign-in"_s));
    EXPECT_TRUE(lines.contains(u"Logbook: business"_s));

    // Selecting a trip selects it on the map; its answers have no tab here.
    QTest::mouseClick(first, Qt::LeftButton);
    // Read straight after the click with no wait, so the selection has to be made within the
    // click's own handling.
    EXPECT_TRUE(screen->selection()->selectedTrip().has_value());
    // The 15 is the same pre-start number as in the sign-in tile's name above, which ties the
    // button to that sign-in.
    auto *answers = view->findChild<QPushButton *>(u"history-prestart-answers-15"_s);
    ASSERT_TRUE(answers);
    answers->click();
    auto *message = screen->findChild<QLabel *>(u"history-message"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u"Pre-start answers are unavailable in this workspace."_s);
    saveScreenshot(host, u"history-trips-ready"_s);
}

TEST_F(HistoryTripsViewTest, withoutAPrestartTabTheAnswersOpenInAPageWhoseBackClosesIt)
{
    // A history over a map that cannot open tabs: the window's navigator
    // only, and the boot's pre-start page builder.
    const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    auto *navigator = new Navigator;
    // The navigator itself serves as the host here, so TearDown deletes it in the same way as the
    // plain widget of the other tests.
    host = navigator;
    navigator->resize(1280, 800);
    // The context is copied and then given a page builder. The builder lambda below holds its own
    // copy, so it does not depend on this local variable.
    LiveMapTabContext made = context();
    made.prestartPage = prestartPageBuilder(context());
    NativeHistoryTabOptions options;
    options.initialPanel = HistoryPanelType::trips;
    const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                          QDate::currentDate().addDays(-1), options);
    // Built without a parent, because the root route takes the workspace in the next statement.
    auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
        historyTabBuilder([made] { return made; })(nullptr, request));
    // The push is not awaited: the root route stays up for the whole test, so the test carries on
    // beside it.
    [[maybe_unused]] QCoro::Task<QVariant> root = navigator->push(new Route(u"/"_s, workspace));
    navigator->show();
    ASSERT_TRUE(awaitCondition(
        [&] {
            const AssetHistoryScreen *screen = workspace->screen();
            // The analysis is required as well as not pending, since nothing is pending before the
            // first request either. The button is checked last, once the trips view has caught up.
            return screen && screen->controller()->analysis()
                && !screen->controller()->pendingAnalysis()
                && child(trips(workspace->screen()), u"history-prestart-answers-15"_s);
        },
        kLoadLimit));
    auto *answers
        = trips(workspace->screen())->findChild<QPushButton *>(u"history-prestart-answers-15"_s);
    answers->click();
    // Declared outside the condition so that the page found by the last poll can still be used
    // after the wait.
    NativePrestartWorkspace *page = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            page = navigator->findChild<NativePrestartWorkspace *>();
            // Either outcome ends the wait, a message or the answers. A failed load is then
            // reported by the next assertion with its text, instead of running into the time
            // limit.
            return page && !page->loading() && (page->message() || page->answers());
        },
        kLoadLimit));
    ASSERT_FALSE(page->message()) << page->message().value_or(QString()).toStdString();
    EXPECT_EQ(navigator->currentRoute()->name(), u"/prestart/answers"_s);
    auto *back = page->answers()->findChild<NativeWorkspaceBackButton *>();
    // The page can be in the tree before it is on screen, so the button is clicked after it has
    // become visible.
    ASSERT_TRUE(awaitCondition([&] { return back->isVisible(); }));
    saveScreenshot(navigator, u"history-prestart-answers-page"_s);
    back->click();
    // One route left means that the answers page was popped and the root with the history remains.
    EXPECT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }));
    EXPECT_TRUE(workspace->isVisible());
}

TEST_F(HistoryTripsViewTest, anOpenedTimelineLooksUpItsPlacesAlone)
{
    AssetHistoryScreen *screen = openHistory(HistoryPanelType::trips);
    ASSERT_TRUE(screen);
    const HistoryScreenController *state = screen->controller();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Laid out, so that a click lands on it.
            QWidget *toggle = child(trips(screen), u"history-trip-stops-toggle-2"_s);
            // A finished analysis is required too, because the server's answer replaces the
            // preview's rows and would take an opened timeline with it.
            return state->analysis() && !state->analysisLoading() && !state->pendingAnalysis()
                && toggle && toggle->isVisible() && toggle->width() > 0;
        },
        kLoadLimit));
    HistoryTripsView *view = trips(screen);
    ASSERT_TRUE(view->repository());
    // The morning's movement trip: its places are coordinates alone.
    auto *start = view->findChild<HistoryTripAddressRow *>(u"history-trip-2-start"_s);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->addressText(), u"Loading address…"_s);
    // Visibility is asked relative to the view, which tells whether the label itself is hidden
    // whatever the state of the window. The attribution is not due while no address is shown.
    EXPECT_FALSE(view->findChild<QLabel *>(u"history-trips-attribution"_s)->isVisibleTo(view));
    // The list may be built again meanwhile (the replay moves the
    // selection): its rows are found by name. A timeline opened only because
    // the replay's record lies in its trip closes once the replay moves on,
    // so the test opens it itself whenever it is closed.
    const auto row
        = [&](const QString &name) { return view->findChild<HistoryTripAddressRow *>(name); };
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Each poll does one step of the work: it opens the timeline if closed, scrolls the
            // row into view, then checks the text. The steps are repeated until an answer arrives,
            // so a rebuild in between only costs another round.
            HistoryTripAddressRow *shown = row(u"history-trip-2-start"_s);
            QWidget *toggle = child(view, u"history-trip-stops-toggle-2"_s);
            // The click toggles, so it is sent only while the row is hidden; clicking on every
            // poll would close the timeline again on every second one.
            if (shown && !shown->isVisible() && toggle && toggle->width() > 0)
                QTest::mouseClick(toggle, Qt::LeftButton);
            // Scrolling is needed because addresses are looked up for rows in view; a row below
            // the fold would keep its loading text.
            if (shown && shown->isVisible())
                view->findChild<QScrollArea *>(u"history-trips-list"_s)->ensureWidgetVisible(shown);
            return shown && shown->addressText() != u"Loading address…"_s;
        },
        kLoadLimit));
    // Leaving the loading text is not enough, as a refused look-up changes it as well.
    EXPECT_NE(row(u"history-trip-2-start"_s)->addressText(), u"Address unavailable"_s);
    EXPECT_TRUE(view->addressesShown());
    // The card's second place follows on the wall clock, with nothing moved.
    HistoryTripAddressRow *finish = row(u"history-trip-2-finish"_s);
    ASSERT_TRUE(finish);
    EXPECT_TRUE(awaitCondition(
        [&] {
            // The row is found again at each poll and stored, so the check after the wait uses the
            // current row and not one deleted by a rebuild.
            finish = row(u"history-trip-2-finish"_s);
            return finish && finish->addressText() != u"Loading address…"_s;
        },
        kLoadLimit));
    EXPECT_NE(finish->addressText(), u"Address unavailable"_s);
    EXPECT_EQ(row(u"history-trip-3-start"_s)->addressText(), u"Loading address…"_s)
        << "a closed timeline asks nothing";
    saveScreenshot(host, u"history-trips-timeline"_s);
}

TEST_F(HistoryTripsViewTest, driverEventsSelectTheirRecords)
{
    AssetHistoryScreen *screen = openHistory(HistoryPanelType::driverBehaviour);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition(
        [&] { return screen->findChild<QWidget *>(u"history-report-event"_s); }, kLoadLimit));
    const QList<QWidget *> events = screen->findChildren<QWidget *>(u"history-report-event"_s);
    // The exact count matters, because the click below picks its event by position.
    ASSERT_EQ(events.size(), 4);
    // A linked event has a record to select; without one the click further down would have nothing
    // to show on the map.
    for (QWidget *event : events)
        EXPECT_TRUE(event->property("linked").toBool());
    // The third of the four rows. Its record is recognised below by its event reason, so a change
    // in the demo's events or their order shows up there.
    QTest::mouseClick(events[2], Qt::LeftButton);
    const AssetHistoryRecord *selected = screen->selection()->selectedRecord();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->property(u"event_reason").toString(), u"20"_s) << "the harsh braking";
    saveScreenshot(host, u"history-driver-behaviour"_s);
}

TEST_F(HistoryTripsViewTest, speedingOnlyFollowsTheReport)
{
    AssetHistoryScreen *screen = openHistory(HistoryPanelType::speeding);
    ASSERT_TRUE(screen);
    QPushButton *toggle = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            toggle = screen->findChild<QPushButton *>(u"history-speeding-only-toggle"_s);
            // The button and the map's speeding overlay are awaited together, so the toggle is not
            // clicked before there is something to filter.
            return toggle && screen->selection()->speedingOverlay();
        },
        kLoadLimit));
    EXPECT_EQ(toggle->text(), u"Show only speeding"_s);
    toggle->click();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The button is looked up afresh, since a rebuilt report may have replaced the one
            // that was clicked. Its label names the next action, so "Show everything" means that
            // the filter is on.
            toggle = screen->findChild<QPushButton *>(u"history-speeding-only-toggle"_s);
            return toggle && toggle->text() == u"Show everything"_s;
        },
        5s));
    saveScreenshot(host, u"history-speeding-report"_s);
    // Leaving for the trips view has to drop the filter. Coming straight back must therefore offer
    // "Show only speeding" again, not the label left by the click.
    screen->choosePanel(HistoryPanelType::trips);
    screen->choosePanel(HistoryPanelType::speeding);
    ASSERT_TRUE(awaitCondition(
        [&] {
            toggle = screen->findChild<QPushButton *>(u"history-speeding-only-toggle"_s);
            return toggle && toggle->text() == u"Show only speeding"_s;
        },
        kLoadLimit))
        << "another view shows everything again";
}

TEST_F(HistoryTripsViewTest, anAssetTheAccountMayNotSeeIsRefused)
{
    // The denial is in place before the tab opens and names the same asset as the request below,
    // so the very first load is refused.
    demoHistory().deniedAssets.insert(fleet().assetsOf({DemoFleet::kManagerClientId}).first());
    const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    // The tab is built by hand because openHistory waits for a loaded history; a refused load has
    // none, so it would use up its limit and return null.
    delete host.data();
    host = new QWidget;
    host->resize(1280, 800);
    auto *column = new QVBoxLayout(host);
    NativeHistoryTabOptions options;
    options.initialPanel = HistoryPanelType::trips;
    const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                          QDate::currentDate().addDays(-1), options);
    auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
        historyTabBuilder([this] { return context(); })(host, request));
    column->addWidget(workspace);
    host->show();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Waits for the error itself, which also makes the dereference below valid.
            return workspace->screen() && workspace->screen()->controller()
                && workspace->screen()->controller()->loadError();
        },
        kLoadLimit));
    EXPECT_EQ(*workspace->screen()->controller()->loadError(),
              u"This map request was not permitted. Refresh and try again."_s);
}

TEST_F(HistoryTripsViewTest, screenshotsLightAndDark)
{
    // Without wanted screenshots there is little here to check, so the test is skipped instead of
    // spending its fixed pauses.
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    for (const bool dark : {false, true}) {
        const QString theme = dark ? u"-dark"_s : u"-light"_s;
        // The theme is set before the screen is built, so the widgets start out in it. The map
        // takes its own dark flag through openHistory.
        platformTheme().setValue(dark ? CVTheme::dark : CVTheme::light);
        AssetHistoryScreen *screen = openHistory(HistoryPanelType::trips, QSize(1400, 900), dark);
        ASSERT_TRUE(screen);
        const HistoryScreenController *state = screen->controller();
        ASSERT_TRUE(awaitCondition(
            [&] {
                // The toggle must have a width before it is clicked, for the click is sent to its
                // centre.
                QWidget *toggle = child(trips(screen), u"history-trip-stops-toggle-1"_s);
                return state->analysis() && !state->analysisLoading() && toggle
                    && toggle->width() > 0;
            },
            kLoadLimit));
        HistoryTripsView *view = trips(screen);
        auto *start = view->findChild<HistoryTripAddressRow *>(u"history-trip-1-start"_s);
        // The replay may already have opened this timeline, in which case a click would close it.
        if (start && !start->isVisible())
            QTest::mouseClick(child(view, u"history-trip-stops-toggle-1"_s), Qt::LeftButton);
        // A fixed pause and not a condition, as the picture needs a settled layout and there is no
        // single value to wait for.
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(host, u"history-trips"_s + theme);
        // Brings the finish into view so that its address is asked for; the longer pause that
        // follows leaves time for the answer to appear in the picture.
        if (auto *shown = view->findChild<HistoryTripAddressRow *>(u"history-trip-1-finish"_s))
            view->findChild<QScrollArea *>(u"history-trips-list"_s)->ensureWidgetVisible(shown);
        awaitTask(QCoro::sleepFor(1500ms));
        saveScreenshot(host, u"history-trips-timeline"_s + theme);
        // Looked up after the pause, because a rebuild during it could have replaced the button.
        auto *answers = view->findChild<QPushButton *>(u"history-prestart-answers-15"_s);
        ASSERT_TRUE(answers);
        view->findChild<QScrollArea *>(u"history-trips-list"_s)->ensureWidgetVisible(answers);
        answers->click();
        awaitTask(QCoro::sleepFor(200ms));
        saveScreenshot(host, u"history-prestart-answers"_s + theme);
        for (const HistoryPanelType report :
             {HistoryPanelType::speeding, HistoryPanelType::driverBehaviour}) {
            screen->choosePanel(report);
            ASSERT_TRUE(awaitCondition(
                [&] {
                    // The report's event rows are awaited along with the analysis, so the picture
                    // is not taken of an empty report.
                    return !state->analysisLoading()
                        && screen->findChild<QWidget *>(u"history-report-event"_s);
                },
                kLoadLimit));
            // Opens the trips of the speeding report for the picture. Where a report has no such
            // toggles the loop does nothing.
            for (auto *toggle :
                 screen->findChildren<QToolButton *>(u"history-speeding-trip-toggle"_s))
                toggle->click();
            awaitTask(QCoro::sleepFor(300ms));
            saveScreenshot(host, u"history-report-"_s + historyPanelTypeName(report) + theme);
        }
    }
    // Drops the theme chosen in the loop, so the dark one does not carry over to whatever runs
    // next.
    platformTheme().setValue(std::nullopt);
}
