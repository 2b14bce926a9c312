// My account through the boot screen with its mobile form forced, against
// the demo platform: opened from a map tab's account menu, a save the
// platform refuses, a password change that moves the session, a connect
// link, and a deletion up to the account-deleted card.
#include "app/native_account/screens/native_account_dialog.h"
#include "app/native_account/screens/native_account_document_screen.h"
#include "app/native_account/screens/native_account_screen.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/workspace/webview_shell.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "toolkit/widgets/navigator.h"
#include "tools/demo_platform/routes/account_routes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QUuid>
#include <QWebEnginePage>

using namespace auth_test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the real screens against the demo platform, whose state the tests also read directly.
// Widgets are looked up afresh on each call, because dialogs and sections come and go while a test
// runs. Steps that assert return nothing, as the ASSERT macros need a void function, and lookups
// report a missing widget as null.
class BootAccountTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        // The offline stores a deletion checks for unsent pre-starts.
        engine.registerPlugin(new StandardAppDirectories);
        const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // A queue file left by an earlier test would hold a pre-start and stop the next deletion,
        // so the folder is emptied. removeRecursively takes the folder itself away too, which is
        // why it is made again.
        QDir(support).removeRecursively();
        QDir().mkpath(support);
    }

    // A reference to the live state: a test can set a switch here before the platform answers, or
    // check what a form changed.
    static DemoAccountPages &pages() { return demo().state().feature<DemoAccountPages>(); }
    // The account has to exist, since the result is dereferenced. After a deletion, ask account()
    // itself instead.
    static DemoAccountUser &user()
    {
        return pages().user(*demo().state().account(DemoPlatformFixture::kDemoManagerId));
    }

    // Signed in on a fresh device, the boot screen in its mobile form.
    void signInMobile(bool mobile = true)
    {
        app = new CorvessenApp(CorvessenConfig::fromBuild());
        // Forced before the window is shown. The size below is the same for both forms, so this
        // flag and not the width decides which one a test gets.
        app->bootScreen()->forceMobileForm(mobile);
        app->resize(1100, 760);
        app->show();
        ASSERT_TRUE(waitForCard(u"Welcome to Corvessen"_s)) << shownTitle().toStdString();
        pressCardButton();
        signInInWindow();
        ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
        // The home showing doesn't yet mean the session cookie can be read, so it is waited for
        // separately; the password test compares against it.
        ASSERT_TRUE(awaitCondition([] { return primarySession().has_value(); }));
    }

    // The map tab's account button, once the map shows.
    DesktopNativeProfileButton *mapAccountButton()
    {
        tap(launcherCard(u"Live Map"_s));
        DesktopNativeProfileButton *button = nullptr;
        awaitCondition(
            [&] {
                // More than one such button can exist in the window. The one wanted is visible and
                // has its profile action set, since calling an unset one would throw.
                for (auto *found : app->findChildren<DesktopNativeProfileButton *>()) {
                    if (found->isVisible() && found->inputs().profile)
                        button = found;
                }
                return button != nullptr;
            },
            kPageLimit);
        return button;
    }

    // Null while My account is closed, which the tests use as the sign that it has gone.
    NativeAccountScreen *screen() const { return app->findChild<NativeAccountScreen *>(); }

    // My account from the map tab's menu, once its page has loaded.
    NativeAccountScreen *openMyAccount()
    {
        DesktopNativeProfileButton *button = mapAccountButton();
        if (!button)
            return nullptr;
        // Calls the menu entry's action directly, without opening the menu.
        button->inputs().profile();
        NativeAccountScreen *shown = nullptr;
        awaitCondition(
            [&] {
                // Looked up on each try, as the screen may not exist at first. Visible isn't
                // enough: the tests read data() straight away, so it must be there and the loading
                // over.
                shown = screen();
                return shown && shown->isVisible() && shown->data() && !shown->loading();
            },
            kPageLimit);
        return shown;
    }

    // Finds by object name and type together. Anything that isn't a button, such as a label, needs
    // T given, or the result is null.
    template<class T = QAbstractButton> T *control(const QString &key) const
    {
        return screen() ? screen()->findChild<T *>(key) : nullptr;
    }

    // A click on a disabled button does nothing in Qt, and the test would fail much later for an
    // unclear reason, so being enabled is asserted first.
    void press(const QString &key)
    {
        auto *button = control(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }

    // Searched under My account's own navigator, so a dialog elsewhere in the window isn't taken
    // for it.
    NativeAccountDialog *dialog() const
    {
        return screen() ? screen()->navigator()->findChild<NativeAccountDialog *>() : nullptr;
    }

    // Busy covers a change being sent and loading the page being read. A closed screen doesn't
    // count as idle, so the wait then runs out and gives false.
    bool waitIdle()
    {
        return awaitCondition([&] { return screen() && !screen()->busy() && !screen()->loading(); },
                              kPageLimit);
    }

    // Empty when there is no dialog, no error line, or a hidden one. Waiting for a text that isn't
    // empty therefore means waiting until the user can see the error.
    QString dialogError() const
    {
        auto *line
            = dialog() ? dialog()->findChild<QLabel *>(u"native-account-dialog-error"_s) : nullptr;
        return line && line->isVisible() ? line->text() : QString();
    }

    void shootBoth(const QString &name)
    {
        // Returns before the theme is touched, so a run without pictures doesn't switch themes at
        // all. Otherwise the light theme is in force again at the end.
        if (!screenshotsWanted())
            return;
        shoot(app, name + u"-light"_s);
        platformTheme().setValue(CVTheme::dark);
        shoot(app, name + u"-dark"_s);
        platformTheme().setValue(CVTheme::light);
    }

    // `theme` in force from the dialog on, for its picture.
    void deleteToTheCard(CVTheme theme)
    {
        ASSERT_TRUE(openMyAccount());
        platformTheme().setValue(theme);
        press(u"native-account-section-deleteAccount"_s);
        press(u"native-account-delete"_s);
        ASSERT_TRUE(awaitCondition([&] { return dialog() != nullptr; }));
        // The first press leads on to the second step, where the word and the checkbox are; the
        // same button then deletes.
        dialog()->mainButton()->click();
        auto *confirm = dialog()->findChild<QLineEdit *>(u"native-account-delete-confirm"_s);
        ASSERT_TRUE(confirm);
        // Lower case with spaces around it has to be accepted as the word DELETE. The button still
        // stays disabled here, and becomes enabled once the box is ticked with this same text in
        // place.
        confirm->setText(u" delete "_s);
        EXPECT_FALSE(dialog()->mainButton()->isEnabled())
            << "the pending work is acknowledged first";
        auto *acknowledge
            = dialog()->findChild<QCheckBox *>(u"native-account-delete-acknowledge"_s);
        ASSERT_TRUE(acknowledge);
        acknowledge->setChecked(true);
        ASSERT_TRUE(dialog()->mainButton()->isEnabled());
        // The theme's name is part of the picture's name, so the light and the dark deletion test
        // don't overwrite each other's picture.
        shoot(app, u"account-delete-step-2-"_s + cvThemeName(CV::of(screen())));
        dialog()->mainButton()->click();
        // The failure text tells where it stopped: the title shown, the dialog's error, whether
        // the platform still has the account, and whether My account is still open.
        ASSERT_TRUE(waitForCard(u"Account deleted"_s))
            << shownTitle().toStdString() << " / " << dialogError().toStdString() << " / "
            << (demo().state().account(DemoPlatformFixture::kDemoManagerId) ? "kept" : "deleted")
            << " / " << (screen() ? "open" : "closed");
        EXPECT_FALSE(screen()) << "My account closed with the account";
        // Either outcome will do, the account gone or its old password refused. The && asks for a
        // sign-in only if the account is still there.
        EXPECT_FALSE(demo().state().account(DemoPlatformFixture::kDemoManagerId)
                     && demo().state().authenticate(u"demo@corvessen.test"_s, u"demo-password"_s))
            << "the platform no longer signs the account in";
    }
};

TEST_F(BootAccountTest, myAccountOpensFromAMapTabsMenuInTheMobileFormOnly)
{
    signInMobile();
    NativeAccountScreen *account = openMyAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->data()->profile.email, u"demo@corvessen.test"_s);
    EXPECT_TRUE(control(u"native-account-section-security"_s));
    EXPECT_TRUE(control(u"native-account-section-devices"_s));
    EXPECT_TRUE(control(u"native-account-edit-profile"_s));
    shootBoth(u"account-overview"_s);

    press(u"native-account-section-security"_s);
    EXPECT_EQ(account->section(), NativeAccountSection::security);
    // Google is linked: no password to change.
    EXPECT_FALSE(control(u"native-account-change-password"_s));
    shootBoth(u"account-security"_s);

    // The section buttons are on the overview, so the way from one section to another leads back
    // through it.
    press(u"native-account-overview"_s);
    press(u"native-account-section-devices"_s);
    auto *status = control<QLabel>(u"native-account-device-status"_s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().contains(u"no push notification service"_s));
    // Without a push service there is nothing to send a test through, so the button is there but
    // can't be pressed.
    EXPECT_FALSE(control(u"native-account-test-push"_s)->isEnabled());
    shootBoth(u"account-devices"_s);

    // A device's alerts switched off through the platform's form.
    const QString pixel = QString::number(DemoPlatformFixture::kDemoManagerId * 10 + 1);
    // The key ends in the device's id, built as the user's id times ten plus one: user 3 would
    // have device 31. It has to be the first of the user's devices, which is the one checked
    // below.
    press(u"native-account-device-alert-"_s + pixel);
    ASSERT_TRUE(waitIdle());
    // Read from the platform's state and not from the screen, so it proves that the form arrived.
    EXPECT_FALSE(user().devices.first().alertsOn);
    EXPECT_FALSE(account->error()) << account->error()->toStdString();
}

TEST_F(BootAccountTest, aSectionsDocumentOpensOnItsOwnPageWhileMyAccountWaits)
{
    signInMobile();
    NativeAccountScreen *account = openMyAccount();
    ASSERT_TRUE(account);
    press(u"native-account-section-qualifications"_s);
    QAbstractButton *view = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] { return (view = control(u"native-account-record-document"_s)) != nullptr; },
        kPageLimit));
    view->click();
    NativeAccountDocumentScreen *document = nullptr;
    // Looked for in the whole window and not under My account, since the document opens as a page
    // of its own.
    ASSERT_TRUE(awaitCondition(
        [&] { return (document = app->findChild<NativeAccountDocumentScreen *>()) != nullptr; },
        kPageLimit));
    EXPECT_TRUE(account->busy()) << "My account waits for the document";
    ASSERT_TRUE(awaitCondition([&] { return !document->loading(); }, kPageLimit));
    EXPECT_FALSE(document->error()) << document->error()->toStdString();
    // Leaving the page is what ends My account's wait. The document isn't used after this, as its
    // page is gone.
    Navigator::of(document)->pop();
    ASSERT_TRUE(awaitCondition([&] { return !account->busy(); }, kPageLimit));
    // Back on the section it was opened from, not on the overview.
    EXPECT_EQ(account->section(), NativeAccountSection::qualifications);
}

// The same button and the same action as in the mobile form, but here the web view goes to the
// platform's profile page.
TEST_F(BootAccountTest, theDesktopKeepsTheProfilePage)
{
    signInMobile(false);
    DesktopNativeProfileButton *button = mapAccountButton();
    ASSERT_TRUE(button);
    button->inputs().profile();
    ASSERT_TRUE(awaitCondition(
        [&] {
            QWebEnginePage *page = boot()->shell()->page();
            return page && page->url().path() == u"/profile/"_s;
        },
        kPageLimit));
    // Checked once the web page has arrived, so that a native screen would have had time to open.
    EXPECT_FALSE(screen());
}

TEST_F(BootAccountTest, aSaveThePlatformRefusesKeepsWhatWasTyped)
{
    signInMobile();
    ASSERT_TRUE(openMyAccount());
    // The address of another demo account. It is well formed, so the refusal has to come from the
    // platform and not from a check in the dialog.
    const QString taken = demo().state().account(DemoPlatformFixture::kDemoViewerId)->email;
    press(u"native-account-edit-profile"_s);
    ASSERT_TRUE(awaitCondition([&] { return dialog() != nullptr; }));
    QLineEdit *email = nullptr;
    // Found by the name given to screen readers, as the field is one of several of the same type.
    for (auto *edit : dialog()->findChildren<QLineEdit *>()) {
        if (edit->accessibleName() == u"Email"_s)
            email = edit;
    }
    ASSERT_TRUE(email);
    email->setText(taken);
    dialog()->mainButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return !dialogError().isEmpty(); }, kPageLimit));
    EXPECT_EQ(dialogError(), u"This email address is already in use by another user."_s);
    // The text stays and the button can be pressed again, so the user can correct the address
    // without starting over.
    EXPECT_EQ(email->text(), taken);
    EXPECT_TRUE(dialog()->mainButton()->isEnabled());
    // Neither side has changed: the platform still has the old address, and the screen doesn't
    // show the new one ahead of an accepted save.
    EXPECT_EQ(user().email, u"demo@corvessen.test"_s);
    EXPECT_EQ(screen()->data()->profile.email, u"demo@corvessen.test"_s);
}

TEST_F(BootAccountTest, anEditorAsksBeforeItThrowsAwayWhatWasTyped)
{
    signInMobile();
    ASSERT_TRUE(openMyAccount());
    // A function and not a pointer, because the question exists only after a cancel with changes.
    const auto discard = [&] {
        return screen()->navigator()->findChild<QAbstractButton *>(u"native-account-discard"_s);
    };
    press(u"native-account-edit-profile"_s);
    ASSERT_TRUE(awaitCondition([&] { return dialog() != nullptr; }));
    // With nothing typed, cancel closes the editor at once and asks nothing.
    dialog()->cancelButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return dialog() == nullptr; }));
    EXPECT_FALSE(discard());

    press(u"native-account-edit-profile"_s);
    ASSERT_TRUE(awaitCondition([&] { return dialog() != nullptr; }));
    QLineEdit *edit = dialog()->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    // Adding a letter makes the text differ whatever the field held, which is what brings up the
    // question.
    edit->setText(edit->text() + u"x"_s);
    dialog()->cancelButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return discard() != nullptr; }));
    // The editor stays open beneath the question, so what was typed isn't lost before the answer.
    EXPECT_TRUE(dialog());
    discard()->click();
    ASSERT_TRUE(awaitCondition([&] { return dialog() == nullptr; }));
    // The platform's name still equals the one the screen loaded, so discarding sent nothing.
    EXPECT_EQ(user().firstName, screen()->data()->profile.firstName);
}

TEST_F(BootAccountTest, afterAPasswordChangeTheNewSessionIsTheWebViewsAndTheKeychains)
{
    // A linked provider hides the password button, as the first test shows with Google. They are
    // cleared before signing in so that the page already loads without them.
    user().providers.clear();
    signInMobile();
    ASSERT_TRUE(openMyAccount());
    const std::optional<QString> before = primarySession();
    ASSERT_TRUE(before);
    press(u"native-account-section-security"_s);
    press(u"native-account-change-password"_s);
    ASSERT_TRUE(awaitCondition([&] { return dialog() != nullptr; }));
    dialog()->findChild<QLineEdit *>(u"native-account-new-password"_s)->setText(u"Tramline-42"_s);
    dialog()
        ->findChild<QLineEdit *>(u"native-account-confirm-password"_s)
        ->setText(u"Tramline-42"_s);
    dialog()->mainButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return dialog() == nullptr; }, kPageLimit))
        << dialogError().toStdString();
    std::optional<QString> after;
    // The web view and the keychain must both end up with the new session, and neither need have
    // it when the dialog closes. A keychain left on the old one would break the next start, so the
    // wait ends only when the two agree and differ from `before`.
    EXPECT_TRUE(awaitCondition(
        [&] {
            after = primarySession();
            return after && after != before && keychainEntry(kValue) == after;
        },
        kPageLimit))
        << "web view " << after.value_or(QString()).toStdString() << ", keychain "
        << keychainEntry(kValue).value_or(QString()).toStdString() << ", before "
        << before->toStdString();
    EXPECT_TRUE(demo().state().authenticate(u"demo@corvessen.test"_s, u"Tramline-42"_s));

    // My account goes on with the new session.
    screen()->refresh();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(screen()->error()) << screen()->error()->toStdString();
    press(u"native-account-overview"_s);
    press(u"native-account-section-devices"_s);
    press(u"native-account-device-alerts"_s);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(screen()->error()) << screen()->error()->toStdString();
}

TEST_F(BootAccountTest, aConnectLinkClosesMyAccountForThePlatformsPage)
{
    signInMobile();
    ASSERT_TRUE(openMyAccount());
    press(u"native-account-section-security"_s);
    press(u"native-account-connect-microsoft"_s);
    // My account has to close by itself, since the provider's sign-in goes on in the web view.
    ASSERT_TRUE(awaitCondition([&] { return !screen(); }, kPageLimit));
    // The platform's own page, which comes back to the security tab.
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The value of next is an address with a query of its own, /profile/?tab=security, so
            // it travels encoded and is compared in decoded form.
            QWebEnginePage *page = boot()->shell()->page();
            return page && page->url().path() == u"/connect-microsoft/"_s
                && QUrlQuery(page->url()).queryItemValue(u"next"_s, QUrl::FullyDecoded)
                == u"/profile/?tab=security"_s;
        },
        kPageLimit))
        << boot()->shell()->page()->url().toString().toStdString();
    // The home would cover the web view and with it the page just opened.
    EXPECT_FALSE(boot()->homeShown());
}

TEST_F(BootAccountTest, aPrestartWaitingOnThisDeviceStopsTheDeletion)
{
    signInMobile();
    ASSERT_TRUE(openMyAccount());
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A second queue on the file in the folder that SetUp emptied, so the app meets the entry as
    // one already saved on this device.
    OutboundQueue queue(
        std::make_shared<QueueDatabase>(QDir(support).filePath(u"corvessen_queue.db"_s)));
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The same uuid identifies the entry and stands in its payload, so that both describe one
    // pre-start.
    queue.enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                            std::nullopt, prestart_test::payload(uuid, 1001, {11}), {});
    press(u"native-account-section-deleteAccount"_s);
    press(u"native-account-delete"_s);
    ASSERT_TRUE(awaitCondition([&] { return dialog() != nullptr; }));
    dialog()->mainButton()->click();
    dialog()->findChild<QLineEdit *>(u"native-account-delete-confirm"_s)->setText(u"DELETE"_s);
    dialog()->findChild<QCheckBox *>(u"native-account-delete-acknowledge"_s)->setChecked(true);
    dialog()->mainButton()->click();
    QAbstractButton *ok = nullptr;
    // The deletion stops at a notice first. It has to be dismissed before the reason appears in
    // the dialog, so the test waits for the two one after the other.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return (ok = screen()->findChild<QAbstractButton *>(u"native-account-prestarts-ok"_s))
                != nullptr;
        },
        kPageLimit));
    ok->click();
    ASSERT_TRUE(awaitCondition([&] { return !dialogError().isEmpty(); }, kPageLimit));
    EXPECT_EQ(dialogError(),
              u"Finish uploading this device\u2019s saved pre-starts before deleting "
              u"your account."_s);
    // The check comes before the request: the platform still has the account, and the dialog keeps
    // the typed word for another try once the upload is done.
    EXPECT_TRUE(demo().state().account(DemoPlatformFixture::kDemoManagerId)) << "nothing was sent";
    EXPECT_EQ(dialog()->findChild<QLineEdit *>(u"native-account-delete-confirm"_s)->text(),
              u"DELETE"_s);
}

TEST_F(BootAccountTest, deletionEndsOnTheAccountDeletedCard)
{
    signInMobile();
    deleteToTheCard(CVTheme::light);
}

TEST_F(BootAccountTest, deletionEndsOnTheCardAlsoWhenTheDeletedPageSendsToSignIn)
{
    // Set before signing in, so the platform already answers this way when the deletion comes. The
    // page after a deletion then leads to sign-in, which must not be taken for an expired session:
    // the card has to be the same as in the test above.
    pages().accountDeletedRedirectsToLogin = true;
    signInMobile();
    deleteToTheCard(CVTheme::dark);
}

} // namespace
