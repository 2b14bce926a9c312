/*
 * Exercises WindowsUpdateLifecycle, a process-wide registry of checkpoints keyed by an owner's
 * address, each with a message, a canContinue test and a prepare task. One test drives the
 * registry directly. The other two watch the checkpoints that WindowsUpdateRouteObserver and
 * WebviewShellState register for themselves and remove when destroyed. As the registry outlives
 * each test, counts are compared with a value read beforehand and owners are gone by the end.
 */
#include "app/config/config.h"
#include "app/desktop/windows_update_lifecycle.h"
#include "app/workspace/webview_shell_state.h"
#include "tests/support/async.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<bool> ready()
{
    co_return true;
}

QCoro::Task<bool> allowClose()
{
    co_return true;
}

// Gives false for a missing checkpoint as well as for one that refuses, so the tests use
// hasCheckpoint() where that difference matters.
bool canContinue(const void *owner)
{
    const WindowsUpdateLifecycle::Checkpoint *checkpoint
        = WindowsUpdateLifecycle::instance().checkpoint(owner);
    return checkpoint && checkpoint->canContinue();
}

} // namespace

TEST(WindowsUpdateLifecycleTest, checkpointsAreReplacedByOwnerAndRevisionsCountRealChanges)
{
    WindowsUpdateLifecycle &lifecycle = WindowsUpdateLifecycle::instance();
    int owner = 0;
    const int revision = lifecycle.revision();
    lifecycle.registerCheckpoint(
        &owner, "first", [] { return false; }, ready);
    lifecycle.registerCheckpoint(
        &owner, "second", [] { return true; }, ready);
    // Replacing a checkpoint counts as a change just as adding one does: two registrations, two
    // steps.
    EXPECT_EQ(lifecycle.revision(), revision + 2);
    ASSERT_TRUE(lifecycle.checkpoint(&owner));
    EXPECT_EQ(lifecycle.checkpoint(&owner)->message, "second");
    EXPECT_TRUE(lifecycle.checkpoint(&owner)->canContinue());

    lifecycle.unregisterCheckpoint(&owner);
    // The second removal finds nothing and must not count, which makes the total 3 and not 4.
    lifecycle.unregisterCheckpoint(&owner);
    EXPECT_EQ(lifecycle.revision(), revision + 3);
    EXPECT_FALSE(lifecycle.hasCheckpoint(&owner));

    int notified = 0;
    auto connection = lifecycle.addListener(&lifecycle, [&] { ++notified; });
    const int generation = lifecycle.generation();
    lifecycle.cancel();
    // The listener holds a reference to a local counter, so it has to go before the test returns.
    QObject::disconnect(connection);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(lifecycle.generation(), generation + 1);
    EXPECT_FALSE(lifecycle.preparing());
    EXPECT_FALSE(lifecycle.blockingMessage());
}

TEST(WindowsUpdateLifecycleTest, anOpenDialogHoldsTheUpdateBackUntilItCloses)
{
    Navigator navigator;
    navigator.resize(400, 300);
    navigator.push(new Route(QStringLiteral("/"), new QLabel(QStringLiteral("home"))));
    auto observer = std::make_unique<WindowsUpdateRouteObserver>();
    navigator.addObserver(observer.get());
    // The address is kept separately because the last check needs it after reset() has emptied the
    // pointer.
    const void *owner = observer.get();
    EXPECT_TRUE(canContinue(owner));
    EXPECT_EQ(WindowsUpdateLifecycle::instance().checkpoint(owner)->message,
              "Finish or close the open dialog before installing the update.");

    // An ordinary page on top of the first one does not block; only the dialog does.
    navigator.push(new Route(QStringLiteral("/page"), new QLabel(QStringLiteral("page"))));
    EXPECT_TRUE(canContinue(owner));
    showModalDialog(&navigator, new QLabel(QStringLiteral("dialog")));
    EXPECT_FALSE(canContinue(owner));
    navigator.pop();
    EXPECT_TRUE(canContinue(owner));

    observer.reset();
    EXPECT_FALSE(WindowsUpdateLifecycle::instance().hasCheckpoint(owner));
}

TEST(WindowsUpdateLifecycleTest, theWorkspaceHoldsTheUpdateBackWhileATabIsNotAtASafePoint)
{
    WebviewShellOptions options;
    options.config = CorvessenConfig::fromBuild();
    auto state = std::make_unique<WebviewShellState>(std::move(options));
    const void *owner = state.get();
    ASSERT_TRUE(WindowsUpdateLifecycle::instance().hasCheckpoint(owner));
    EXPECT_EQ(WindowsUpdateLifecycle::instance().checkpoint(owner)->message,
              "Finish editing or moving tabs before installing the update.");
    EXPECT_TRUE(canContinue(owner));

    WebviewTab *tab = state->selectedTab();
    const NativeCloseGuard guard
        = std::make_shared<const std::function<QCoro::Task<bool>()>>(allowClose);
    tab->closeGuard = guard;
    EXPECT_FALSE(canContinue(owner)) << "a guard without a readiness test";
    tab->guardReadinessOwner = guard;
    bool safe = false;
    // Reads the local by reference, so changing it below changes the answer without setting the
    // test again.
    tab->guardReadiness = [&] { return safe; };
    EXPECT_FALSE(canContinue(owner));
    safe = true;
    EXPECT_TRUE(canContinue(owner));
    // Wraps the same function in a new shared pointer. The readiness test belongs to one guard
    // object, so an equal function is not enough.
    tab->guardReadinessOwner
        = std::make_shared<const std::function<QCoro::Task<bool>()>>(allowClose);
    EXPECT_FALSE(canContinue(owner)) << "a readiness test of another guard";
    // With the guard gone, the closing flag alone must hold the update back.
    tab->closeGuard = nullptr;
    tab->closing = true;
    EXPECT_FALSE(canContinue(owner));
    tab->closing = false;

    const WindowsUpdateLifecycle::Checkpoint *checkpoint
        = WindowsUpdateLifecycle::instance().checkpoint(owner);
    EXPECT_TRUE(awaitTask(checkpoint->prepare()));

    state.reset();
    EXPECT_FALSE(WindowsUpdateLifecycle::instance().hasCheckpoint(owner));
}
