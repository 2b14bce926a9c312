/*
 * Drives a navigator's stack of routes and checks three things after each kind of change: the
 * names left on the stack, the value each push's task completes with, and what observers are told.
 * The fixture starts with an empty navigator, so a test pushes its own first page, which then
 * cannot be popped. A recording observer writes down each notification together with the stack at
 * that moment, which pins the order of stack changes and notifications. Completion comes later
 * than the change, so tests await the task before they read its value.
 */
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/navigator_observer.h"
#include "toolkit/widgets/route.h"

#include "tests/support/async.h"
#include "tests/toolkit/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// Takes null, since the first push has no previous route and is recorded as "push home over none
// [home]".
QString nameOf(const Route *route)
{
    return route ? route->name() : QStringLiteral("none");
}

// Writes each notification with the stack as it stands at that moment.
class RecordingObserver : public NavigatorObserver
{
public:
    explicit RecordingObserver(Navigator *navigator)
        : m_navigator(navigator)
    { }

    QStringList events;

    void didPush(Route *route, Route *previous) override
    {
        record("push", route, "over", previous);
    }
    void didPop(Route *route, Route *previous) override { record("pop", route, "to", previous); }
    void didReplace(Route *newRoute, Route *oldRoute) override
    {
        // The old route is written first, though it is the second parameter: "replace login with
        // welcome".
        record("replace", oldRoute, "with", newRoute);
    }
    void didRemove(Route *route, Route *previous) override
    {
        record("remove", route, "above", previous);
    }

private:
    // Reading the stack here, not after the test step, shows whether a route had already left it
    // when the observer was told.
    void record(const char *what, const Route *route, const char *relation, const Route *other)
    {
        QStringList stack;
        for (const Route *entry : m_navigator->routes())
            stack << entry->name();
        // One arg() call with all the values fills the places in a single pass, so a name that
        // held "%1" would not be filled in again.
        events << QStringLiteral("%1 %2 %3 %4 [%5]")
                      .arg(what, nameOf(route), relation, nameOf(other), stack.join(','));
    }

    Navigator *m_navigator;
};

class NavigatorTest : public ::testing::Test
{
protected:
    NavigatorTest()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(400, 300);
        window.show();
        // Added before any push, so the events start with the first page; tests that look at later
        // steps clear them first.
        navigator->addObserver(&observer);
    }

    // Pushes a page named `name` and hands back the task of its result.
    QCoro::Task<QVariant> pushPage(const QString &name) { return navigator->push(new Route(name)); }

    QStringList stackNames() const
    {
        QStringList names;
        for (const Route *route : navigator->routes())
            names << route->name();
        return names;
    }

    QWidget window;
    // The pointer turns null when a test deletes the navigator. It must stand before the observer,
    // whose initializer reads it, and after the window. Members die in reverse order, so the
    // observer is gone before the window deletes the navigator.
    QPointer<Navigator> navigator = new Navigator;
    RecordingObserver observer {navigator};
};

TEST_F(NavigatorTest, pushCompletesWithTheValuePassedToPopThroughTheEventLoop)
{
    // Dropping the task does not take the route off the stack.
    pushPage("home");
    auto details = pushPage("details");
    ASSERT_EQ(nameOf(navigator->currentRoute()), "details");

    EXPECT_TRUE(navigator->pop(QStringLiteral("saved")));

    // The awaiting caller must not run inside pop().
    EXPECT_FALSE(details.isReady());
    EXPECT_EQ(awaitTask(std::move(details)), QVariant(QStringLiteral("saved")));
    EXPECT_EQ(stackNames(), QStringList({"home"}));
    EXPECT_TRUE(navigator->currentRoute()->isVisible());
}

TEST_F(NavigatorTest, theFirstRouteNeverPops)
{
    auto home = pushPage("home");

    EXPECT_FALSE(navigator->canPop());
    EXPECT_FALSE(navigator->pop(1));
    EXPECT_FALSE(navigator->maybePop());
    // The predicate matches nothing, so popUntil() has to stop at the first route by itself
    // instead of emptying the stack.
    navigator->popUntil([](const Route *) { return false; });

    EXPECT_EQ(stackNames(), QStringList({"home"}));
    // A result arrives through the event loop, so the check below would prove nothing without
    // giving it a turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(home.isReady());
}

TEST_F(NavigatorTest, maybePopPopsWhatCanBePopped)
{
    pushPage("home");
    auto details = pushPage("details");

    EXPECT_TRUE(navigator->maybePop(3));

    EXPECT_EQ(awaitTask(std::move(details)), QVariant(3));
    EXPECT_FALSE(navigator->maybePop());
}

// A page's steps back go first, last added first; one whose owner is gone
// is no step; the first page takes them too.
TEST_F(NavigatorTest, maybePopTakesThePagesStepsBackFirst)
{
    auto home = pushPage("home");
    QStringList taken;
    Route *first = navigator->currentRoute();
    // The first argument is the step's owner, here the route itself; the step counts only while
    // that object lives.
    first->addLocalBack(first, QStringLiteral("Close menu"), [&] { taken << "home"; });
    auto details = pushPage("details");
    Route *page = navigator->currentRoute();
    int changes = 0;
    QObject::connect(page, &Route::localBackChanged, [&] { ++changes; });
    auto gone = std::make_unique<QObject>();
    page->addLocalBack(page, QStringLiteral("Close photo"), [&] { taken << "photo"; });
    const int removed = page->addLocalBack(page, QStringLiteral("Removed"), [&] { taken << "x"; });
    page->addLocalBack(gone.get(), QStringLiteral("Gone"), [&] { taken << "gone"; });
    page->removeLocalBack(removed);
    gone.reset();
    // Of three steps one was removed and one lost its owner, so the label comes from the first one
    // added.
    EXPECT_EQ(page->localBackLabel(), QStringLiteral("Close photo"));

    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(taken, QStringList {"photo"});
    EXPECT_EQ(stackNames(), QStringList({"home", "details"}));
    EXPECT_FALSE(page->localBackLabel());
    // Three adds, one removal and one step taken come to 5.
    EXPECT_EQ(changes, 5);
    // The page has no step left, so this call pops it and the value reaches its task.
    EXPECT_TRUE(navigator->maybePop(2));
    EXPECT_EQ(awaitTask(std::move(details)), QVariant(2));
    // Taking a step counts as handled, even on the first page, where nothing can pop.
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(taken, (QStringList {"photo", "home"}));
    EXPECT_FALSE(navigator->maybePop());
}

// The tab's back step: the page's own step back first, the first page's
// too; a popup that keeps itself on Escape stays, a dismissible one pops.
TEST_F(NavigatorTest, requestPopAsksThePageThenThePopupAsEscapeDoes)
{
    auto home = pushPage("home");
    QStringList taken;
    Route *first = navigator->currentRoute();
    first->addLocalBack(first, QStringLiteral("Close photo"), [&] { taken << "photo"; });
    auto *kept = new PopupRoute("saving");
    kept->setBarrierDismissible(false);
    auto saving = navigator->push(kept);

    // True means that the request was dealt with, not that something popped: the popup took it and
    // stayed. The step of the page beneath is not run either, as the single "photo" at the end
    // shows.
    EXPECT_TRUE(navigator->requestPop()) << "the popup was not asked";
    EXPECT_EQ(stackNames(), QStringList({"home", "saving"}));
    // A direct pop() does not heed the barrier setting, which governs only dismissal.
    navigator->pop(1);
    EXPECT_EQ(awaitTask(std::move(saving)), QVariant(1));
    auto dismissible = navigator->push(new PopupRoute("menu"));
    EXPECT_TRUE(navigator->requestPop());
    EXPECT_EQ(stackNames(), QStringList({"home"}));
    EXPECT_TRUE(awaitTask(std::move(dismissible)).isNull());

    // With the popups gone the page is on top, so now its own step runs; after that nothing is
    // left to go back to.
    EXPECT_TRUE(navigator->requestPop());
    EXPECT_EQ(taken, QStringList {"photo"});
    EXPECT_FALSE(navigator->requestPop());
}

TEST_F(NavigatorTest, theTopmostPageShowsWithThePopupsAboveIt)
{
    pushPage("home");
    pushPage("list");
    navigator->push(new PopupRoute("menu"));
    navigator->push(new PopupRoute("confirm"));

    // A copy of the list, so the indexes still name the same routes after the pops. Only
    // routes[0], which stays on the stack, is used by then.
    const QList<Route *> routes = navigator->routes();
    EXPECT_FALSE(routes[0]->isVisible());
    EXPECT_TRUE(routes[1]->isVisible());
    EXPECT_TRUE(routes[2]->isVisible());
    EXPECT_TRUE(routes[3]->isVisible());
    // The last popup covers the whole navigator, so a point near the corner hits it and not the
    // page.
    EXPECT_EQ(navigator->childAt(10, 10), routes[3]);

    // Three pops take "confirm", "menu" and "list", and the page that "list" had hidden shows
    // again.
    navigator->pop();
    navigator->pop();
    navigator->pop();
    EXPECT_TRUE(routes[0]->isVisible());
}

TEST_F(NavigatorTest, popUntilPopsEachRouteAboveTheMatchingOne)
{
    pushPage("home");
    pushPage("a");
    auto b = pushPage("b");
    auto c = pushPage("c");
    observer.events.clear();

    navigator->popUntil(Route::withName("a"));

    EXPECT_EQ(stackNames(), QStringList({"home", "a"}));
    // Routes go one at a time from the top, each told after it has left: "b" is still on the stack
    // when "c" is reported.
    EXPECT_EQ(observer.events, QStringList({"pop c to b [home,a,b]", "pop b to a [home,a]"}));
    EXPECT_TRUE(awaitTask(std::move(b)).isNull());
    EXPECT_TRUE(awaitTask(std::move(c)).isNull());
}

TEST_F(NavigatorTest, pushReplacementCompletesTheReplacedRouteWithTheResult)
{
    pushPage("home");
    auto login = pushPage("login");
    observer.events.clear();

    // Two results are in play: the second argument completes the replaced route's task, while the
    // returned task waits for the new route.
    auto welcome = navigator->pushReplacement(new Route("welcome"), QStringLiteral("signed in"));

    EXPECT_EQ(awaitTask(std::move(login)), QVariant(QStringLiteral("signed in")));
    EXPECT_EQ(stackNames(), QStringList({"home", "welcome"}));
    // A replacement is a single event, not a pop and a push.
    EXPECT_EQ(observer.events, QStringList({"replace login with welcome [home,welcome]"}));
    navigator->pop(5);
    EXPECT_EQ(awaitTask(std::move(welcome)), QVariant(5));
}

TEST_F(NavigatorTest, pushAndRemoveUntilCompletesTheRemovedRoutesWithNull)
{
    pushPage("home");
    auto a = pushPage("a");
    auto b = pushPage("b");
    observer.events.clear();

    navigator->pushAndRemoveUntil(new Route("c"), Route::withName("home"));

    EXPECT_EQ(stackNames(), QStringList({"home", "c"}));
    // The stack reads [home,c] from the first event on, so the removals are done before anyone is
    // told. Both removed routes name "home" as previous, the route that stays beneath them, though
    // "a" lay directly under "b".
    EXPECT_EQ(observer.events,
              QStringList({"push c over b [home,c]", "remove b above home [home,c]",
                           "remove a above home [home,c]"}));
    EXPECT_TRUE(awaitTask(std::move(a)).isNull());
    EXPECT_TRUE(awaitTask(std::move(b)).isNull());
}

TEST_F(NavigatorTest, pushAndRemoveUntilWithNoMatchLeavesTheNewRouteFirst)
{
    auto home = pushPage("home");

    // Without a match even the first route goes, which no pop does; the new route takes its place
    // as the one that cannot pop.
    navigator->pushAndRemoveUntil(new Route("signed out"), [](const Route *) { return false; });

    EXPECT_EQ(stackNames(), QStringList({"signed out"}));
    EXPECT_FALSE(navigator->canPop());
    EXPECT_TRUE(awaitTask(std::move(home)).isNull());
}

TEST_F(NavigatorTest, destroyingTheNavigatorCompletesEveryWaitingPush)
{
    auto home = pushPage("home");
    auto details = pushPage("details");

    // A deleted child leaves its parent, so the window does not delete the navigator a second
    // time.
    delete navigator;

    EXPECT_TRUE(awaitTask(std::move(details)).isNull());
    EXPECT_TRUE(awaitTask(std::move(home)).isNull());
}

TEST_F(NavigatorTest, aRouteDestroyedOnTheStackLeavesItWithNull)
{
    pushPage("home");
    auto middle = pushPage("middle");
    pushPage("top");
    observer.events.clear();

    // The route is deleted directly, with no call to the navigator, which must still drop it,
    // complete its task and tell observers. The name "middle" can still be read in that
    // notification.
    delete navigator->routes().at(1);

    EXPECT_EQ(stackNames(), QStringList({"home", "top"}));
    EXPECT_EQ(observer.events, QStringList({"remove middle above home [home,top]"}));
    EXPECT_TRUE(awaitTask(std::move(middle)).isNull());
}

TEST_F(NavigatorTest, escapePopsOnlyADismissiblePopup)
{
    pushPage("home");
    pressKey(navigator->currentRoute(), Qt::Key_Escape);
    EXPECT_EQ(stackNames(), QStringList({"home"}));

    // This page could be popped, unlike the first, so it shows that Escape leaves pages alone and
    // not just the last route.
    pushPage("page");
    pressKey(navigator->currentRoute(), Qt::Key_Escape);
    EXPECT_EQ(stackNames(), QStringList({"home", "page"}));

    auto *popup = new PopupRoute("sheet");
    popup->setBarrierDismissible(false);
    // A child of the popup, so that the key has to travel up from the field to reach the route.
    auto *field = new QWidget(popup);
    auto sheet = navigator->push(popup);
    pressKey(field, Qt::Key_Escape);
    EXPECT_EQ(stackNames(), QStringList({"home", "page", "sheet"}));

    // The same popup is already on the stack, so the setting must be read when the key arrives and
    // not when the route is pushed.
    popup->setBarrierDismissible(true);
    pressKey(field, Qt::Key_Escape);
    EXPECT_EQ(stackNames(), QStringList({"home", "page"}));
    EXPECT_TRUE(awaitTask(std::move(sheet)).isNull());
}

TEST_F(NavigatorTest, observersAreToldOnlyWhileTheyLive)
{
    auto late = std::make_unique<RecordingObserver>(navigator);
    navigator->addObserver(late.get());
    pushPage("home");
    // Destroyed without removeObserver(), so the navigator has to notice by itself; the next push
    // would otherwise call a dead object.
    late.reset();
    navigator->removeObserver(&observer);

    pushPage("next");

    EXPECT_EQ(observer.events, QStringList({"push home over none [home]"}));
}

TEST_F(NavigatorTest, aRouteIsPushedOnlyOnce)
{
    auto *route = new Route("home");
    pushPage("first");
    navigator->push(route);

    EXPECT_THROW(navigator->push(route), std::logic_error);
    EXPECT_THROW(navigator->push(nullptr), std::invalid_argument);
    // The route to be replaced is the same one that is offered. The refusal must come before the
    // stack is touched, so "home" is still there below.
    EXPECT_THROW(navigator->pushReplacement(route), std::logic_error);
    EXPECT_EQ(stackNames(), QStringList({"first", "home"}));
}

TEST_F(NavigatorTest, ofFindsTheNearestOrTheRootNavigator)
{
    auto *page = new QWidget;
    // A navigator inside a page of another one: "innerPage" has both above it, "beside" only the
    // outer one.
    auto *inner = new Navigator(page);
    auto *beside = new QWidget(page);
    navigator->push(new Route("host", page));
    auto *innerPage = new QWidget;
    inner->push(new Route("inner", innerPage));
    QWidget lone;

    EXPECT_EQ(Navigator::of(innerPage), inner);
    // The search starts at the widget itself, so a navigator finds itself.
    EXPECT_EQ(Navigator::of(inner), inner);
    // Asking for the root passes over the nearer navigator and takes the outermost.
    EXPECT_EQ(Navigator::of(innerPage, true), navigator);
    EXPECT_EQ(Navigator::of(beside), navigator);
    EXPECT_EQ(Navigator::of(&lone), nullptr);
}

} // namespace
