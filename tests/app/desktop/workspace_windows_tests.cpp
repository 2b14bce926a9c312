/*
 * Drives the windows service against the real host's main window and, in one test, against an
 * engine with no host. The fixture builds and initializes the service on its engine; tests open
 * windows through the service and then look at them from the host's side by view id, so both ends
 * are checked. Failures come out of awaited tasks as exceptions, which codeOf turns into strings
 * to compare. The last test goes the other way and calls the service from the host side of a
 * method channel.
 */
#include "app/desktop/workspace_views.h"
#include "app/desktop/workspace_windows.h"
#include "tests/host/workspace_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The library's windows service over the real host's main window.
class WindowsServiceTest : public WorkspaceFixture
{
protected:
    // The base set-up runs first, since the service is built on the fixture's engine. Awaiting
    // initialize() means that no test meets a service that is still starting.
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        service = std::make_unique<WorkspaceWindows>(&engine);
        awaitTask(service->initialize());
    }

    // Undoes SetUp in reverse: the service holds a pointer to the engine, so it is disposed and
    // destroyed before the base fixture is torn down.
    void TearDown() override
    {
        service->dispose();
        service.reset();
        WorkspaceFixture::TearDown();
    }

    std::unique_ptr<WorkspaceWindows> service;
};

// Gives the code of the PlatformException the task ends with, or an empty string if it succeeds.
// Exceptions of other types are not caught here.
QString codeOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const PlatformException &error) {
        return error.code();
    }
    return {};
}

// Drops the result of create(), because codeOf accepts only tasks without a value.
QCoro::Task<> createWindow(WorkspaceWindows *service)
{
    const std::optional<QPointF> anywhere;
    co_await service->create(anywhere, QStringLiteral("T"));
}

// Sets `done` once it has slept.
QCoro::Task<> flushSlowly(std::chrono::milliseconds duration, std::shared_ptr<bool> done)
{
    // Both parameters are held by value in the coroutine frame, so the flag stays alive through
    // the sleep whatever the caller does.
    co_await QCoro::sleepFor(duration);
    *done = true;
}

} // namespace

TEST(WindowsServiceWithoutHostTest, runsInOneWindowAndRefusesMore)
{
    UiEngine engine;
    WorkspaceWindows service(&engine);
    awaitTask(service.initialize());

    EXPECT_FALSE(service.supported());
    EXPECT_EQ(service.primaryViewId(), 0);
    EXPECT_EQ(codeOf(createWindow(&service)), QStringLiteral("windows_unavailable"));
    // Without a host these two calls do not throw as create() does: one answers 0 and the other
    // gives no value.
    EXPECT_EQ(awaitTask(service.prepareTransfer(0, QRectF(0, 0, 10, 10), 1)), 0);
    EXPECT_FALSE(awaitTask(service.locatePointer(QPointF(1, 1), 0)).has_value());
}

TEST_F(WindowsServiceTest, aNewWindowShowsItsRegisteredContentAndClosesThroughTheLibrary)
{
    ASSERT_TRUE(service->supported());
    new WorkspaceViews(*service, engine);
    const WorkspaceWindowInfo info
        = awaitTask(service->create(std::nullopt, QStringLiteral("Fleet — Corvessen")));
    MainWindow *window = host().windowForViewId(info.viewId);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fleet — Corvessen"));
    awaitTask(service->waitForView(info.viewId));

    // View 0 is the main window, and registering content for it is refused. Only the id that
    // create() returned is accepted.
    EXPECT_THROW(service->setContent(0, [] { return new QLabel; }), WorkspaceWindowException);
    service->setContent(info.viewId, [] { return new QLabel(QStringLiteral("detached")); });
    auto *shown = qobject_cast<QLabel *>(window->engineView()->content());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("detached"));

    const QMap<ViewId, QRectF> geometry = awaitTask(service->captureGeometry());
    EXPECT_EQ(geometry.keys(), (QList<ViewId> {0, info.viewId}));
    // No size was passed to create(), so this is the size a window gets by default.
    EXPECT_EQ(geometry.value(info.viewId).size(), QSizeF(1100, 760));

    // The user closes it: without a workspace to dock into, it just closes.
    window->close();
    // Closing reaches the host and the service at different moments, so each list is polled in
    // turn. Waiting for the closed view afterwards has to end with an error code and not hang.
    ASSERT_TRUE(awaitCondition([&] { return host().windows().isEmpty(); }));
    EXPECT_TRUE(awaitCondition([&] { return service->windows().isEmpty(); }));
    EXPECT_EQ(codeOf(service->waitForView(info.viewId)), QStringLiteral("window_closed"));
}

TEST_F(WindowsServiceTest, thePointerIsFoundOverTheWindowInFront)
{
    // Top left near the top left of the small offscreen screen (the host's
    // screen coordinates grow upwards).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With y growing upwards, a screen 800 high gives y = 750, which is 50 below the top edge.
    const WorkspaceWindowInfo info = awaitTask(
        service->create(QPointF(50, screen.height() - 50), QStringLiteral("T"), QSizeF(640, 420)));
    awaitTask(service->show(info.viewId));
    MainWindow *window = host().windowForViewId(info.viewId);
    ASSERT_TRUE(awaitCondition([window] { return window->isActiveWindow(); }));
    // The offscreen screen stacks windows by where they are, not by
    // activation: only the new window may be under the point.
    mainWindow->hide();

    const auto location = awaitTask(service->locatePointer(QPointF(30, 60), info.viewId));
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->viewId, info.viewId);
    EXPECT_EQ(location->localPosition, QPointF(30, 60));
    // A coordinate that is not a number is an error, unlike a point with no window under it, which
    // gives an empty result.
    EXPECT_THROW(awaitTask(service->locatePointer(QPointF(qQNaN(), 0), 0)),
                 WorkspaceWindowException);
}

TEST_F(WindowsServiceTest, theQuitCheckpointAnswersWithinTwoSecondsEvenWhenTheFlushTakesLonger)
{
    int flushes = 0;
    const auto flushed = std::make_shared<bool>(false);
    // The handler counts its calls and starts a three-second flush. The quit path has to pass
    // false, so a failing flush is not asked to raise an error.
    service->onFlush = [&flushes, flushed](bool failOnError) {
        EXPECT_FALSE(failOnError);
        ++flushes;
        return flushSlowly(3s, flushed);
    };
    const MethodChannel quit(QStringLiteral("corvessen/workspace_windows"),
                             MethodChannel::Side::Host, &engine);
    QElapsedTimer clock;
    clock.start();
    // Both requests are made before either is awaited, so the second arrives while the first flush
    // is still running. The count of 1 below shows that they share it.
    auto first = quit.invokeMethod(QStringLiteral("willTerminate"));
    auto second = quit.invokeMethod(QStringLiteral("willTerminate"));
    awaitTask(std::move(first), 4s);
    awaitTask(std::move(second), 4s);
    // Two waits of two seconds one after the other would take about 4000 ms and break the upper
    // bound. The lower bound catches an answer that does not wait for the flush at all.
    EXPECT_LT(clock.elapsed(), 3500);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(flushes, 1);
    // The flush itself goes on, and ends in this test.
    EXPECT_TRUE(awaitCondition([&] { return *flushed; }, 5s));
}
