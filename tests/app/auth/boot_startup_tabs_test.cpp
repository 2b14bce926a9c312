// The boot screen's part in the workspace's account, end to end: a resumed
// boot brings back the account's last workspace, else its start-up tab set,
// never another account's; and the shell's "save tabs as a set" goes through
// the save dialog into the account's saved tabs.
#include "app/account/saved_tabs_account.h"
#include "app/prestart_data/api/handset_identity.h"
#include "app/saved_tabs/saved_tabs_form_field.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "app/tracker_bluetooth/ruptela_session.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/directories/app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"
#include "tools/demo_platform/routes/account_session_routes.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>

using namespace auth_test;

namespace {

QCoro::Task<QString> fixedDirectory(QString directory)
{
    co_return directory;
}

QUrl platformPage(const QString &path)
{
    return platformRoot().resolved(QUrl(path));
}

SavedTabsAccount accountOf(const DemoAccount &demoAccount)
{
    SavedTabsAccount account;
    account.origin = QUrl(CorvessenConfig::fromBuild().platformOrigin());
    account.websiteUserId = demoAccount.websiteUserId;
    account.name = demoAccount.name;
    account.email = demoAccount.email;
    account.isSuperuser = demoAccount.isSuperuser;
    return account;
}

SavedTabEntry savedPage(const QString &id, const QString &title, const QString &path)
{
    SavedTabEntry entry;
    entry.id = id;
    entry.title = title;
    entry.url = platformPage(path);
    return entry;
}

QString pathOf(const WebviewTab *tab)
{
    if (!tab)
        return {};
    const std::optional<QUrl> url = tab->status.url ? tab->status.url : tab->targetUrl;
    return url ? url->path() : QString();
}

// The paths of the web tabs of every window, as their pages report them.
QStringList openPaths(const WebviewShellState &state)
{
    QStringList paths;
    for (const WebviewTab *tab : state.visibleTabs()) {
        if (const QString path = pathOf(tab); !path.isEmpty())
            paths.append(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class BootStartupTabsTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        engine.registerPlugin(new TemporaryDirectories(folder.path()));
        useLocalAuthentication(localAuthenticationService());
    }

    // The PAM service that checks the local password at a resume.
    virtual QString localAuthenticationService() const { return PamServices::permit; }

    SupportDirectoryProvider directory() const
    {
        return [path = folder.path()] { return fixedDirectory(path); };
    }

    const DemoAccount &demoAccount(qint64 websiteUserId)
    {
        return *demo().state().account(websiteUserId);
    }

    // A start of the app with a saved sign-in of the account: its session in
    // the keychain, none in the web view, as after a restart.
    void startSignedInAs(qint64 websiteUserId)
    {
        closeApp();
        awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));
        const DemoState::Session session = demo().signIn(websiteUserId);
        AuthGate gate({CorvessenConfig::fromBuild(),
                       keychain.data(),
                       nullptr,
                       nullptr,
                       &primaryCookieStore(),
                       {}});
        awaitTask(gate.markLoggedIn());
        awaitTask(keychain->write(kValue, session.key));
        startApp();
        ASSERT_TRUE(awaitCondition([&] { return boot()->isReady(); }, kPageLimit))
            << shownTitle().toStdString();
    }

    WebviewShellState &shellState() { return *boot()->shell()->state(); }

    bool workspaceShows(const QStringList &paths)
    {
        return awaitCondition(
            [&] {
                return boot()->shell() && !boot()->homeShown() && openPaths(shellState()) == paths;
            },
            kPageLimit);
    }

    // Every tab of the shell has loaded its page.
    bool pagesLoaded()
    {
        return awaitCondition(
            [&] {
                for (const WebviewTab *tab : shellState().visibleTabs()) {
                    if (!tab->status.url || tab->status.loading || !tab->status.restorable)
                        return false;
                }
                return true;
            },
            kPageLimit);
    }

    // The account's recovery file as the next start reads it.
    QStringList recoveredPaths(qint64 websiteUserId)
    {
        WorkspaceSessionStore store(directory());
        const WorkspaceSessionSnapshot snapshot
            = awaitTask(store.load(*accountOf(demoAccount(websiteUserId)).scope()));
        QStringList paths;
        for (const WorkspaceWindowSnapshot &window : snapshot.windows) {
            for (const WorkspaceTabSnapshot &tab : window.tabs) {
                if (tab.page)
                    paths.append(tab.page->url.path());
            }
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The start-up work of a start that restores nothing has run: the
    // account's recovery file is bound and the home still shows.
    bool startupDoneAtHome()
    {
        return awaitCondition(
                   [&] { return boot()->shell() && shellState().workspaceRecoveryActive(); },
                   kPageLimit)
            && boot()->homeShown();
    }

    // A first run of the manager's: the home, then two pages in the
    // workspace, which its recovery file records.
    void runManagerWithTwoPages()
    {
        startSignedInAs(DemoPlatformFixture::kDemoManagerId);
        ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
        tap(launcherCard(QStringLiteral("Dashboard")));
        ASSERT_TRUE(awaitCondition([&] { return boot()->shell() && !boot()->homeShown(); }));
        shellState().openTab(platformPage(QStringLiteral("/guides/")));
        ASSERT_TRUE(workspaceShows({QStringLiteral("/"), QStringLiteral("/guides/")}));
        ASSERT_TRUE(pagesLoaded());
        ASSERT_TRUE(awaitCondition(
            [&] {
                return recoveredPaths(DemoPlatformFixture::kDemoManagerId)
                    == QStringList({QStringLiteral("/"), QStringLiteral("/guides/")});
            },
            kPageLimit))
            << "the workspace was not recorded: "
            << recoveredPaths(DemoPlatformFixture::kDemoManagerId).join(u' ').toStdString();
    }

    // A command of the host's web-tabs menu, from the main window.
    void askTheMenu(const QString &method)
    {
        awaitTask(webTabsMenu.invokeMethod(method, QVariantMap {{QStringLiteral("viewId"), 0}}));
    }

    static SavedTabsDialogFrame *shownSaveDialog()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *frame = qobject_cast<SavedTabsDialogFrame *>(widget);
                frame && frame->isVisible())
                return frame;
        }
        return nullptr;
    }

    // The snack bars the app shows from now on.
    QStringList &recordMessages()
    {
        SnackBarMessenger *messenger = SnackBarMessenger::of(boot());
        EXPECT_TRUE(messenger);
        if (messenger)
            QObject::connect(messenger, &SnackBarMessenger::snackBarShown, messenger,
                             [this](const QString &message) { messages.append(message); });
        return messages;
    }

    // The platform's account check names this account for the session it
    // is given, whoever signed in with it.
    void accountCheckAnswers(const DemoAccount &account, bool superuser)
    {
        demo().state().feature<DemoAccountSessionKnobs>().body
            = QJsonDocument(QJsonObject {
                                {QStringLiteral("website_user_id"), account.websiteUserId},
                                {QStringLiteral("name"), account.name},
                                {QStringLiteral("email"), account.email},
                                {QStringLiteral("is_superuser"), superuser},
                                {QStringLiteral("is_isolated"), false},
                            })
                  .toJson(QJsonDocument::Compact);
    }

    QTemporaryDir folder;
    QStringList messages;
};

// A computer that cannot check the account's password (root, whose password
// is locked): a relaunch shows the locked card.
class BootStartupTabsWithoutUnlockTest : public BootStartupTabsTest
{
protected:
    QString localAuthenticationService() const override
    {
        return QStringLiteral("no-such-service");
    }
};

} // namespace

TEST_F(BootStartupTabsTest, aResumedBootRestoresTheAccountsOwnWorkspaceOnly)
{
    runManagerWithTwoPages();
    if (HasFatalFailure())
        return;

    // Another account's start: the home, and nothing of the manager's.
    startSignedInAs(DemoPlatformFixture::kDemoAdminId);
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    ASSERT_TRUE(startupDoneAtHome());
    EXPECT_FALSE(openPaths(shellState()).contains(QStringLiteral("/guides/")))
        << openPaths(shellState()).join(u' ').toStdString();
    EXPECT_EQ(recoveredPaths(DemoPlatformFixture::kDemoManagerId),
              QStringList({QStringLiteral("/"), QStringLiteral("/guides/")}));

    // The manager again: the workspace comes back and shows, its pages load.
    startSignedInAs(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(workspaceShows({QStringLiteral("/"), QStringLiteral("/guides/")}))
        << openPaths(shellState()).join(u' ').toStdString();
    EXPECT_TRUE(pagesLoaded());
    EXPECT_EQ(pathOf(shellState().selectedTab()), QStringLiteral("/guides/"));
    // The restore's own selections are no trail to go back along.
    EXPECT_TRUE(shellState().selectionHistoryIds().isEmpty())
        << shellState().selectionHistoryIds().join(u' ').toStdString();
    shoot(app, QStringLiteral("boot-restored-workspace"));
}

// What the user does while the start-up work waits for the platform wins:
// the last workspace does not come back over it, and the workspace the user
// opened is the one recorded from then on.
TEST_F(BootStartupTabsTest, aClickOnTheHomeDuringStartupWinsOverTheRestore)
{
    runManagerWithTwoPages();
    if (HasFatalFailure())
        return;
    DemoAccountSessionKnobs &accountCheck = demo().state().feature<DemoAccountSessionKnobs>();
    accountCheck.stall = 3s;
    startSignedInAs(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    ASSERT_TRUE(awaitCondition([&] { return accountCheck.requests == 1; }))
        << "the start-up did not ask who is signed in";
    tap(launcherCard(QStringLiteral("Dashboard")));

    ASSERT_TRUE(awaitCondition(
        [&] {
            return recoveredPaths(DemoPlatformFixture::kDemoManagerId)
                == QStringList({QStringLiteral("/")});
        },
        kPageLimit))
        << recoveredPaths(DemoPlatformFixture::kDemoManagerId).join(u' ').toStdString();
    EXPECT_FALSE(boot()->homeShown());
    EXPECT_EQ(openPaths(shellState()), QStringList({QStringLiteral("/")}));
}

TEST_F(BootStartupTabsTest, withoutARecoveryFileTheStartupTabSetOpens)
{
    const SavedTabsAccount manager = accountOf(demoAccount(DemoPlatformFixture::kDemoManagerId));
    SavedTabsStore store(nullptr, directory());
    const QList<SavedTabEntry> tabs {
        savedPage(QStringLiteral("t1"), QStringLiteral("Apps"), QStringLiteral("/apps/")),
        savedPage(QStringLiteral("t2"), QStringLiteral("Guides"), QStringLiteral("/guides/")),
    };
    awaitTask(store.save(
        manager,
        {{{QStringLiteral("s1"), QStringLiteral("Mornings"), tabs, QStringLiteral("t1")}},
         QStringLiteral("s1")}));

    // The set opens beside the workspace's start-up home page, which only a
    // restored workspace replaces.
    startSignedInAs(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(
        workspaceShows({QStringLiteral("/"), QStringLiteral("/apps/"), QStringLiteral("/guides/")}))
        << (boot()->shell() ? openPaths(shellState()).join(u' ').toStdString() : "no shell");
    ASSERT_TRUE(pagesLoaded());
    EXPECT_EQ(pathOf(shellState().selectedTab()), QStringLiteral("/apps/"));

    // The set is not the start-up set of another account.
    startSignedInAs(DemoPlatformFixture::kDemoAdminId);
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    ASSERT_TRUE(startupDoneAtHome());
    EXPECT_FALSE(openPaths(shellState()).contains(QStringLiteral("/apps/")));
}

TEST_F(BootStartupTabsTest, theShellSavesItsOpenTabsAsANamedSet)
{
    runManagerWithTwoPages();
    if (HasFatalFailure())
        return;
    recordMessages();

    // "Save tabs as a set…" from the host's menu.
    askTheMenu(QStringLiteral("saveTabSet"));
    ASSERT_TRUE(awaitCondition([&] { return shownSaveDialog() != nullptr; }, kPageLimit));
    SavedTabsDialogFrame *dialog = shownSaveDialog();
    QStringList rows;
    for (const QWidget *row : dialog->findChildren<QWidget *>()) {
        if (row->objectName().startsWith(u"save-tab-row-"))
            rows.append(row->objectName());
    }
    EXPECT_EQ(rows.size(), 2) << rows.join(u' ').toStdString();
    QLineEdit *name = dialog->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("Depot run"));
    shoot(app, QStringLiteral("boot-save-tab-set"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(awaitCondition([&] {
        return messages.contains(QStringLiteral("Saved \u201CDepot run\u201D."));
    })) << messages.join(u'|').toStdString();

    SavedTabsStore store(nullptr, directory());
    const SavedTabsDocument saved
        = awaitTask(store.load(accountOf(demoAccount(DemoPlatformFixture::kDemoManagerId))));
    ASSERT_EQ(saved.sets.size(), 1);
    EXPECT_EQ(saved.sets.first().name, QStringLiteral("Depot run"));
    QStringList paths;
    for (const SavedTabEntry &tab : saved.sets.first().tabs)
        paths.append(tab.url.path());
    EXPECT_EQ(paths, QStringList({QStringLiteral("/"), QStringLiteral("/guides/")}));
    ASSERT_TRUE(saved.sets.first().selectedTabId);
    EXPECT_EQ(saved.sets.first().tabs.last().id, *saved.sets.first().selectedTabId)
        << "the selected tab was not kept";
}

// Checking who is signed in again: the same account keeps everything, other
// rights reach the workspace, another account resets it.
TEST_F(BootStartupTabsTest, aVerifiedAccountWithOtherRightsRebuildsAndAnotherOneResets)
{
    runManagerWithTwoPages();
    if (HasFatalFailure())
        return;
    recordMessages();
    const DemoAccount &manager = demoAccount(DemoPlatformFixture::kDemoManagerId);
    RuptelaSession *tracker = app->ruptela();
    tracker->setOwner(QStringLiteral("tracker of the manager"));
    EXPECT_FALSE(shellState().options().isSuperuser);

    accountCheckAnswers(manager, true);
    askTheMenu(QStringLiteral("savedTabs"));
    ASSERT_TRUE(awaitCondition([&] { return shellState().options().isSuperuser; }, kPageLimit));
    accountCheckAnswers(manager, false);
    askTheMenu(QStringLiteral("savedTabs"));
    ASSERT_TRUE(awaitCondition([&] { return !shellState().options().isSuperuser; }, kPageLimit));
    EXPECT_EQ(tracker->owner(), QStringLiteral("tracker of the manager"));
    EXPECT_FALSE(boot()->homeShown());
    EXPECT_EQ(openPaths(shellState()),
              QStringList({QStringLiteral("/"), QStringLiteral("/guides/")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // The same session now belongs to the administrator: the manager's
    // workspace goes, the home shows, and the feature asked for fails.
    accountCheckAnswers(demoAccount(DemoPlatformFixture::kDemoAdminId), true);
    askTheMenu(QStringLiteral("savedTabs"));
    ASSERT_TRUE(awaitCondition(
        [&] {
            return messages.contains(
                QStringLiteral("Your primary account changed. Open the requested feature again."));
        },
        kPageLimit))
        << messages.join(u'|').toStdString();
    ASSERT_TRUE(waitForHome());
    EXPECT_EQ(tracker->owner(), std::nullopt);
    EXPECT_TRUE(!boot()->shell() || !openPaths(shellState()).contains(QStringLiteral("/guides/")));
    EXPECT_EQ(recoveredPaths(DemoPlatformFixture::kDemoManagerId),
              QStringList({QStringLiteral("/"), QStringLiteral("/guides/")}));
}

TEST_F(BootStartupTabsTest, anAccountResetClosesTheSaveDialog)
{
    runManagerWithTwoPages();
    if (HasFatalFailure())
        return;
    recordMessages();
    askTheMenu(QStringLiteral("saveTabSet"));
    ASSERT_TRUE(awaitCondition([&] { return shownSaveDialog() != nullptr; }, kPageLimit));

    // The session ends while the dialog is open: a page that loads again
    // meets the login page.
    demo().state().endSession(*primarySession());
    shellState().refreshTab(shellState().selectedTab()->id);
    ASSERT_TRUE(awaitCondition(
        [&] { return !shownSaveDialog() && app->navigator()->routes().size() == 1; }, kPageLimit))
        << "the save dialog stayed open";
    ASSERT_TRUE(awaitCondition([&] {
        return messages.contains(QStringLiteral("Your session ended. Sign in again to continue."));
    })) << messages.join(u'|').toStdString();
    SavedTabsStore store(nullptr, directory());
    EXPECT_TRUE(awaitTask(store.load(accountOf(demoAccount(DemoPlatformFixture::kDemoManagerId))))
                    .sets.isEmpty());
}

// Signing in again as the same account confirms the session as the password
// would have: the tabs of the last run come back, even when the account was
// checked (a connection coming back) while the sign-in's first page loaded,
// and while the handset enrols for the person who signed in.
TEST_F(BootStartupTabsWithoutUnlockTest, signingInAgainAfterARelaunchBringsBackTheTabs)
{
    auto *connectivity = new ScriptedConnectivity;
    engine.registerPlugin(connectivity);
    signInFromWelcome();
    if (HasFatalFailure())
        return;
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition([&] { return boot()->shell() && !boot()->homeShown(); }));
    shellState().openTab(platformPage(QStringLiteral("/guides/")));
    const QStringList lastRun {QStringLiteral("/"), QStringLiteral("/guides/")};
    ASSERT_TRUE(workspaceShows(lastRun));
    ASSERT_TRUE(pagesLoaded());
    ASSERT_TRUE(awaitCondition(
        [&] { return recoveredPaths(DemoPlatformFixture::kDemoManagerId) == lastRun; },
        kPageLimit));

    // The handset was enrolled in that run (its pre-starts were opened): the
    // new sign-in retires that credential and enrols anew.
    awaitTask(HandsetIdentity(keychain.data()).storeToken(QStringLiteral("last-runs-handset")));
    closeApp();
    awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));
    connectivity->setOnline(false);
    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Corvessen is locked"))) << shownTitle().toStdString();
    pressCardButton();
    demo().state().knobs.dashboardPause = 1500ms;
    const DemoAccountSessionKnobs &accountCheck = demo().state().feature<DemoAccountSessionKnobs>();
    const int checks = accountCheck.requests;
    signInInWindow();
    ASSERT_TRUE(awaitCondition([] { return primarySession().has_value(); }, kPageLimit));
    connectivity->setOnline(true);
    ASSERT_TRUE(awaitCondition([&] { return accountCheck.requests > checks; }, kPageLimit));

    EXPECT_TRUE(workspaceShows(lastRun))
        << (boot()->shell() ? openPaths(shellState()).join(u' ').toStdString() : "no shell");
    EXPECT_EQ(recoveredPaths(DemoPlatformFixture::kDemoManagerId), lastRun);
    // The account was checked before its workspace came back: the home offers
    // its native screens already.
    EXPECT_TRUE(launcherCard(QStringLiteral("Asset Control")));
    EXPECT_TRUE(launcherCard(QStringLiteral("Maintenance")));
}
