// The frame every account dialog shares, offscreen on a navigator of its own.
#include "app/native_account/screens/native_account_dialog.h"
#include "app/widgets/cv_button.h"
#include "tests/support/async.h"
#include "toolkit/widgets/navigator.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh navigator with a plain route at the bottom, so popping a dialog leaves
// that route in place. `closed` holds the task of the dialog opened last, and tests pop the dialog
// before awaiting it.
class NativeAccountDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        navigator = new Navigator;
        navigator->resize(800, 600);
        [[maybe_unused]] QCoro::Task<QVariant> first = navigator->push(new Route(u"/"_s));
        navigator->show();
    }

    void TearDown() override { delete navigator; }

    // Opens a frame, lets `configure` set it up, and waits until it shows.
    NativeAccountDialog *open(std::function<void(NativeAccountDialog *)> configure)
    {
        // `configure` is captured by value, so the builder does not depend on the parameter of
        // open() if it runs later. Cancel is counted in the fixture before `configure` runs, which
        // lets a test replace that handler.
        const CVBuilder build = [this, configure](QWidget *parent) -> QWidget * {
            auto *frame = new NativeAccountDialog(u"Edit profile"_s, u"Save profile"_s, parent);
            frame->setOnCancel([this] { ++cancels; });
            configure(frame);
            return frame;
        };
        closed = showNativeAccountDialog(navigator, build);
        // The outcome of the wait is not checked here; if no frame appears, the lookup below gives
        // null and the test's ASSERT_TRUE reports it.
        awaitCondition([&] { return navigator->findChild<NativeAccountDialog *>() != nullptr; });
        return navigator->findChild<NativeAccountDialog *>();
    }

    Navigator *navigator = nullptr;
    std::optional<QCoro::Task<QVariant>> closed;
    int cancels = 0;
};

TEST_F(NativeAccountDialogTest, aBusyDialogSaysSavingAndNeitherButtonReacts)
{
    for (const bool destructive : {false, true}) {
        SCOPED_TRACE(destructive ? "destructive" : "plain");
        int mains = 0;
        NativeAccountDialog *frame = open([&](NativeAccountDialog *made) {
            made->setDestructive(destructive);
            made->setOnMain([&] { ++mains; });
        });
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->mainButton()->objectName(), u"native-account-dialog-action"_s);
        EXPECT_EQ(frame->mainButton()->label(), u"Save profile"_s);
        // A colour of its own is set just for a destructive action; the plain button has none.
        EXPECT_EQ(frame->mainButton()->colour().has_value(), destructive);
        frame->setBusy(true);
        EXPECT_EQ(frame->mainButton()->label(), u"Saving…"_s);
        // Both buttons are clicked while busy, and the counters must stay at zero; the click after
        // setBusy(false) then proves that the handler was connected all along.
        frame->mainButton()->click();
        frame->cancelButton()->click();
        EXPECT_EQ(mains, 0);
        EXPECT_EQ(cancels, 0);
        frame->setBusy(false);
        EXPECT_EQ(frame->mainButton()->label(), u"Save profile"_s);
        frame->mainButton()->click();
        EXPECT_EQ(mains, 1);
        // The dialog is popped and its task awaited before the next round, because open() looks up
        // a frame by type and could otherwise find the old one.
        navigator->pop();
        awaitTask(std::move(*closed));
    }
}

TEST_F(NativeAccountDialogTest, withoutAMainActionOnlyCancelWorksAndEscapeIsTheDialogs)
{
    int backs = 0;
    // Sets a back action but no main action, which is what leaves the main button disabled.
    NativeAccountDialog *frame
        = open([&](NativeAccountDialog *made) { made->setOnBack([&] { ++backs; }); });
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->mainButton()->isEnabled());
    frame->cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    // Neither a click outside nor Escape closes it: Escape is its back action.
    QTest::mouseClick(navigator, Qt::LeftButton, {}, QPoint(5, 5));
    // Sent to a button inside the frame, as if it had focus, so the key has to travel up from
    // there to reach the dialog's back action.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->cancelButton(), &escape);
    EXPECT_EQ(backs, 1);
    // A close could finish a little later, so this gives it time to happen before the navigator is
    // asked.
    QTest::qWait(50);
    EXPECT_TRUE(navigator->canPop()) << "the dialog stays open";
    navigator->pop();
    awaitTask(std::move(*closed));
}

} // namespace
