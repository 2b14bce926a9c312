/*
 * Runs the maintenance workspace against the demo platform and checks what its lists, tables,
 * details and dialogs show. A test builds a workspace with show(), waits until settled() holds,
 * acts through clicks, keys or the controller, and waits again for the outcome. The fixture's
 * knobs() steer the platform's replies, such as failures, delays and page size, and its screens
 * replace dialogs with short coroutines that answer for the user. Screens must be set before
 * show(), which copies them into the workspace, so a later change does not reach it.
 */
#include "app/desktop/app_lifecycle.h"
#include "app/maintenance/data/maintenance_preferences.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/maintenance_client_picker.h"
#include "app/maintenance/maintenance_navigation.h"
#include "app/maintenance/maintenance_record_list.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_status_tiles.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/rules/maintenance_rules_canvas.h"
#include "app/maintenance/service/maintenance_service_table.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 8s;

// One report of the onDestinationChanged callback: what a tab has to remember to open the
// workspace in the same place again, as the restart test does with the last one.
struct Destination
{
    MaintenanceSection section;
    std::optional<QString> recordId;
    std::optional<QString> clientId;
};

// Delivers a press and a release straight to the widget, in its own coordinates; for a scrolling
// view that means the viewport. sendEvent runs the handlers before it returns, so a test can check
// the effect on the next line. It also goes past the window system, so the click does not itself
// activate the window, which the focus guard test depends on.
void click(QWidget *widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class MaintenanceWorkspaceTest : public MaintenanceDemoTest
{
protected:
    // A workspace in a navigator of its own, as a tab would hold it.
    struct Shown
    {
        std::unique_ptr<Navigator> navigator;
        MaintenanceWorkspace *workspace = nullptr;
        QList<Destination> destinations;
        int expiries = 0;
    };

    // Each call makes a separate workspace with its own navigator and callbacks, but the
    // workspaces of one test share the session, the platform and the support folder. That is how
    // two of them can stand for two tabs.
    std::unique_ptr<Shown> show(MaintenanceSection section = MaintenanceSection::orders,
                                std::optional<QString> recordId = {},
                                std::optional<QString> clientId = {}, QSize size = {1440, 900},
                                CVTheme theme = CVTheme::light)
    {
        auto shown = std::make_unique<Shown>();
        // The callbacks get the address of the Shown on the heap, which stays the same when the
        // unique_ptr is returned. Capturing the local variable by reference would leave them with
        // a dangling reference once show() returns.
        Shown *raw = shown.get();
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = section;
        inputs.initialRecordId = recordId;
        inputs.initialClientId = clientId;
        inputs.platformOrigin = demo().origin();
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        inputs.onSessionExpired = [raw] { ++raw->expiries; };
        inputs.screens = screens;
        inputs.onDestinationChanged = [raw](MaintenanceSection to, std::optional<QString> record,
                                            std::optional<QString> client) {
            raw->destinations.append({to, record, client});
        };
        shown->navigator = std::make_unique<Navigator>();
        CVThemeScope::attach(shown->navigator.get(), CVThemeScopeData {.theme = theme});
        shown->workspace = new MaintenanceWorkspace(std::move(inputs));
        // The fixture holds the task of the push, not the Shown, so the task outlives a workspace
        // that a test closes early, with reset() or at the end of a block.
        pushed.push_back(
            shown->navigator->push(new Route(QStringLiteral("/maintenance"), shown->workspace)));
        // Sized before it is shown, because the width picks the layout: a sidebar at 1440, a rail
        // at 800.
        shown->navigator->resize(size);
        shown->navigator->show();
        return shown;
    }

    // True once a bootstrap and a page are there and nothing is loading. It does not say which
    // page: right after an action it can still hold for the old state, so a wait for a change
    // often adds a condition on the result, such as the section or the search text. Nor does it
    // ask for an open record, hence the extra check of record() where the details matter.
    static bool settled(const Shown &shown)
    {
        const MaintenanceWorkspaceController *state = shown.workspace->controller();
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap();
    }

    // Where the workspaces of one test keep their preferences. The folder is deleted with the
    // fixture, so no remembered client carries over to the next test.
    QTemporaryDir support;
    MaintenanceScreens screens;
    std::vector<QCoro::Task<QVariant>> pushed;
};

} // namespace

// The click that brings the window back to the front (from another
// program, or another window of ours) only focuses it. The window stays
// visible meanwhile, which still counts as resumed.
TEST_F(MaintenanceWorkspaceTest, theClickThatBringsAVisibleInactiveWindowBackOnlyFocusesIt)
{
    auto shown = show();
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    QWindow *window = shown->navigator->windowHandle();
    ASSERT_TRUE(awaitCondition([&] { return window->isActive(); }, kLimit));
    EXPECT_FALSE(state->absorbing());
    MaintenanceRecordList *list = shown->workspace->recordList();
    // A record that is not selected yet. Without the check below, a swallowed click and one that
    // worked would look the same.
    const QString other = state->page()->items.at(2).id;
    ASSERT_NE(state->selectedId(), other);

    QWidget elsewhere;
    elsewhere.resize(200, 200);
    elsewhere.show();
    ASSERT_TRUE(awaitCondition([&] { return !window->isActive(); }, kLimit));
    EXPECT_TRUE(shown->navigator->isVisible());
    EXPECT_TRUE(AppLifecycle::instance().resumed());
    EXPECT_TRUE(state->absorbing());
    // The guard takes this whole click. Its release ends the guard even though the window is still
    // inactive, as click() does not activate it, so the same click sent again selects the record.
    click(list->viewport(), list->recordRect(other).center());
    EXPECT_NE(state->selectedId(), other) << "the focus click acted on the list";
    EXPECT_FALSE(state->absorbing()) << "the click's release ends the guard";
    click(list->viewport(), list->recordRect(other).center());
    EXPECT_EQ(state->selectedId(), other);

    // Focused again without a click, the guard lifts on its own.
    for (const bool active : {true, false, true}) {
        (active ? static_cast<QWidget *>(shown->navigator.get()) : &elsewhere)->activateWindow();
        // The activation comes back, goes away and comes back again without a mouse event. The
        // guard must be on in the inactive step and is left to end by itself after the last one.
        ASSERT_TRUE(awaitCondition([&] { return window->isActive() == active; }, kLimit));
        if (!active) {
            EXPECT_TRUE(state->absorbing());
        }
    }
    EXPECT_TRUE(awaitCondition([&] { return !state->absorbing(); }, kLimit));
    // The fourth record, because the third is already selected by the click above.
    click(list->viewport(), list->recordRect(state->page()->items.at(3).id).center());
    EXPECT_EQ(state->selectedId(), state->page()->items.at(3).id);
}

TEST_F(MaintenanceWorkspaceTest, sectionsKeepTheirStateAndTheTabFollows)
{
    auto shown = show();
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    EXPECT_EQ(state->selectedId(), QStringLiteral("1000"));
    EXPECT_EQ(shown->workspace->sideNavigation()->form(), MaintenanceNavigationForm::sidebar);
    QLineEdit *search = shown->workspace->searchField();
    search->setFocus();
    const qsizetype listsBefore = knobs().requestsOf(QStringLiteral("list")).size();
    for (const QString &typed :
         {QStringLiteral("b"), QStringLiteral("br"), QStringLiteral("bra")}) {
        search->setText(typed);
        // QLineEdit sends textEdited when the user types but not for setText, so the test sends it
        // after each step.
        Q_EMIT search->textEdited(typed);
    }
    // settled() can still hold for the old list right after typing, so the wait also asks for the
    // new search text. The three edits in a row must end in one request, for the last text.
    ASSERT_TRUE(
        awaitCondition([&] { return settled(*shown) && state->search() == u"bra"; }, kLimit));
    EXPECT_EQ(knobs().requestsOf(QStringLiteral("list")).size(), listsBefore + 1)
        << "one load per search";
    const QString chosen = state->page()->items.at(1).id;
    state->openRecord(chosen);
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));

    MaintenanceNavigation *navigation = shown->workspace->sideNavigation();
    click(navigation, navigation->destinationRect(MaintenanceSection::parts).center());
    ASSERT_TRUE(awaitCondition(
        [&] { return settled(*shown) && state->section() == MaintenanceSection::parts; }, kLimit));
    // The search text belongs to its section: empty in parts, and "bra" again after the return to
    // orders, together with the record selected there.
    EXPECT_TRUE(search->text().isEmpty());
    click(navigation, navigation->destinationRect(MaintenanceSection::orders).center());
    ASSERT_TRUE(awaitCondition(
        [&] { return settled(*shown) && state->section() == MaintenanceSection::orders; }, kLimit));
    EXPECT_EQ(search->text(), QStringLiteral("bra"));
    EXPECT_EQ(state->selectedId(), chosen);
    const Destination last = shown->destinations.last();
    EXPECT_EQ(last.section, MaintenanceSection::orders);
    EXPECT_EQ(last.recordId, chosen);
    EXPECT_EQ(last.clientId, demoMaintenanceClientId());
}

TEST_F(MaintenanceWorkspaceTest, loadMoreAppendsTheNextPage)
{
    // With 12 to a page the list grows from 12 to 24 to 33, so the last page is a short one of 9,
    // after which the footer gives the total.
    knobs().pageSize = 12;
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceRecordList *list = shown->workspace->recordList();
    ASSERT_EQ(list->content().records.size(), 12);
    // The button lies at the end of the list and is clicked in viewport coordinates, so the list
    // is scrolled down before the rectangle is read.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const QRect more = list->loadMoreRect();
    ASSERT_FALSE(more.isEmpty());
    click(list->viewport(), more.center());
    ASSERT_TRUE(awaitCondition(
        [&] { return settled(*shown) && list->content().records.size() == 24; }, kLimit));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    click(list->viewport(), list->loadMoreRect().center());
    ASSERT_TRUE(awaitCondition(
        [&] { return settled(*shown) && list->content().records.size() == 33; }, kLimit));
    EXPECT_EQ(list->content().footer.loaded, QStringLiteral("33 records loaded"));
}

// From 560 wide the rules and service tables take the list area. Their
// footer says what the plain list's does: a "Load more" that fails keeps
// the rows and shows its error with the retry, the retry appends the page,
// and an exhausted list says how many records loaded.
TEST_F(MaintenanceWorkspaceTest, aFailedLoadMoreShowsItsErrorAndRetryInTheTables)
{
    addMaintenanceServiceScreens(screens);
    knobs().pageSize = 4;
    knobs().errorText = QStringLiteral("The maintenance service is busy.");
    for (const MaintenanceSection section :
         {MaintenanceSection::rules, MaintenanceSection::service}) {
        SCOPED_TRACE(maintenanceSectionName(section).toStdString());
        auto shown = show(section, {}, {}, {1400, 900});
        MaintenanceWorkspaceController *state = shown->workspace->controller();
        ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
        auto *rules = shown->workspace->findChild<MaintenanceRulesCanvas *>();
        MaintenanceServiceTable *service = shown->workspace->serviceTable();
        const bool inRules = section == MaintenanceSection::rules;
        // Both tables are scroll areas, so one pointer serves for scrolling and clicking. Their
        // contents are reached through the lambdas below, which read them afresh on each call.
        QAbstractScrollArea *table = inRules ? static_cast<QAbstractScrollArea *>(rules) : service;
        ASSERT_TRUE(table && table->isVisible());
        const auto footer
            = [&] { return inRules ? rules->content().footer : service->content().footer; };
        // Presses the button at the end of the table, which loads the next page or, after a
        // failure, tries again. Returns false when there is no button, so the same call serves as
        // the check that a retry is offered and as the end of the loop that loads the remaining
        // pages.
        const auto loadMore = [&] {
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
            const QRect button = inRules ? rules->loadMoreRect() : service->loadMoreRect();
            if (button.isEmpty())
                return false;
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
            return true;
        };
        const qsizetype first = state->page()->items.size();
        ASSERT_EQ(first, 4);

        knobs().status.insert(QStringLiteral("list"), 503);
        ASSERT_TRUE(loadMore());
        ASSERT_TRUE(
            awaitCondition([&] { return footer().error && !footer().loadingMore; }, kLimit));
        EXPECT_EQ(footer().error, state->listError());
        EXPECT_EQ(state->page()->items.size(), first) << "the rows shown stay";
        saveScreenshot(table,
                       QStringLiteral("maintenance-") + maintenanceSectionName(section)
                           + QStringLiteral("-table-load-more-failed"));
        knobs().status.remove(QStringLiteral("list"));
        ASSERT_TRUE(loadMore()) << "no retry";
        // A cleared error alone would not show that the retry worked, so the rows must have grown
        // past the first 4 as well.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return !footer().error && state->page()->items.size() > first && settled(*shown);
            },
            kLimit));
        while (loadMore())
            ASSERT_TRUE(
                awaitCondition([&] { return !footer().loadingMore && settled(*shown); }, kLimit));
        // The service page can carry upcoming entries besides its records, and the loaded text
        // takes both numbers. For rules the second is 0.
        const qsizetype upcoming = inRules ? 0 : state->page()->upcoming.size();
        EXPECT_EQ(footer().loaded, maintenanceLoadedText(state->page()->items.size(), upcoming));
        EXPECT_TRUE(footer().loaded.startsWith(QString::number(state->page()->items.size())
                                               + QStringLiteral(" records loaded")));

        // A reload that fails over the rows shown: the bar while it runs,
        // then its error under the rows.
        const auto loading
            = [&] { return inRules ? rules->content().loading : service->content().loading; };
        const qsizetype shownRows = state->page()->items.size();
        knobs().status.insert(QStringLiteral("list"), 503);
        // Holds back the failing reply for 300 ms, long enough for the loading bar to be seen. The
        // reload is kept as a task and not awaited at once, so that the bar can be checked while
        // it runs. It then ends without an exception: the failure goes to listError().
        knobs().stall.insert(QStringLiteral("list"), 300ms);
        QCoro::Task<void> reload = state->loadList();
        EXPECT_TRUE(awaitCondition(loading, kLimit));
        awaitTask(std::move(reload), kLimit);
        EXPECT_TRUE(awaitCondition([&] { return !loading() && footer().error; }, kLimit));
        EXPECT_EQ(footer().error, state->listError());
        EXPECT_EQ(state->page()->items.size(), shownRows) << "the rows shown stay";
        // Both rounds of the loop use the same platform, so the failure and the delay are taken
        // out before the next section opens.
        knobs().status.remove(QStringLiteral("list"));
        knobs().stall.remove(QStringLiteral("list"));
    }
}

// The service table marks a notification only while its details show; the
// rules headings sort only where the server sorts rules.
TEST_F(MaintenanceWorkspaceTest, theTablesMarkAndSortOnlyWhatTheyMay)
{
    addMaintenanceServiceScreens(screens);
    auto service = show(MaintenanceSection::service, {}, {}, {1400, 900});
    MaintenanceWorkspaceController *state = service->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*service); }, kLimit));
    const QString id = state->page()->items.first().id;
    state->openRecord(id);
    ASSERT_TRUE(awaitCondition([&] { return settled(*service) && state->record(); }, kLimit));
    EXPECT_EQ(service->workspace->serviceTable()->content().selectedId, id);
    state->setDetailsOpen(false);
    EXPECT_EQ(service->workspace->serviceTable()->content().selectedId, std::nullopt);
    EXPECT_EQ(state->selectedId(), id) << "the selection stays for the keys";
    service.reset();

    // Set before the workspace opens, because it learns the features when it loads. Without
    // rule_sort the headings do nothing: the click leaves the sort unset and sends no list
    // request.
    knobs().withheldFeatures = {QStringLiteral("rule_sort")};
    auto rules = show(MaintenanceSection::rules, {}, {}, {1400, 900});
    ASSERT_TRUE(awaitCondition([&] { return settled(*rules); }, kLimit));
    auto *canvas = rules->workspace->findChild<MaintenanceRulesCanvas *>();
    ASSERT_TRUE(canvas && canvas->isVisible());
    EXPECT_FALSE(canvas->content().sortable);
    const qsizetype lists = knobs().requestsOf(QStringLiteral("list")).size();
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                      canvas->headerRect(QStringLiteral("due")).center());
    EXPECT_EQ(rules->workspace->controller()->ruleSort(), std::nullopt);
    EXPECT_EQ(knobs().requestsOf(QStringLiteral("list")).size(), lists);
}

// Each list keeps where it was scrolled to: back from another section, the
// list shows where it was left.
TEST_F(MaintenanceWorkspaceTest, aListShownAgainComesBackWhereItWasLeft)
{
    auto shown = show();
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    MaintenanceRecordList *list = shown->workspace->recordList();
    QScrollBar *bar = list->verticalScrollBar();
    // A scroll bar clamps its value to the maximum, so with a shorter list setValue(300) would
    // stop early and the last check would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    state->changeSection(MaintenanceSection::parts);
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    EXPECT_EQ(bar->value(), 0) << "another list starts at the top";
    state->changeSection(MaintenanceSection::orders);
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    EXPECT_EQ(bar->value(), 300);
}

TEST_F(MaintenanceWorkspaceTest, thePickerSwitchesClientAndAnotherTabFollows)
{
    auto first = show();
    auto second = show(MaintenanceSection::parts);
    ASSERT_TRUE(awaitCondition([&] { return settled(*first) && settled(*second); }, kLimit));
    EXPECT_TRUE(first->workspace->clientButton()->isEnabled());
    // The coroutine opens the picker and then waits for a choice, so it is held here and awaited
    // after selectFirst(). Awaiting it at once would run into the timeout with the picker still
    // open.
    QCoro::Task<void> choosing = first->workspace->chooseClient();
    MaintenanceClientPicker *picker = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        picker = first->navigator->findChild<MaintenanceClientPicker *>();
        return picker && picker->isVisible();
    }));
    // The search ignores letter case and extra spaces, both at the ends and between the words, and
    // still finds the one client.
    picker->searchField()->setText(QStringLiteral("  civil   SOUTHBANK "));
    EXPECT_EQ(picker->shownIds(), QStringList {demoMaintenanceClientId(1)});
    EXPECT_EQ(picker->countText(), QStringLiteral("1 client"));
    // The list lays its rows out on a later turn.
    awaitCondition([] { return false; }, 100ms);
    saveScreenshot(first->navigator.get(), QStringLiteral("maintenance-client-picker"));
    picker->selectFirst();
    awaitTask(std::move(choosing), kLimit);
    EXPECT_EQ(first->workspace->controller()->bootstrap()->selectedClientId,
              demoMaintenanceClientId(1));
    // The second workspace was opened without a client of its own, so it follows the choice made
    // in the first. It needs time to load again, and it keeps its section, parts.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return settled(*second)
                && second->workspace->controller()->bootstrap()->selectedClientId
                == demoMaintenanceClientId(1);
        },
        kLimit));
    EXPECT_EQ(second->workspace->controller()->section(), MaintenanceSection::parts);
}

TEST_F(MaintenanceWorkspaceTest, aLostRememberedClientFallsBackSilently)
{
    MaintenanceClientPreferencesStore store([path = support.path()] { return supportPath(path); });
    // The scope has to match the one the workspace uses. Otherwise the saved choice would not be
    // found, and the default client would be selected without the fallback being tested. "101" is
    // the id that makeApi() passes on.
    const MaintenancePreferencesScope scope(demo().origin(), QStringLiteral("101"),
                                            demo().origin());
    awaitTask(store.save(scope, demoMaintenanceClientId(1)));
    knobs().lostClient = demoMaintenanceClientId(1);
    auto shown = show();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    EXPECT_EQ(shown->workspace->controller()->bootstrap()->selectedClientId,
              demoMaintenanceClientId());
    EXPECT_FALSE(shown->workspace->controller()->bootstrapError());
    EXPECT_EQ(awaitTask(store.load(scope)), demoMaintenanceClientId(1))
        << "the choice is left as it was";
}

TEST_F(MaintenanceWorkspaceTest, aRestartReopensSectionRecordAndClient)
{
    // The inner block closes the first workspace before the second opens, as a restart would. The
    // destination is copied out here, because the list it comes from goes away with the Shown.
    std::optional<Destination> saved;
    {
        auto shown = show(MaintenanceSection::rules, {}, demoMaintenanceClientId(1));
        MaintenanceWorkspaceController *state = shown->workspace->controller();
        ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
        state->openRecord(state->page()->items.at(2).id);
        ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
        saved = shown->destinations.last();
    }
    ASSERT_TRUE(saved && saved->recordId);
    auto reopened = show(saved->section, saved->recordId, saved->clientId, {1100, 800});
    MaintenanceWorkspaceController *state = reopened->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*reopened) && state->record(); }, kLimit));
    EXPECT_EQ(state->section(), MaintenanceSection::rules);
    EXPECT_EQ(state->record()->id, *saved->recordId);
    EXPECT_EQ(state->bootstrap()->selectedClientId, demoMaintenanceClientId(1));
    EXPECT_TRUE(state->detailsOpen());
    // Opened with a client id, the workspace stays with that client and does not follow a choice
    // made in another tab.
    EXPECT_FALSE(state->followsSharedClient());
}

TEST_F(MaintenanceWorkspaceTest, completingInAWorkOrderOpensThatOrder)
{
    auto shown = show(MaintenanceSection::service);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    // This notification belongs to a work order, which the check below makes sure of. Completing
    // it then ends in the orders section with that order open.
    const MaintenanceRecord notification = awaitTask(makeApi()->detail(
        MaintenanceSection::service, QStringLiteral("3000"), demoMaintenanceClientId()));
    const QString order = maintenanceText(notification.data[u"work_order_id"]);
    ASSERT_FALSE(order.isEmpty());
    knobs().stall = {{QStringLiteral("resource"), 100ms}};
    // The call runs up to its first wait before it returns, so the notification is already marked
    // busy on the next line. The mark is gone once the task has ended.
    QCoro::Task<void> completing = state->markServiceComplete(notification);
    EXPECT_TRUE(state->busyServiceIds().contains(notification.id));
    awaitTask(std::move(completing), kLimit);
    EXPECT_TRUE(state->busyServiceIds().isEmpty());
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
    EXPECT_EQ(state->section(), MaintenanceSection::orders);
    EXPECT_EQ(state->record()->id, order);
}

TEST_F(MaintenanceWorkspaceTest, markingCompleteRetriesOverAChangedNotification)
{
    std::optional<MaintenanceMarkCompleteRetry> retried;
    // Filled in further down, once the notification has been read, and called by the screen below
    // just before its first save.
    std::function<void()> changeElsewhere;
    screens.markComplete
        = [&](QWidget *, MaintenanceScreenContext, MaintenanceMarkCompleteRequest request)
        -> QCoro::Task<std::optional<MaintenanceValue>> {
        changeElsewhere();
        std::exception_ptr conflict;
        // A coroutine may not co_await inside a catch handler, so the conflict is stored and
        // handled after the block. Other maintenance failures are dropped here and end in nullopt,
        // which the check on retried then reports.
        try {
            co_await request.save(QStringLiteral("Done early."));
        } catch (const MaintenanceException &error) {
            if (error.conflict())
                conflict = std::current_exception();
        }
        if (!conflict)
            co_return std::nullopt;
        // Hands over the conflict and gets back what a second try needs, or nothing when there
        // should be none. The second save sends the same note, now over the changed notification.
        retried = co_await request.conflict(conflict);
        if (!retried)
            co_return std::nullopt;
        const MaintenanceValue reply = co_await request.save(QStringLiteral("Done early."));
        co_return reply;
    };
    auto shown = show(MaintenanceSection::service);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    std::unique_ptr<NativeMaintenanceApi> other = makeApi();
    const MaintenanceRecord notification = awaitTask(other->detail(
        MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));
    ASSERT_TRUE(maintenanceText(notification.data[u"work_order_id"]).isEmpty());
    changeElsewhere = [&] {
        const MaintenanceValue notes
            = MaintenanceValue::map({{QStringLiteral("notes"), QStringLiteral("Tyres first.")}});
        // Saves with the revision that the workspace also holds. The platform then has a newer
        // one, so the workspace's first save comes with an old revision and is refused as a
        // conflict. awaitTask finishes this change before that save is sent.
        awaitTask(other->mutate(MaintenanceSection::service, QStringLiteral("save"),
                                demoMaintenanceClientId(), notes, notification.id,
                                notification.revision));
    };
    QStringList messages;
    QObject::connect(state, &MaintenanceWorkspaceController::message,
                     [&messages](const QString &text) { messages.append(text); });
    awaitTask(state->markServiceComplete(notification), kLimit);
    ASSERT_TRUE(retried);
    // The notes written elsewhere stay and the new note is added to them, so the room left is
    // worked out from "Tyres first." and not from an empty field.
    EXPECT_TRUE(retried->appended);
    EXPECT_EQ(retried->room, maintenanceServiceNoteRoom(QStringLiteral("Tyres first.")));
    EXPECT_EQ(messages.value(0), QStringLiteral("Service recorded."));
    const MaintenanceRecord after = awaitTask(other->detail(
        MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));
    EXPECT_TRUE(after.data[u"cleared"].isTrue());
    EXPECT_TRUE(state->busyServiceIds().isEmpty());
}

TEST_F(MaintenanceWorkspaceTest, aRuleInspectorActsThroughTheWorkspace)
{
    // Declared before the workspace and written by its inspector factory, so they outlive the
    // workspace that refers to them. The stored actions let the test act as a real inspector
    // would.
    std::optional<MaintenanceDetailsActions> given;
    QString shownFor;
    screens.recordInspector = [&](QWidget *parent, const MaintenanceRecord &record,
                                  const MaintenanceBootstrap &, MaintenanceDetailsActions actions) {
        given = std::move(actions);
        shownFor = record.id;
        return new QWidget(parent);
    };
    auto shown = show(MaintenanceSection::rules);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    const MaintenanceRecord rule = state->page()->items.first();
    ASSERT_TRUE(rule.data[u"active"].isTrue());
    state->openRecord(rule.id);
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && shownFor == rule.id; }, kLimit));
    ASSERT_TRUE(given);
    EXPECT_TRUE(given->copyRule) << "the rule editor copies";
    EXPECT_TRUE(given->edit);
    ASSERT_TRUE(given->loadTimeline) << "the platform offers rule timelines";
    EXPECT_FALSE(awaitTask(given->loadTimeline(), kLimit).isEmpty());
    ASSERT_TRUE(given->setActive);
    // Read before the change and compared after the reload: one active rule switched off must make
    // the count one lower.
    const std::optional<qint64> active = state->page()->count(u"active");
    ASSERT_TRUE(active);
    const QWidget *progress
        = shown->workspace->findChild<QWidget *>(QStringLiteral("maintenance-details-progress"));
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isVisible());
    // Starts the change without waiting for it. The busy mark and the progress show at once and go
    // away when the change is done.
    given->setActive(false);
    EXPECT_TRUE(state->busyRuleIds().contains(rule.id));
    EXPECT_TRUE(progress->isVisible()) << "the switched rule shows it is busy";
    ASSERT_TRUE(
        awaitCondition([&] { return state->busyRuleIds().isEmpty() && settled(*shown); }, kLimit));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(state->page()->count(u"active"), *active - 1);
}

TEST_F(MaintenanceWorkspaceTest, theFilterButtonNarrowsTheRulesAndShowsChips)
{
    QStringList titles;
    screens.ruleFilters
        = [&titles](QWidget *, MaintenanceBootstrap, MaintenanceRuleFilters, bool intervalTypes,
                    QString title) -> QCoro::Task<std::optional<MaintenanceRuleFilters>> {
        titles.append(title + (intervalTypes ? QStringLiteral(" +types") : QString()));
        // One type and one kind make a filter count of 2, the number the button then shows.
        co_return MaintenanceRuleFilters({QStringLiteral("0")}, {QStringLiteral("hours")}, {});
    };
    screens.ruleFilterChips
        = [](QWidget *parent, const MaintenanceRuleFilters &filters, const MaintenanceBootstrap &,
             std::function<void(MaintenanceRuleFilters)> onChange) -> QWidget * {
        auto *chips = new QPushButton(QString::number(filters.count()), parent);
        chips->setObjectName(QStringLiteral("test-filter-chips"));
        // Removing the type "0" leaves the kind "hours", so the count falls from 2 to 1. The
        // lambda copies onChange and filters, because the factory's parameters are gone by the
        // time the button is clicked.
        QObject::connect(chips, &QPushButton::clicked,
                         [onChange, filters] { onChange(filters.without(QStringLiteral("0"))); });
        return chips;
    };
    auto shown = show(MaintenanceSection::rules);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    auto *button
        = shown->workspace->findChild<QPushButton *>(QStringLiteral("maintenance-rule-filter"));
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Filter"));
    button->click();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->listFilters().count() == 2; },
                               kLimit));
    EXPECT_EQ(titles, QStringList {QStringLiteral("Filter rules +types")});
    EXPECT_EQ(button->text(), QStringLiteral("Filter · 2"));
    auto *chips = shown->workspace->findChild<QPushButton *>(QStringLiteral("test-filter-chips"));
    ASSERT_TRUE(chips && chips->isVisible());
    chips->click();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->listFilters().count() == 1; },
                               kLimit));
    EXPECT_EQ(button->text(), QStringLiteral("Filter · 1"));
    // No dialog may still be counted as open once the filter screen has answered.
    EXPECT_EQ(state->dialogDepth(), 0);
}

TEST_F(MaintenanceWorkspaceTest, deletingTheOpenNotificationClosesItsDetails)
{
    QStringList asked;
    screens.confirmNotificationDelete = [&asked](QWidget *, QString id) -> QCoro::Task<bool> {
        asked.append(id);
        co_return true;
    };
    auto shown = show(MaintenanceSection::service);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    state->openRecord(QStringLiteral("3001"));
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
    // A copy, so that it does not depend on the controller's record while the delete closes the
    // details.
    const MaintenanceRecord notification = *state->record();
    const QList<MaintenanceMenuItem> menu = state->serviceMenu(notification);
    EXPECT_TRUE(std::any_of(menu.cbegin(), menu.cend(), [](const MaintenanceMenuItem &item) {
        return item.label == u"Delete" && item.detail == u"Work order history is kept";
    }));
    awaitTask(state->deleteService(notification), kLimit);
    EXPECT_EQ(asked, QStringList {QStringLiteral("3001")});
    EXPECT_FALSE(state->selectedId());
    EXPECT_FALSE(state->detailsOpen());
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    for (const MaintenanceRecord &item : state->page()->items)
        EXPECT_NE(item.id, QStringLiteral("3001"));
    EXPECT_TRUE(state->busyServiceIds().isEmpty());
}

TEST_F(MaintenanceWorkspaceTest, notesAreSavedOverTheTextTheUserStartedFrom)
{
    QStringList fresh;
    screens.editNotes = [&fresh](QWidget *, MaintenanceScreenContext,
                                 MaintenanceEditNotesRequest request) -> QCoro::Task<bool> {
        std::exception_ptr conflict;
        try {
            // The second argument is the text the edit started from. It does not match the notes
            // on the platform, so the save is refused as a conflict although nobody else changed
            // the notification.
            co_await request.save(QStringLiteral("Lost"), QStringLiteral("not what was there"));
        } catch (const MaintenanceException &error) {
            if (error.conflict())
                conflict = std::current_exception();
        }
        if (!conflict)
            co_return false;
        // Gives the notes as they now are on the platform. The second save names them as its
        // starting text and goes through. Further down they are compared with the notes read
        // before the edit.
        const std::optional<QString> notes = co_await request.conflict(conflict);
        if (!notes)
            co_return false;
        fresh.append(*notes);
        co_await request.save(QStringLiteral("Both tyres replaced."), *notes);
        co_return true;
    };
    auto shown = show(MaintenanceSection::service);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    const MaintenanceRecord notification = awaitTask(makeApi()->detail(
        MaintenanceSection::service, QStringLiteral("3000"), demoMaintenanceClientId()));
    QStringList messages;
    QObject::connect(state, &MaintenanceWorkspaceController::message,
                     [&messages](const QString &text) { messages.append(text); });
    awaitTask(state->editServiceNotes(notification), kLimit);
    EXPECT_EQ(fresh, QStringList {maintenanceText(notification.data[u"notes"])});
    EXPECT_EQ(messages.value(0), QStringLiteral("Notes saved."));
    const MaintenanceRecord saved = awaitTask(makeApi()->detail(
        MaintenanceSection::service, QStringLiteral("3000"), demoMaintenanceClientId()));
    EXPECT_EQ(maintenanceText(saved.data[u"notes"]), QStringLiteral("Both tyres replaced."));
}

TEST_F(MaintenanceWorkspaceTest, tickedRulesAreCopiedToTheChosenAssets)
{
    QList<MaintenanceChoice> offered;
    screens.copyRules
        = [&offered](QWidget *, MaintenanceScreenContext, MaintenanceCopyRulesRequest request)
        -> QCoro::Task<std::optional<MaintenanceRuleCopy>> {
        offered = co_await request.loadTargets();
        // With fewer than two targets, or another number of ticked rules, nothing is copied and
        // the count of writes below fails.
        if (offered.size() < 2 || request.count != 2)
            co_return std::nullopt;
        co_return MaintenanceRuleCopy {{offered.at(0).id, offered.at(1).id}, false};
    };
    // Runs the action for one rule after the other and reports each id as done. The test expects
    // the ticks to be gone after such a complete run.
    screens.runBulk = [](QWidget *, QString, QString, QList<MaintenanceRecord> records,
                         std::function<QCoro::Task<void>(MaintenanceRecord)> action)
        -> QCoro::Task<MaintenanceBulkResult> {
        MaintenanceBulkResult result;
        for (const MaintenanceRecord &rule : records) {
            co_await action(rule);
            result.done.insert(rule.id);
        }
        co_return result;
    };
    auto shown = show(MaintenanceSection::rules);
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    const QList<MaintenanceRecord> rules = state->page()->items;
    ASSERT_GE(rules.size(), 2);
    const QList<MaintenanceMenuItem> menu = state->ruleMenu(rules.first());
    EXPECT_TRUE(std::any_of(menu.cbegin(), menu.cend(), [](const MaintenanceMenuItem &item) {
        return item.label == u"Upcoming services";
    })) << "the demo platform offers the schedule";
    state->setChecked(rules.at(0).id, true);
    state->setChecked(rules.at(1).id, true);
    const int writes = knobs().appliedWrites;
    QStringList messages;
    QObject::connect(state, &MaintenanceWorkspaceController::message,
                     [&messages](const QString &text) { messages.append(text); });
    awaitTask(state->bulkCopy(), kLimit);
    // One write for each rule, with both assets in it: 2 writes, not 2 × 2 = 4.
    EXPECT_EQ(knobs().appliedWrites, writes + 2);
    EXPECT_TRUE(state->checkedIds().isEmpty());
    EXPECT_EQ(messages.value(0), QStringLiteral("2 rules copied to 2 assets."));
    EXPECT_EQ(state->dialogDepth(), 0);
}

TEST_F(MaintenanceWorkspaceTest, theNarrowDetailsPageAndTheKeys)
{
    auto shown = show(MaintenanceSection::orders, {}, {}, {800, 800});
    MaintenanceWorkspace *workspace = shown->workspace;
    MaintenanceWorkspaceController *state = workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
    EXPECT_EQ(workspace->sideNavigation()->form(), MaintenanceNavigationForm::rail);
    EXPECT_FALSE(workspace->showsDetailsPage());
    workspace->setFocus();
    // At this width the details take the place of the list instead of standing beside it. The key
    // moves the selection from the first record, 1000, to 1001 and opens it, and Escape leads back
    // to the list.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(workspace, &down);
    ASSERT_TRUE(
        awaitCondition([&] { return settled(*shown) && workspace->showsDetailsPage(); }, kLimit));
    EXPECT_EQ(state->selectedId(), QStringLiteral("1001"));
    EXPECT_FALSE(workspace->recordList()->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(workspace, &escape);
    EXPECT_FALSE(workspace->showsDetailsPage());
    EXPECT_TRUE(workspace->recordList()->isVisible());
}

TEST_F(MaintenanceWorkspaceTest, screenshotsAtEveryWidthInBothThemes)
{
    // Without a folder for the pictures the test has nothing to produce, so it is skipped.
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    const struct
    {
        int width;
        MaintenanceSection section;
        const char *name;
    } shots[] = {{1440, MaintenanceSection::orders, "1440-orders"},
                 {1440, MaintenanceSection::rules, "1440-rules"},
                 {1100, MaintenanceSection::service, "1100-service"},
                 {800, MaintenanceSection::orders, "800-orders-details"},
                 {600, MaintenanceSection::service, "600-service"}};
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        const QString prefix = QStringLiteral("maintenance-")
            + (theme == CVTheme::light ? QStringLiteral("light-") : QStringLiteral("dark-"));
        for (const auto &shot : shots) {
            auto shown = show(shot.section, {}, {}, {shot.width, 860}, theme);
            MaintenanceWorkspaceController *state = shown->workspace->controller();
            ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kLimit));
            const QString id
                = state->page()->items.isEmpty() ? QString() : state->page()->items.at(1).id;
            // The shot at 600 shows the list itself, so no record is opened there. At 800 the
            // opened record fills the page in place of the list.
            if (!id.isEmpty() && shot.width != 600) {
                state->openRecord(id);
                ASSERT_TRUE(
                    awaitCondition([&] { return settled(*shown) && state->record(); }, kLimit));
            }
            saveScreenshot(shown->navigator.get(), prefix + QString::fromLatin1(shot.name));
        }
        // With a failing bootstrap settled() cannot become true, so the wait below looks for the
        // title of the state shown instead.
        knobs().status = {{QStringLiteral("bootstrap"), 503}};
        auto failed = show(MaintenanceSection::orders, {}, {}, {1100, 700}, theme);
        ASSERT_TRUE(awaitCondition(
            [&] { return failed->workspace->shownStateTitle() == u"Maintenance unavailable"; },
            kLimit));
        saveScreenshot(failed->navigator.get(), prefix + QStringLiteral("unavailable"));
        // Cleared before the next workspace opens; the second theme also needs working replies
        // again.
        knobs().status.clear();
        auto upcoming = show(MaintenanceSection::service, {}, {}, {800, 860}, theme);
        ASSERT_TRUE(awaitCondition([&] { return settled(*upcoming); }, kLimit));
        upcoming->workspace->controller()->changeFilter(QStringLiteral("coming_up"));
        ASSERT_TRUE(awaitCondition([&] { return settled(*upcoming); }, kLimit));
        saveScreenshot(upcoming->navigator.get(), prefix + QStringLiteral("800-coming-up"));
    }
}
