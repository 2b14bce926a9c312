// The account button of native tabs, end to end against the demo platform:
// its menu, and the theme and client pickers that change the platform's own
// preferences through a page of the signed-in user.
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/profile/profile_preference_picker.h"
#include "app/profile/profile_preference_scripts.h"
#include "app/webview/webview_page.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/profile_preferences_loader.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_window_view.h"
#include "tests/app/support/workspace_shell_test.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "tools/demo_platform/routes/profile_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QNetworkCookie>
#include <QTest>
#include <QWebEnginePage>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Plays a user's clicks on the account button through the whole workspace window and checks the
// result in three places: the dialogs, the app's own state and the demo platform's records. The
// fixture's open signs in, waits for a platform page to be ready and puts a native tab in front,
// which is the state the tests start from. A test then picks a menu row with choose, waits for the
// picker, presses a choice and waits for dialogsGone. Whether a platform page is still open
// decides if the picker uses that page or loads a hidden one. This is the limit for waits that
// depend on a page.
constexpr auto kPageLimit = 30s;

// A signed-in user's workspace in a window with a navigator, a platform
// page open, then a native tab in front of it.
class ProfileShellTest : public WorkspaceShellTest
{
protected:
    // A fatal assertion in here ends this helper but not the test that called it, so later
    // failures in a test may stem from a workspace that did not open.
    void open(qint64 websiteUserId, int width = 1280)
    {
        // The session has to be in place before the shell loads its first page, or that page would
        // not belong to this user.
        signInPages(websiteUserId);
        auto registry = std::make_shared<NativeTabRegistry>();
        // A plain label stands in for the maintenance screen, since these tests need a native tab
        // but nothing from its content.
        registerMaintenanceTabs(*registry, [](QWidget *parent, const auto &) {
            return new QLabel(QStringLiteral("Maintenance"), parent);
        });
        WebviewShellOptions options = shellOptions(platformUrl(QStringLiteral("/guides/")));
        options.onAppHome = [] {};
        options.onLogout = [this] { ++logouts; };
        options.nativeTabs = registry;
        showShell(std::move(options), width);
        // The page reports the account before the native tab comes in front.
        ASSERT_TRUE(awaitCondition(
            [&] {
                // The selected tab is looked up anew at each poll and may be missing, and its page
                // may not exist yet, so both are tested before use.
                const WebviewTab *tab = state().selectedTab();
                return tab && tab->chromeState.ready && tab->page
                    && tab->page->canUseDesktopChrome();
            },
            kPageLimit));
        ASSERT_TRUE(openNativeMaintenanceTab(state()));
        // The header's own account button shows once the native tab is in front; from here on a
        // test may click it.
        ASSERT_TRUE(awaitCondition([&] { return button()->isVisible(); }));
    }

    DesktopNativeProfileButton *button() const { return shell->header()->nativeProfileButton(); }

    // Searches the whole tree below the navigator and gives null when nothing has that name and
    // type, so tests also use it to prove that a row is absent. Names that belong to something
    // other than a button need the type spelled out.
    template<typename T = QAbstractButton> T *find(const char *name) const
    {
        return navigator->findChild<T *>(QLatin1String(name));
    }

    // Opens the menu and presses one of its rows.
    void choose(const char *row)
    {
        // The row may not exist until the menu has opened, hence the wait between the two clicks.
        // If it does not appear, the helper stops before the second click.
        button()->click();
        ASSERT_TRUE(awaitCondition([&] { return find(row) && find(row)->isVisible(); }));
        find(row)->click();
    }

    // Null while no picker is open. Tests look it up again for each use instead of keeping the
    // pointer, since a choice can close the dialog.
    ProfilePreferencePicker *picker() const
    {
        return navigator->findChild<ProfilePreferencePicker *>();
    }

    bool waitForPicker()
    {
        return awaitCondition(
            [&] {
                ProfilePreferencePicker *shown = picker();
                // A visible picker may still be waiting for the page's answer, so the wait lasts
                // until it has rows to press.
                return shown && shown->isVisible() && !shown->rows().isEmpty();
            },
            kPageLimit);
    }

    // Waits for two things, as the loader object and the dialog's route are separate: the loader
    // must be gone from the tree and the workspace's own route must be the one left.
    bool dialogsGone()
    {
        return awaitCondition(
            [&] {
                return !navigator->findChild<ProfilePreferencesLoader *>()
                    && navigator->routes().size() == 1;
            },
            kPageLimit);
    }

    DemoProfilePreferences &platform() { return demo().state().feature<DemoProfilePreferences>(); }

    int logouts = 0;
};

} // namespace

TEST_F(ProfileShellTest, theAccountButtonOfANativeTabOpensTheProfileMenu)
{
    // Wide enough for the name; narrower the tabs take the room.
    open(DemoPlatformFixture::kDemoManagerId, DesktopNativeProfileButton::kCompactWidth);
    EXPECT_EQ(button()->toolTip(), QStringLiteral("Demo Manager"));
    EXPECT_EQ(button()->width(), DesktopNativeProfileButton::kWideWidth);

    button()->click();
    // Asks for a plain widget because the menu itself is not a button.
    ASSERT_TRUE(awaitCondition([&] { return find<QWidget>("workspace-native-account-menu"); }));
    EXPECT_TRUE(button()->menuOpen());
    EXPECT_TRUE(find("desktop-profile-theme"));
    EXPECT_EQ(find("desktop-profile-theme")->accessibleName(), QStringLiteral("Theme: Light"));
    EXPECT_TRUE(find("desktop-profile-account"));
    EXPECT_TRUE(find("desktop-profile-help"));
    EXPECT_TRUE(find("desktop-profile-feedback")) << "the platform's pages offer feedback";
    EXPECT_TRUE(find("desktop-profile-logout"));
    EXPECT_FALSE(find("desktop-profile-client")) << "the manager works for one client";
    EXPECT_FALSE(find("desktop-profile-users")) << "the platform does not offer it";
    EXPECT_FALSE(find("desktop-profile-training")) << "no training path in this build";
    // Gives the menu time to settle for the picture; the checks do not depend on it.
    QTest::qWait(300);
    saveScreenshot(navigator, QStringLiteral("profile-menu"));

    // A tap outside closes it without an action.
    navigator->currentRoute()->setFocus();
    // The menu hangs under the button on the right, so a point 20 from the left edge lies outside
    // it.
    QTest::mouseClick(navigator->currentRoute(), Qt::LeftButton, {}, QPoint(20, 400));
    ASSERT_TRUE(awaitCondition([&] { return !button()->menuOpen(); }));
    EXPECT_EQ(navigator->routes().size(), 1);

    // Taken before the choice, so the later comparison shows that one tab was added and the native
    // one kept.
    const int tabs = state().openTabCount();
    choose("desktop-profile-account");
    EXPECT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state().selectedTab();
        return tab && !tab->isNative()
            && tab->targetUrl == platformUrl(QStringLiteral("/profile/"));
    }));
    EXPECT_EQ(state().openTabCount(), tabs + 1) << "beside the native tab";
}

TEST_F(ProfileShellTest, aThemeChosenInThePickerRoundTripsThroughThePlatformPage)
{
    open(DemoPlatformFixture::kDemoManagerId);
    choose("desktop-profile-theme");
    ASSERT_TRUE(waitForPicker());
    EXPECT_EQ(picker()->mode(), ProfilePreferencePickerMode::theme);
    // One row for each theme the platform's page offers: light, dark and glass.
    EXPECT_EQ(picker()->rows().size(), 3);
    QTest::qWait(200);
    saveScreenshot(navigator, QStringLiteral("profile-theme-picker"));

    find("profile-choice-dark")->click();
    ASSERT_TRUE(dialogsGone());
    // Read without waiting: on this route the picker closes after the save has settled, so the
    // platform must already hold the new theme.
    EXPECT_EQ(platform().themeOf(DemoPlatformFixture::kDemoManagerId), u"dark");
    EXPECT_EQ(platformTheme().value(), CVTheme::dark) << "the app follows the platform";
}

TEST_F(ProfileShellTest, aThemeChangedThroughAHiddenPageRestylesTheWindowsOwnChrome)
{
    open(DemoPlatformFixture::kDemoManagerId);
    // The id is kept instead of the tab pointer, and the tab is closed after the loop has finished
    // with the list.
    QString webTab;
    for (const WebviewTab *tab : state().visibleTabs()) {
        if (!tab->isNative())
            webTab = tab->id;
    }
    // With its one platform page closed, the workspace has no open page to work through, so the
    // picker has to load a hidden one.
    state().closeTab(webTab);
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == 1; }));
    WorkspaceWindowView *window = shell->mainView();
    ASSERT_TRUE(awaitCondition([&] { return window->sidebar() != nullptr; }));
    // Fixes the starting colour as light, so that the dark colour awaited below is a real change.
    ASSERT_EQ(shell->header()->model().background, workspaceTopColour(CVTheme::light));

    choose("desktop-profile-theme");
    ASSERT_TRUE(waitForPicker());
    find("profile-choice-dark")->click();
    ASSERT_TRUE(dialogsGone());
    ASSERT_EQ(platformTheme().value(), CVTheme::dark);

    // No tab changed: the theme alone restyles the header and the sidebar.
    EXPECT_TRUE(awaitCondition([&] {
        // Header, sidebar and account button each hold the theme in their own inputs, and one of
        // them could lag behind or be missed, so the wait asks for all three together.
        return shell->header()->model().background == workspaceTopColour(CVTheme::dark)
            && window->sidebar()->inputs().theme == CVTheme::dark
            && button()->inputs().theme == CVTheme::dark;
    }));
    QTest::qWait(200);
    saveScreenshot(navigator, QStringLiteral("workspace-header-dark"));
}

// The page the picker reads from loaded before the theme changed (on another
// page, another device): its selector still says light, the app is dark.
TEST_F(ProfileShellTest, theThemePickerMarksTheThemeInForceNotAnOlderPagesChoice)
{
    open(DemoPlatformFixture::kDemoManagerId);
    // Platform and app are both switched to dark behind the loaded page's back. The page's
    // selector is left at light, which sets the two sources against each other.
    platform().themes.insert(DemoPlatformFixture::kDemoManagerId, QStringLiteral("dark"));
    platformTheme().setValue(CVTheme::dark);
    choose("desktop-profile-theme");
    ASSERT_TRUE(waitForPicker());

    // Collects the value of each marked row, so the comparison also fails when two rows are marked
    // or none is.
    QStringList selected;
    for (const ProfileClientOption &row : picker()->rows()) {
        if (row.selected)
            selected.append(row.value);
    }
    EXPECT_EQ(selected, QStringList {QStringLiteral("dark")});
    find("profile-preference-close")->click();
    EXPECT_TRUE(dialogsGone());
}

TEST_F(ProfileShellTest, aThemeThePlatformSavesByReloadingItsPageIsReportedAsSaved)
{
    // Set before the page is opened, so that the page is served with this way of saving from the
    // start.
    platform().themeSavedByReload = true;
    open(DemoPlatformFixture::kDemoManagerId);
    choose("desktop-profile-theme");
    ASSERT_TRUE(waitForPicker());

    find("profile-choice-dark")->click();
    ASSERT_TRUE(dialogsGone()) << "the picker closed on success";
    // The picker closes as the reload starts; the platform saves as it
    // answers the reload.
    EXPECT_TRUE(awaitCondition(
        [&] { return platform().themeOf(DemoPlatformFixture::kDemoManagerId) == u"dark"; }));
    EXPECT_TRUE(awaitCondition([&] { return platformTheme().value() == CVTheme::dark; }))
        << "the reloaded page hands the saved theme to the app";
}

TEST_F(ProfileShellTest, aThemeThePlatformFailsToSaveIsReportedAsNotConfirmed)
{
    open(DemoPlatformFixture::kDemoManagerId);
    // Affects saves only: the page has already loaded and the picker can still read its choices.
    platform().themeSaveFailure = 500;
    choose("desktop-profile-theme");
    ASSERT_TRUE(waitForPicker());

    find("profile-choice-glass")->click();
    // The picker stays open on a failure, so the wait is for its error text rather than for the
    // dialog to go.
    ASSERT_TRUE(awaitCondition([&] { return picker()->errorText().has_value(); }, kPageLimit));
    EXPECT_EQ(*picker()->errorText(), ProfilePreferencePicker::kErrorText);
    EXPECT_EQ(find<QLabel>("profile-preference-error")->text(),
              ProfilePreferencePicker::kErrorText);
    // No choice is left pending and the close button works again, so a failed save does not lock
    // the user in the dialog.
    EXPECT_FALSE(picker()->pendingValue());
    EXPECT_TRUE(find("profile-preference-close")->isEnabled());
    // The app must not take over a theme that the platform did not confirm.
    EXPECT_NE(platformTheme().value(), CVTheme::glass);
    saveScreenshot(navigator, QStringLiteral("profile-theme-picker-failed"));

    find("profile-preference-close")->click();
    EXPECT_TRUE(dialogsGone());
}

TEST_F(ProfileShellTest, aNewClientTakesTheLabelOfTheChosenOption)
{
    open(DemoPlatformFixture::kDemoAdminId);
    const QString before = state().primaryClientLabel();
    choose("desktop-profile-client");
    ASSERT_TRUE(waitForPicker());
    EXPECT_EQ(picker()->mode(), ProfilePreferencePickerMode::client);
    // Ends up as the last row that is neither selected nor labelled like the current client, so
    // that the change is visible in the label. If no row qualifies, the value stays empty and the
    // assertion below stops the test.
    ProfileClientOption chosen;
    for (const ProfileClientOption &row : picker()->rows()) {
        if (!row.selected && row.label != before)
            chosen = row;
    }
    ASSERT_FALSE(chosen.value.isEmpty());
    saveScreenshot(navigator, QStringLiteral("profile-client-picker"));

    // The joined name is a temporary that lives until the end of this statement, which covers the
    // search and the click. Storing the result of qPrintable first would leave a dangling pointer.
    find(qPrintable(QStringLiteral("profile-choice-") + chosen.value))->click();
    ASSERT_TRUE(dialogsGone());
    // The label comes from the chosen option and is there once the dialog has gone, while the
    // platform's record may follow later and is waited for.
    EXPECT_EQ(state().primaryClientLabel(), chosen.label);
    EXPECT_TRUE(awaitCondition(
        [&] { return platform().clients.value(DemoPlatformFixture::kDemoAdminId) == chosen.value; },
        kPageLimit));
}

TEST_F(ProfileShellTest, withoutAnOpenPageTheChoiceGoesThroughAHiddenPageAndItsReload)
{
    open(DemoPlatformFixture::kDemoAdminId);
    QString webTab;
    for (const WebviewTab *tab : state().visibleTabs()) {
        if (!tab->isNative())
            webTab = tab->id;
    }
    state().closeTab(webTab);
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == 1; }));
    // With a native tab selected and no other open, no tab's page can answer for the picker.
    ASSERT_TRUE(state().selectedTab()->isNative());

    choose("desktop-profile-client");
    ASSERT_TRUE(waitForPicker());
    // The loader stays in the tree while its picker is open, so it can be asked whether it loaded
    // a page of its own.
    const auto *loader = navigator->findChild<ProfilePreferencesLoader *>();
    ASSERT_TRUE(loader && loader->pageShown()) << "the platform's root page, loaded hidden";
    // Copied out of the picker, because the row is still needed after the dialog has closed.
    const ProfileClientOption chosen = picker()->rows().constLast();
    ASSERT_FALSE(chosen.selected);

    find(qPrintable(QStringLiteral("profile-choice-") + chosen.value))->click();
    ASSERT_TRUE(dialogsGone());
    EXPECT_EQ(state().primaryClientLabel(), chosen.label) << "confirmed by the reloaded page";
    // Checked without a wait, unlike the choice through an open page: the dialog closes after the
    // reloaded page has confirmed the client, and by then the platform has recorded it.
    EXPECT_EQ(platform().clients.value(DemoPlatformFixture::kDemoAdminId), chosen.value);
    EXPECT_EQ(state().openTabCount(), 1) << "no tab was opened for it";
}

TEST_F(ProfileShellTest, aClosedTabsPageNoLongerSpeaksForTheAccount)
{
    open(DemoPlatformFixture::kDemoAdminId);
    const QString label = state().primaryClientLabel();
    // The final check compares against this label, and an empty one could not show that it was
    // kept.
    ASSERT_FALSE(label.isEmpty());
    QString opener;
    for (const WebviewTab *tab : state().visibleTabs()) {
        if (!tab->isNative())
            opener = tab->id;
    }
    // A popup keeps its closed opener, and the opener's page, around.
    const QPointer<WebviewPage> page = state().tab(opener)->page;
    // The guarded pointer turns null when the page is destroyed, which lets the later check prove
    // that the page outlived its tab.
    ASSERT_TRUE(page);
    page->webPage()->runJavaScript(QStringLiteral("window.open('/guides/', '_blank')"));
    // Three tabs: the opener, the native tab and the popup.
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == 3; }, kPageLimit));
    state().closeTab(opener);
    ASSERT_TRUE(awaitCondition([&] { return !state().tab(opener); }));
    // The closed opener is gone from the tabs but its record and page remain, which is the
    // situation this test is about.
    ASSERT_TRUE(state().record(opener) && page);

    // The closed page changes to one without the client choice.
    page->webPage()->runJavaScript(
        QStringLiteral("document.getElementById('client-selector-dropdown').remove()"));
    // First waits until the closed page itself reports that it has no clients. Without this the
    // checks below would pass simply because nothing had changed yet.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return page->desktopChromeState().ready
                && page->desktopChromeState().hasClients == false;
        },
        kPageLimit));
    // Leaves time for the closed page's report to reach the account state, if it were wrongly
    // passed on; the two values must still be the old ones afterwards.
    QTest::qWait(100);
    EXPECT_EQ(state().primaryHasClients(), true);
    EXPECT_EQ(state().primaryClientLabel(), label);
}

TEST_F(ProfileShellTest, sendFeedbackOpensThePlatformsFeedbackDialogInAPageThatOffersIt)
{
    open(DemoPlatformFixture::kDemoManagerId);
    // Remembered so that the wait below can tell the page's tab from the native one that was in
    // front.
    const QString nativeTab = state().selectedTab()->id;
    choose("desktop-profile-feedback");
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state().selectedTab();
        return tab && !tab->isNative() && tab->id != nativeTab;
    }));
    const WebviewTab *source = state().selectedTab();
    // Asks the page whether its feedback dialog is shown. Only a plain true counts, so a failed or
    // late script reads as not opened and the surrounding wait tries again. The outer limit is
    // five seconds longer, so the script's own limit ends first.
    const auto opened = [&] {
        return awaitTask(
                   evaluateProfileScript(
                       source->page->webPage(),
                       QStringLiteral("document.getElementById('feedbackModal').hidden === false"),
                       kPageLimit),
                   kPageLimit + 5s)
            == QVariant(true);
    };
    EXPECT_TRUE(awaitCondition(opened, kPageLimit)) << "the page that offers it, brought forward";
    // The two tabs are the platform page and the native tab that open set up.
    EXPECT_EQ(state().openTabCount(), 2) << "no tab was opened for it";
}

TEST_F(ProfileShellTest, feedbackLeftForAnotherTabBeforeItsPageIsReadyIsNotSentLater)
{
    open(DemoPlatformFixture::kDemoManagerId);
    const QString nativeTab = state().selectedTab()->id;
    for (const WebviewTab *tab : state().visibleTabs()) {
        if (!tab->isNative())
            state().closeTab(tab->id);
    }
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == 1; }));

    // No page offers feedback now: a page is opened for it, and the user
    // looks at another tab, then back, before that page is ready.
    choose("desktop-profile-feedback");
    QString feedbackTab;
    // Keeps the id of the newly selected page, because the test is about to leave this tab and has
    // to find it again.
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state().selectedTab();
        if (tab && !tab->isNative())
            feedbackTab = tab->id;
        return !feedbackTab.isEmpty();
    }));
    // The test means something only if the user leaves before the page is ready; if it were ready
    // by now, the feedback might already have been sent.
    ASSERT_FALSE(state().tab(feedbackTab)->chromeState.ready);
    // Going to another tab drops the request, and coming back must not revive it, even though the
    // page is selected again when it becomes ready.
    state().selectTab(nativeTab);
    state().selectTab(feedbackTab);
    // Waits for a page that is ready and does offer feedback, so that a closed dialog below cannot
    // be put down to a page unable to show it.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = state().tab(feedbackTab);
            return tab && tab->chromeState.ready && tab->chromeState.feedback && tab->page
                && tab->page->canUseDesktopChrome();
        },
        kPageLimit));
    // The feedback would go within a few polls of the ready page.
    QTest::qWait(500);
    // Read once after the pause instead of polled, since the expected answer is that nothing
    // happened. An explicit false also shows that the dialog element exists in the page.
    const QVariant modalShown = awaitTask(
        evaluateProfileScript(state().tab(feedbackTab)->page->webPage(),
                              QStringLiteral("document.getElementById('feedbackModal').hidden "
                                             "=== false"),
                              kPageLimit),
        kPageLimit + 5s);
    EXPECT_EQ(modalShown, QVariant(false)) << "the abandoned feedback came up late";
}

TEST_F(ProfileShellTest, aNarrowWindowShowsTheAccountAsAnIconAndNamesItInTheMenu)
{
    open(DemoPlatformFixture::kDemoManagerId, 900);
    // In the compact form the button is as wide as it is high. The name no longer fits in it, so
    // the menu has to show it, which the rest of the test checks.
    ASSERT_TRUE(
        awaitCondition([&] { return button()->width() == DesktopNativeProfileButton::kHeight; }));
    button()->click();
    ASSERT_TRUE(awaitCondition([&] { return find<QLabel>("desktop-profile-name"); }));
    EXPECT_EQ(find<QLabel>("desktop-profile-name")->text(), QStringLiteral("Demo Manager"));
}
