#include "host/app_delegate.h"
#include "tests/host/workspace_fixture.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A library whose quit checkpoint takes `delay` before it answers;
// `pending` counts the answers still on their way.
QCoro::Task<QVariant> answerAfter(std::chrono::milliseconds delay, std::shared_ptr<int> pending)
{
    ++*pending;
    co_await QCoro::sleepFor(delay);
    --*pending;
    co_return QVariant();
}

class AppDelegateTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        checkpoints = std::make_shared<int>(0);
    }

    // A late answer still on its way would outlive the test.
    void TearDown() override
    {
        EXPECT_TRUE(awaitCondition([this] { return *pendingAnswers == 0; }, 10s));
        WorkspaceFixture::TearDown();
    }

    // The library's handler of "willTerminate", answering after `delay`.
    void libraryAnswersAfter(std::chrono::milliseconds delay)
    {
        library.setMethodCallHandler(
            [delay, count = checkpoints, pending = pendingAnswers](MethodCall call) {
                if (call.method == u"willTerminate")
                    ++*count;
                return answerAfter(delay, pending);
            });
    }

    static void requestQuit()
    {
        // What quit(), the session manager and the last window closing all send.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    }

    MethodChannel library {QStringLiteral("corvessen/workspace_windows"),
                           MethodChannel::Side::Library, &engine};
    std::shared_ptr<int> checkpoints;
    std::shared_ptr<int> pendingAnswers = std::make_shared<int>(0);
    int terminations = 0;
    AppDelegate delegate {engine, [this] { ++terminations; }, 300ms};
};

} // namespace

TEST_F(AppDelegateTest, quitsOnceTheLibraryHasAnsweredTheCheckpoint)
{
    libraryAnswersAfter(50ms);
    requestQuit();

    EXPECT_TRUE(delegate.terminationPending());
    EXPECT_EQ(terminations, 0);
    ASSERT_TRUE(awaitCondition([this] { return terminations == 1; }, 250ms));
    EXPECT_EQ(*checkpoints, 1);
}

TEST_F(AppDelegateTest, quitsAtTheTimeLimitWhenTheLibraryDoesNotAnswer)
{
    libraryAnswersAfter(2s);
    requestQuit();

    // Well before the answer comes.
    ASSERT_TRUE(awaitCondition([this] { return terminations == 1; }, 1500ms));
    EXPECT_EQ(*checkpoints, 1);
}

TEST_F(AppDelegateTest, aLibraryWithoutTheHandlerDoesNotHoldTheQuitUp)
{
    library.setMethodCallHandler({});
    requestQuit();
    ASSERT_TRUE(awaitCondition([this] { return terminations == 1; }, 250ms));
}

TEST_F(AppDelegateTest, furtherRequestsAndALateAnswerChangeNothing)
{
    libraryAnswersAfter(500ms);
    requestQuit();
    requestQuit();
    mainWindow->close();
    ASSERT_TRUE(awaitCondition([this] { return terminations == 1; }));

    awaitTask(QCoro::sleepFor(400ms));
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(*checkpoints, 1);
}

TEST_F(AppDelegateTest, quitsAtOnceWithoutAWindowOfTheEngine)
{
    libraryAnswersAfter(0ms);
    mainWindow.reset();
    requestQuit();

    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(delegate.terminationPending());
    LibrarySide::settle();
    EXPECT_EQ(*checkpoints, 0);
}

TEST_F(AppDelegateTest, reopenBringsTheMainWindowBackOnlyWhenNothingIsShown)
{
    MainWindow *other = openWindow();
    mainWindow->hide();
    delegate.applicationShouldHandleReopen();
    EXPECT_TRUE(mainWindow->isHidden());

    other->hide();
    delegate.applicationShouldHandleReopen();
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(awaitCondition([this] { return mainWindow->isActiveWindow(); }));
}
