/*
 * Checks how a messenger shows snack bars over its content: one at a time, with the rest queued in
 * the order asked for. A snack bar ends when it is hidden, when its duration is over or when its
 * action is pressed, and the next one then takes its place. Clearing drops both the one on show
 * and the queue. The fixture collects each shown message from the signal, so tests can tell what
 * appeared and not just what is current.
 */
#include "toolkit/widgets/snack_bar_messenger.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;

namespace {

class SnackBarMessengerTest : public ::testing::Test
{
protected:
    SnackBarMessengerTest()
    {
        messenger.setChild(content);
        messenger.resize(400, 300);
        messenger.show();
        QObject::connect(&messenger, &SnackBarMessenger::snackBarShown,
                         [this](const QString &message) { shown << message; });
    }

    QPushButton *actionButton() const
    {
        return messenger.findChild<QPushButton *>(QStringLiteral("snackBarAction"));
    }

    SnackBarMessenger messenger;
    QWidget *content = new QWidget;
    QStringList shown;
};

TEST_F(SnackBarMessengerTest, snackBarsShowOneAtATimeInTheOrderAskedFor)
{
    messenger.showSnackBar({.message = "first"});
    messenger.showSnackBar({.message = "second"});
    messenger.showSnackBar({.message = "third"});

    EXPECT_EQ(shown, QStringList({"first"}));
    // The snack bar on show is not counted, so three requests leave two in the queue.
    EXPECT_EQ(messenger.queuedCount(), 2);
    messenger.hideCurrentSnackBar();
    // The next one is up as soon as the hiding call returns, with no turn of the event loop.
    EXPECT_EQ(messenger.currentMessage(), "second");
    messenger.hideCurrentSnackBar();
    messenger.hideCurrentSnackBar();

    EXPECT_EQ(shown, QStringList({"first", "second", "third"}));
    EXPECT_EQ(messenger.currentMessage(), QString());
}

TEST_F(SnackBarMessengerTest, aSnackBarSitsAtTheBottomOverTheContent)
{
    messenger.showSnackBar({.message = "saved"});

    auto *view = messenger.findChild<QWidget *>(QStringLiteral("snackBar"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a gap of 16 below
    // puts it at 283.
    EXPECT_EQ(view->geometry().bottom(), 300 - 16 - 1);
    QWidget *onTop = messenger.childAt(view->geometry().center());
    // The topmost widget at that point may be a child of the snack bar, so a descendant counts
    // too.
    EXPECT_TRUE(onTop == view || view->isAncestorOf(onTop));
}

TEST_F(SnackBarMessengerTest, theNextShowsWhenTheDurationIsOver)
{
    messenger.showSnackBar({.message = "brief", .duration = 20ms});
    messenger.showSnackBar({.message = "next"});

    // "brief" was announced before the wait began, so the signal awaited here is the next one.
    EXPECT_EQ(awaitTask(qCoro(&messenger, &SnackBarMessenger::snackBarShown)), "next");
}

TEST_F(SnackBarMessengerTest, pressingTheActionRunsItAndHidesTheSnackBar)
{
    int undone = 0;
    messenger.showSnackBar(
        {.message = "deleted", .actionLabel = "Undo", .onAction = [&] { ++undone; }});
    messenger.showSnackBar({.message = "next"});

    ASSERT_NE(actionButton(), nullptr);
    actionButton()->click();

    EXPECT_EQ(undone, 1);
    EXPECT_EQ(messenger.currentMessage(), "next");
}

TEST_F(SnackBarMessengerTest, anActionMayClearTheSnackBars)
{
    // The action changes the messenger while its own press is still being handled. Clearing drops
    // "stale" from the queue, and "fresh" then shows at once, since nothing is left before it.
    messenger.showSnackBar({.message = "one", .actionLabel = "Clear", .onAction = [&] {
                                messenger.clearSnackBars();
                                messenger.showSnackBar({.message = "fresh"});
                            }});
    messenger.showSnackBar({.message = "stale"});

    actionButton()->click();

    EXPECT_EQ(shown, QStringList({"one", "fresh"}));
    EXPECT_EQ(messenger.queuedCount(), 0);
}

TEST_F(SnackBarMessengerTest, clearSnackBarsDropsTheQueue)
{
    messenger.showSnackBar({.message = "one"});
    messenger.showSnackBar({.message = "two"});

    messenger.clearSnackBars();

    EXPECT_EQ(messenger.currentMessage(), QString());
    EXPECT_EQ(messenger.queuedCount(), 0);
    // Clearing does not move the queue on: "two" goes without ever being shown.
    EXPECT_EQ(shown, QStringList({"one"}));
}

TEST_F(SnackBarMessengerTest, contentFindsItsMessenger)
{
    auto *button = new QPushButton(content);
    QWidget lone;

    EXPECT_EQ(SnackBarMessenger::of(button), &messenger);
    EXPECT_EQ(SnackBarMessenger::of(&lone), nullptr);
}

} // namespace
