/*
 * Drives a complete workspace shell against the demo platform and checks tabs, panes, header
 * actions and session expiry. Keys, clicks and direct calls change the shell's state; the tests
 * then compare that state with what the header, tab strip and pane surface show. Much of this
 * happens asynchronously, so a test waits for a page or condition before it asserts. A tab's
 * content widget is followed by its pointer, which tells a tab that is merely hidden or moved from
 * one that was rebuilt. Callbacks given to the shell feed counters in the fixture.
 */
#include "app/asset_control/asset_control_tab.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv_icon_button.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab_content.h"
#include "app/workspace/webview_tab_view.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_pane_surface.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/support/browser_recorder.h"
#include "tests/app/support/workspace_shell_test.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QNetworkCookie>
#include <QTest>
#include <QUuid>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A signed-in user's workspace in a window of its own, against the demo
// platform; what it reports to the boot screen is counted.
class WebviewShellTest : public WorkspaceShellTest
{
protected:
    // The storage plugin and the session are in place before a test calls open, so the shell finds
    // both when it is built.
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        // The random part of the name gives each test a store of its own, so nothing saved by an
        // earlier run can be read back here.
        keychain = new KeychainSecureStorage(nullptr,
                                             QStringLiteral("corvessen-shell-")
                                                 + QUuid::createUuid().toString(QUuid::Id128));
        engine.registerPlugin(keychain);
        signInPages();
    }

    // Shows the shell and returns it with the fixture's counters attached. Both arguments are
    // optional in effect: a target of nullopt is passed on as it is, and without a registry the
    // shell gets a null one.
    WebviewShell *open(std::optional<QUrl> target,
                       std::shared_ptr<const NativeTabRegistry> nativeTabs = nullptr)
    {
        WebviewShellOptions options = shellOptions(std::move(target));
        options.nativeTabs = std::move(nativeTabs);
        options.onAuthExpired = [this] { ++authExpired; };
        options.onAppHome = [this] { ++appHome; };
        options.onTabCountChanged = [this](int count) { counts.append(count); };
        showShell(std::move(options));
        // Focus starts on the shell and not in a text field. The back-key test depends on that
        // difference and moves the focus both ways.
        shell->setFocus();
        return shell;
    }
    WorkspaceLayoutController &layout() const { return *state().layoutFor(WebviewShell::kViewId); }

    // The tab's page settled on `path`, with nothing left to load.
    bool waitForPage(const QString &tabId, const QString &path)
    {
        // The tab is looked up by id on each poll, so one that is closed during the wait gives
        // false and not a dangling pointer. The URL is tested before it is dereferenced.
        return awaitCondition(
            [&] {
                const WebviewTab *tab = state().tab(tabId);
                return tab && tab->status.url && tab->status.url->path() == path
                    && !tab->status.loading && tab->status.restorable;
            },
            kPageLimit);
    }

    // Empty when nothing is shown, so that a comparison with a real id fails instead of the test
    // crashing.
    QString shownId() const
    {
        const WebviewTab *tab = state().shownTab(WebviewShell::kViewId);
        return tab ? tab->id : QString();
    }

    // Where the surface shows a tab's retained content, if it does.
    QWidget *shownContent(const QString &tabId) const
    {
        // Null covers two cases, no slot for the tab and a slot that is hidden. To tell a hidden
        // page from a discarded one, the tests also compare the content pointer kept in the tab's
        // record.
        WorkspaceRetainedTab *slot = shell->paneSurface()->retainedTab(tabId);
        return slot && slot->isVisible() ? slot->content() : nullptr;
    }

    // For changes that have no condition of their own to poll, such as the layout after a key
    // press. It gives a page no promise of having loaded; waitForPage is there for that.
    void settle() const
    {
        QTest::qWait(50);
        QApplication::processEvents();
    }

    // A QPointer does not own the plugin and reads null once the object has been deleted, so it
    // cannot dangle if the plugin goes before the fixture does.
    QPointer<KeychainSecureStorage> keychain;
    BrowserRecorder browser;
    int authExpired = 0;
    int appHome = 0;
    // Each reported number of open tabs in the order it came, so a test can look at the last
    // report without caring how many came before.
    QList<int> counts;
};

TEST_F(WebviewShellTest, theTargetLoadsInAWebTabAndTheTabKeysOpenCloseAndCycle)
{
    open(platformUrl(QStringLiteral("/workspace/popup/")));
    const QString first = shownId();
    ASSERT_EQ(first, QStringLiteral("0"));
    ASSERT_TRUE(waitForPage(first, QStringLiteral("/workspace/popup/")));
    EXPECT_EQ(state().tab(first)->status.title, QStringLiteral("Popups"));
    // The widget is remembered so that the steps below can show that switching away and back
    // brings up the same one.
    QWidget *content = shownContent(first);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content, state().tab(first)->content);
    EXPECT_EQ(shell->header()->model().title, QStringLiteral("Popups"));
    EXPECT_FALSE(shell->header()->model().split());
    auto *strip = qobject_cast<WebviewTabsBar *>(shell->header()->tabStrip());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->options().tabs.size(), 1);

    // The new tab becomes the selected one and loads the platform's start page, which is the path
    // awaited below.
    QTest::keyClick(shell, Qt::Key_T, Qt::ControlModifier);
    settle();
    ASSERT_EQ(state().openTabCount(), 2);
    const QString second = shownId();
    EXPECT_NE(second, first);
    ASSERT_TRUE(waitForPage(second, QStringLiteral("/")));
    EXPECT_NE(shownContent(second), nullptr);
    // The first page is hidden, not rebuilt.
    EXPECT_EQ(shownContent(first), nullptr);
    // The record still holds the same widget, so the page kept its state while it was out of
    // sight.
    EXPECT_EQ(state().tab(first)->content, content);
    EXPECT_EQ(strip->options().tabs.size(), 2);

    // With two tabs the cycle wraps round: going forward from the second lands on the first, and
    // going back from the first lands on the second again.
    QTest::keyClick(shell, Qt::Key_Tab, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shownId(), first);
    EXPECT_EQ(shownContent(first), content);
    // Qt delivers Shift+Tab as Key_Backtab, so the test sends that key and not Key_Tab with the
    // Shift modifier.
    QTest::keyClick(shell, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(shownId(), second);

    // Closes the second tab, which is the selected one, and the selection falls back to the tab
    // that is left.
    QTest::keyClick(shell, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_EQ(state().openTabCount(), 1);
    EXPECT_EQ(shownId(), first);
    ASSERT_TRUE(state().canReopenClosedTab());
    ASSERT_TRUE(strip->options().canReopen);

    // Called through the strip's options, which is the path a click on its control would take,
    // after the strip has been seen to offer it.
    strip->options().onReopen();
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == 2; }));
    // The reopened tab is selected straight away and loads its page afresh, so it needs a wait of
    // its own.
    const QString reopened = shownId();
    EXPECT_NE(reopened, first);
    ASSERT_TRUE(waitForPage(reopened, QStringLiteral("/")));
    // The reports may lag behind the state, so the last one is awaited.
    EXPECT_TRUE(awaitCondition([&] { return counts.endsWith(2); }));
}

// Samples the colours while the page loads instead of checking them at the end, because a wrong
// colour that shows for a moment would be gone by then.
TEST_F(WebviewShellTest, aNewTabWearsTheWorkspaceColoursUntilItsPageReportsItsOwn)
{
    open(platformUrl(QStringLiteral("/")));
    ASSERT_TRUE(waitForPage(shownId(), QStringLiteral("/")));
    auto *strip = qobject_cast<WebviewTabsBar *>(shell->header()->tabStrip());
    ASSERT_NE(strip, nullptr);

    // Every header and strip colour from the new tab's first frame until its
    // page has reported a colour of its own.
    QTest::keyClick(shell, Qt::Key_T, Qt::ControlModifier);
    // No settle here: the sampling below has to begin with the first moments of the new tab, which
    // a wait would skip.
    const QString added = shownId();
    QList<QColor> header;
    QList<QColor> strips;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Each poll has three outcomes. A colour reported by the page ends the sampling, a
            // strip that has not selected the new tab yet is passed over, and anything else is
            // recorded.
            const WebviewTab *tab = state().tab(added);
            if (tab && tab->status.topColor)
                return true;
            if (strip->options().selectedId != added)
                return false;
            header.append(shell->header()->model().background);
            strips.append(strip->options().backgroundColour);
            // One screenshot, at the first sample; taking one at each poll would slow the sampling
            // down.
            if (header.size() == 1)
                saveScreenshot(shell, QStringLiteral("shell-new-tab-loading"));
            return false;
        },
        kPageLimit));
    // Without a single sample the two loops below would run zero times and pass without having
    // checked anything.
    ASSERT_FALSE(header.isEmpty());
    // The platform's pages choose the theme, so either workspace colour may
    // be in force.
    const QList<QColor> workspace {workspaceTopColour(CVTheme::light),
                                   workspaceTopColour(CVTheme::dark)};
    for (const QColor &colour : std::as_const(header))
        EXPECT_TRUE(workspace.contains(colour))
            << "the header flashed " << colour.name().toStdString();
    for (const QColor &colour : std::as_const(strips))
        EXPECT_TRUE(workspace.contains(colour))
            << "the strip flashed " << colour.name().toStdString();
}

TEST_F(WebviewShellTest, backKeysGoBackOutsideTextFieldsAndSaveKeysNeedASaver)
{
    open(platformUrl(QStringLiteral("/")));
    const QString tab = shownId();
    ASSERT_TRUE(waitForPage(tab, QStringLiteral("/")));
    // Opened from the first tab, which is what the back key returns to later in the test.
    state().openTab(platformUrl(QStringLiteral("/workspace/popup/")));
    settle();
    const QString popups = shownId();
    ASSERT_TRUE(waitForPage(popups, QStringLiteral("/workspace/popup/")));

    // Typing: Option+Left stays with the field.
    auto *field = new QLineEdit(shell->header());
    field->show();
    field->setFocus();
    // If the field could not take the focus, the key press below would not be a test of typing, so
    // the test stops here.
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
    settle();
    // Back could have shown itself in two ways, by a change of tab or by the page going back, so
    // both the id and the path are checked.
    EXPECT_EQ(shownId(), popups);
    EXPECT_EQ(state().tab(popups)->status.url->path(), QStringLiteral("/workspace/popup/"));
    delete field;

    // Nothing behind the page in its own history: back returns to the tab
    // it was opened from.
    shell->setFocus();
    // The focus is on the shell again and the field has been deleted, so the key now counts as a
    // command.
    QTest::keyClick(shell, Qt::Key_BracketLeft, Qt::ControlModifier);
    ASSERT_TRUE(awaitCondition([&] { return shownId() == tab; }));

    QStringList saved;
    WebviewShellOptions options = state().options();
    QTest::keyClick(shell, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(saved.isEmpty());
    options.onSaveTab = [&saved](const QString &tabId) { saved.append(tabId); };
    // The save handler reaches the shell through new options, which shows that the keys follow
    // options changed after the shell was opened.
    shell->setOptions(options);
    settle();
    QTest::keyClick(shell, Qt::Key_D, Qt::ControlModifier);
    // The selected tab is the first one at this point, since the back key returned to it.
    EXPECT_EQ(saved, QStringList {shownId()});
    // A tab's own menu saves that tab, selected or not.
    auto *strip = qobject_cast<WebviewTabsBar *>(shell->header()->tabStrip());
    ASSERT_NE(strip, nullptr);
    // `popups` is not the selected tab here, so its id in the saved list proves that the menu acts
    // on the tab it was opened for.
    strip->showTabMenu(popups, strip->mapToGlobal(QPoint(10, 10)));
    QMenu *menu = strip->openMenu();
    ASSERT_NE(menu, nullptr);
    // The menu entry is found by its text. If it were missing, nothing would be triggered and the
    // comparison of the saved list below would fail.
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Save tab…"))
            action->trigger();
    }
    menu->close();
    EXPECT_EQ(saved, (QStringList {tab, popups}));

    // With the host's menu owning the keys, the shell leaves them alone.
    shell->setHostShortcuts(true);
    // The same key opened a tab in an earlier test. Here the count stays at the two tabs this test
    // has opened.
    QTest::keyClick(shell, Qt::Key_T, Qt::ControlModifier);
    settle();
    EXPECT_EQ(state().openTabCount(), 2);
}

TEST_F(WebviewShellTest, splittingShowsBothPanesUnderTheSplitHeaderAndMergingReturns)
{
    open(platformUrl(QStringLiteral("/")));
    const QString first = shownId();
    ASSERT_TRUE(waitForPage(first, QStringLiteral("/")));
    state().openTab(platformUrl(QStringLiteral("/workspace/popup/")));
    state().openTab(platformUrl(QStringLiteral("/workspace/popup/child/")));
    settle();
    const QString third = shownId();
    ASSERT_EQ(state().openTabCount(), 3);
    // Followed through the split and the merge: both have to move this widget between panes and
    // not build a new one.
    QWidget *thirdContent = state().tab(third)->content;

    // The third tab moves to a new pane on the right; the first two stay on the left, where the
    // second becomes the selected one.
    state().tabAction(third, WorkspaceTabAction::splitRight);
    settle();
    ASSERT_EQ(layout().panes().size(), 2);
    const QString left = layout().panes().first()->id();
    const QString right = layout().panes().last()->id();
    const QString second = *layout().paneById(left)->selectedTabId();
    ASSERT_TRUE(waitForPage(third, QStringLiteral("/workspace/popup/child/")));
    ASSERT_TRUE(waitForPage(second, QStringLiteral("/workspace/popup/")));
    // The titles used below come from the loaded pages, so the header gets time to take them over
    // after both waits.
    settle();

    WebviewShellHeader *header = shell->header();
    EXPECT_TRUE(header->model().split());
    EXPECT_EQ(header->splitTitle()->text(),
              QStringLiteral("2 panes · ") + state().tab(third)->status.title);
    EXPECT_TRUE(header->mergeButton()->isVisible());
    auto *controls = qobject_cast<WebviewTabsBar *>(header->tabStrip());
    ASSERT_NE(controls, nullptr);
    // While the workspace is split, the strip in the header lists no tabs and is reduced to a
    // fixed width. Each pane has a strip of its own, with two tabs on the left and one on the
    // right.
    EXPECT_TRUE(controls->options().tabs.isEmpty());
    EXPECT_EQ(controls->width(), WebviewShellHeader::kSplitStripWidth);
    ASSERT_NE(shell->paneTabsBar(left), nullptr);
    ASSERT_NE(shell->paneTabsBar(right), nullptr);
    EXPECT_EQ(shell->paneTabsBar(left)->options().tabs.size(), 2);
    EXPECT_EQ(shell->paneTabsBar(right)->options().selectedId, third);
    EXPECT_TRUE(shell->paneTabsBar(right)->options().offerMerge);
    // The surface shows both panes' contents at once, and the right one is still the widget from
    // before the split.
    EXPECT_EQ(shownContent(third), thirdContent);
    EXPECT_NE(shownContent(second), nullptr);
    const QRect rightArea = shell->paneSurface()->retainedTab(third)->geometry();
    EXPECT_EQ(rightArea.top(), 44);
    EXPECT_GT(rightArea.left(), 600);
    if (qEnvironmentVariableIsSet("CORVESSEN_SHOTS_DIR"))
        QTest::qWait(2000); // the pages report their colours and the strips fade to them
    saveScreenshot(shell, QStringLiteral("workspace-three-tabs-two-panes"));

    // A press in the other pane focuses it and shows its tab in the header.
    QTest::mouseClick(shell->paneTabsBar(left), Qt::LeftButton, {}, QPoint(300, 30));
    settle();
    EXPECT_EQ(layout().focusedPaneId(), left);
    EXPECT_EQ(shownId(), second);

    QTest::mouseClick(header->mergeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(layout().panes().size(), 1);
    EXPECT_FALSE(header->model().split());
    auto *integrated = qobject_cast<WebviewTabsBar *>(header->tabStrip());
    ASSERT_NE(integrated, nullptr);
    // All three tabs are back in the one strip of the header, whichever pane they were in.
    EXPECT_EQ(integrated->options().tabs.size(), 3);
    EXPECT_EQ(state().tab(third)->content, thirdContent);
}

// Asset control is registered between the other two but without anything to build its tab with, so
// the header offers no action for it. The order of the rest is read from the positions of their
// buttons.
TEST_F(WebviewShellTest, theHeaderOffersTheOpenActionsOfAvailableKindsInRegistrationOrder)
{
    auto registry = std::make_shared<NativeTabRegistry>();
    registerMaintenanceTabs(*registry, [](QWidget *parent, const NativeMaintenanceTabRequest &) {
        return new QLabel(QStringLiteral("maintenance"), parent);
    });
    registerAssetControlTabs(*registry);
    registerMapTabs(*registry, {.liveMap = [](QWidget *parent) {
        return new QLabel(QStringLiteral("map"), parent);
    }});
    open(platformUrl(QStringLiteral("/workspace/popup/")), registry);
    settle();

    // action() finds a button by its name and gives null for one the header does not offer, as the
    // asset control check below relies on.
    WebviewShellHeader *header = shell->header();
    QAbstractButton *home = header->action(QStringLiteral("App home"));
    QAbstractButton *maintenance = header->action(QStringLiteral("Open native maintenance"));
    QAbstractButton *map = header->action(QStringLiteral("Open map"));
    ASSERT_TRUE(home && maintenance && map);
    EXPECT_EQ(header->action(QStringLiteral("Open native Asset Control")), nullptr);
    // Comparing left edges tests the order without fixing any distances, so a change of button
    // size or spacing does not break it.
    EXPECT_LT(home->x(), maintenance->x());
    EXPECT_LT(maintenance->x(), map->x());

    // Native tabs have no page to load, so settle is enough before the state is read.
    QTest::mouseClick(map, Qt::LeftButton);
    settle();
    const WebviewTab *shown = state().shownTab(WebviewShell::kViewId);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->native);
    EXPECT_EQ(shown->native->kind(), QStringLiteral("map"));

    // The action is looked up again, because the header may have laid out its buttons anew for the
    // map tab.
    QTest::mouseClick(header->action(QStringLiteral("Open native maintenance")), Qt::LeftButton);
    settle();
    shown = state().shownTab(WebviewShell::kViewId);
    ASSERT_TRUE(shown && shown->native);
    EXPECT_EQ(shown->native->kind(), QStringLiteral("maintenance"));
}

// The features a header opens, registered as the app registers them; asset
// control stays unavailable, as for an account without access.
std::shared_ptr<NativeTabRegistry> headerFeatures()
{
    // A fresh registry for each call, so one test cannot change what another one sees.
    auto registry = std::make_shared<NativeTabRegistry>();
    registerMapTabs(*registry, {.liveMap = [](QWidget *parent) {
        return new QLabel(QStringLiteral("map"), parent);
    }});
    registerAssetControlTabs(*registry);
    registerMaintenanceTabs(*registry, [](QWidget *parent, const NativeMaintenanceTabRequest &) {
        return new QLabel(QStringLiteral("maintenance"), parent);
    });
    return registry;
}

// Takes a set of options and fills in handlers that do nothing, so the header has its full set of
// buttons without anything happening behind them. Handlers already present under these names are
// replaced.
WebviewShellOptions headerOptions(WebviewShellOptions options)
{
    options.nativeTabs = headerFeatures();
    options.onAppHome = [] {};
    options.onOpenNativeSearch = [] {};
    options.onOpenNativeInbox = [] {};
    options.onSaveTab = [](const QString &) {};
    options.onSaveTabSet = [] {};
    options.onOpenSavedTabs = [] {};
    return options;
}

// Where every header button stands, by name, in window coordinates.
QMap<QString, int> headerPlaces(WebviewShellHeader *header)
{
    QMap<QString, int> places;
    // findChildren searches at all depths, so buttons inside groups of the header are found too.
    // Those of the tab strip are left out further down, as they move with the number and width of
    // the tabs.
    for (QAbstractButton *button : header->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !header->isAncestorOf(button)
            || (header->tabStrip() && header->tabStrip()->isAncestorOf(button)))
            continue;
        // Buttons without an object name go by their tool tip. Two visible buttons with the same
        // name would share one entry, the later replacing the earlier, so names have to differ for
        // both to be compared.
        const QString name
            = button->objectName().isEmpty() ? button->toolTip() : button->objectName();
        // Positions are taken relative to the window, so buttons with different parents can be
        // compared with each other.
        places.insert(name, button->mapTo(header->window(), QPoint(0, 0)).x());
    }
    return places;
}

TEST_F(WebviewShellTest, theHeaderKeepsEveryActionInItsPlaceFromTabToTab)
{
    showShell(headerOptions(shellOptions(platformUrl(QStringLiteral("/chrome-test/tools/")))),
              1600);
    // Waits for the page's own buttons, because the places recorded next are the reference for the
    // two other kinds of tab.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = state().shownTab(WebviewShell::kViewId);
            return tab && tab->chromeState.ready;
        },
        kPageLimit));
    settle();
    WebviewShellHeader *header = shell->header();
    const QMap<QString, int> web = headerPlaces(header);
    EXPECT_TRUE(web.contains(QStringLiteral("desktop-web-account")));
    // Searched for by tool tip among all the children, since action() gives null for an
    // unavailable feature although its button is there.
    QAbstractButton *assetControl = nullptr;
    for (QAbstractButton *button : header->findChildren<QAbstractButton *>())
        if (button->toolTip() == u"Open native Asset Control")
            assetControl = button;
    ASSERT_TRUE(assetControl && assetControl->isVisible()) << "unavailable, yet in its place";
    EXPECT_FALSE(assetControl->isEnabled());
    saveScreenshot(header, QStringLiteral("workspace-header-web-tab"));

    QTest::mouseClick(header->action(QStringLiteral("Open map")), Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *shown = state().shownTab(WebviewShell::kViewId);
        return shown && shown->isNative();
    }));
    // The native account button stands where the page's was. The header
    // lays a new tab's actions out over a few passes: the places are
    // compared once they have settled on the web tab's, or the wait fails.
    const auto nativePlaces = [header] {
        // The native account button has a different name, so its entry is moved to the web
        // button's key before the maps are compared. If the native button is missing, take()
        // returns 0 and the comparison is made with that.
        QMap<QString, int> native = headerPlaces(header);
        native.insert(QStringLiteral("desktop-web-account"),
                      native.take(QStringLiteral("workspace-native-account")));
        return native;
    };
    // Equality of the maps covers both names and positions, so a button that vanished, appeared or
    // moved by a single pixel keeps the wait from ending.
    EXPECT_TRUE(awaitCondition([&] { return nativePlaces() == web; }))
        << QStringList(nativePlaces().keys()).join(u' ').toStdString() << " | "
        << QStringList(web.keys()).join(u' ').toStdString();
    saveScreenshot(header, QStringLiteral("workspace-header-native-tab"));

    // A page that is still loading offers nothing yet, in the same places.
    state().openTab(platformUrl(QStringLiteral("/guides/")));
    EXPECT_TRUE(awaitCondition([&] { return headerPlaces(header) == web; }))
        << QStringList(headerPlaces(header).keys()).join(u' ').toStdString();
    // The page has to be still loading now; had it finished, the comparison above would say
    // nothing about a loading page.
    ASSERT_TRUE(state().shownTab(WebviewShell::kViewId)->status.loading);
}

// What a newcomer sees of the tabs at the default window width and a wide
// one, with a few and with many tabs, light and dark: every tab shows its
// mark and the start of its title, the selected one whole, nothing under
// the new-tab button, and the overflow controls once they do not fit.
TEST_F(WebviewShellTest, tabsStayReadableAtEveryWidthAndCount)
{
    showShell(headerOptions(shellOptions(platformUrl(QStringLiteral("/")))), 1200);
    // Ten pages are enough for the largest count: with 12 tabs the first is the start page, the
    // second is the map and the remaining ten come from this list.
    const QStringList pages {"/guides/",    "/settings/",      "/users-2/",  "/kiosk/enrol/",
                             "/apps/",      "/chrome-test/a/", "/guides/?2", "/settings/?2",
                             "/users-2/?2", "/apps/?2"};
    int opened = 1;
    // The tabs add up from round to round and are not opened afresh: the second round adds three
    // to the first three, the last one six more.
    for (const int count : {3, 6, 12}) {
        while (opened < count) {
            if (opened == 1) {
                QTest::mouseClick(shell->header()->action(QStringLiteral("Open map")),
                                  Qt::LeftButton);
            } else {
                // The index is the number of open tabs less two, for the start page and the map.
                // With two tabs open this is entry 0, and with eleven it is entry 9, the last.
                state().openTab(platformUrl(pages.at(opened - 2)));
            }
            ++opened;
        }
        ASSERT_TRUE(awaitCondition(
            [&] {
                // All the tabs have to be loaded, not just the shown one, since titles that change
                // later would alter the layout while it is being measured.
                for (const WebviewTab *tab : state().records())
                    if (tab->status.loading)
                        return false;
                return state().openTabCount() == count;
            },
            kPageLimit));
        for (const int width : {1200, 1600}) {
            resizeWindow(width);
            for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
                platformTheme().setValue(theme);
                settle();
                auto *bar = qobject_cast<WebviewTabsBar *>(shell->header()->tabStrip());
                ASSERT_TRUE(bar);
                // The name carries width, count and theme, for instance tabs-1200-6-dark. It also
                // goes into the trace, so a failure tells which of the twelve combinations it came
                // from.
                const QString name = QStringLiteral("tabs-%1-%2-%3")
                                         .arg(width)
                                         .arg(count)
                                         .arg(theme == CVTheme::dark ? u"dark" : u"light");
                SCOPED_TRACE(name.toStdString());
                // Awaited because the strip may still be scrolling or resizing after the change of
                // width. The 0.5 here and below allows for rounding.
                ASSERT_TRUE(awaitCondition([&] {
                    const std::optional<QRectF> selected
                        = bar->tabGlobalRect(bar->options().selectedId);
                    return selected
                        && selected->width() >= WebviewTabsBarMetrics::kMinSelectedTabWidth - 0.5;
                })) << "the selected tab is whole in view";
                const std::optional<QRectF> strip = bar->stripGlobalRect();
                ASSERT_TRUE(strip);
                QAbstractButton *newTab = nullptr;
                for (QAbstractButton *button : bar->findChildren<QAbstractButton *>())
                    if (button->toolTip() == u"New tab")
                        newTab = button;
                ASSERT_TRUE(newTab);
                // The strip's right edge may touch the left edge of the new-tab button but not
                // pass it; otherwise tabs would lie under the button.
                EXPECT_LE(strip->right(), newTab->mapToGlobal(QPoint(0, 0)).x());
                bool anyHidden = false;
                for (QWidget *child : bar->findChildren<QWidget *>()) {
                    auto *view = dynamic_cast<detail::WebviewTabView *>(child);
                    if (!view)
                        continue;
                    const QRectF shown(view->mapToGlobal(QPoint(0, 0)), QSizeF(view->size()));
                    // The part of a tab that can be seen is the overlap of its rectangle with the
                    // strip's. A tab 100 wide with 60 of it inside the strip counts as hidden,
                    // since 60 is less than 99.5.
                    const QRectF visible = shown.intersected(*strip);
                    if (visible.width() < shown.width() - 0.5)
                        anyHidden = true;
                    // A tab wholly outside the strip has already been counted as hidden, and the
                    // checks on readable titles do not apply to it.
                    if (visible.isEmpty())
                        continue;
                    EXPECT_GE(view->titleRoom(), 60) << view->accessibleName().toStdString();
                    // At the left edge a whole tab, never a sliver of one.
                    if (visible.left() <= strip->left() + 0.5) {
                        EXPECT_GE(visible.width(), WebviewTabsBarMetrics::kMinTabWidth - 0.5)
                            << view->accessibleName().toStdString();
                    }
                }
                // Checked in both directions: the list button has to be there when a tab is cut
                // off or out of view, and absent when all of them fit.
                EXPECT_EQ(bar->tabListButton()->isVisible(), anyHidden);
                if (screenshotsWanted()) {
                    // The bar's colour follows the page's over 200 ms.
                    QTest::qWait(300);
                    saveScreenshot(navigator, name);
                }
            }
        }
    }
}

// The count lives in a notifier outside the shell. The test changes its value alone and passes no
// new options, so the tool tip can change just because the header listens to it.
TEST_F(WebviewShellTest, theHeaderSearchesTheAccountAndItsBellFollowsTheInboxCount)
{
    ValueNotifier<int> unread(0);
    int searches = 0;
    int inboxes = 0;
    WebviewShellOptions options = shellOptions(platformUrl(QStringLiteral("/workspace/popup/")));
    options.onOpenNativeSearch = [&] { ++searches; };
    options.onOpenNativeInbox = [&] { ++inboxes; };
    options.unreadCount = &unread;
    showShell(std::move(options));
    settle();

    WebviewShellHeader *header = shell->header();
    QAbstractButton *search = header->action(QStringLiteral("Search my account"));
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(header->model().chrome.notificationsAllowed)
        << "the page's own bell yields to the native inbox";
    // With a count of zero the tool tip has no number in it; at three it gains the part in
    // brackets.
    EXPECT_EQ(header->inboxButton()->toolTip(), QStringLiteral("My notifications"));
    unread.setValue(3);
    EXPECT_TRUE(awaitCondition([&] {
        return header->inboxButton()->toolTip()
            == QStringLiteral("My notifications (3 need attention)");
    }));
    saveScreenshot(header, QStringLiteral("workspace-header-inbox-badge"));
    // Each button is clicked once and each handler has a counter of its own, so crossed wires
    // would show as well as a missing call.
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::mouseClick(header->inboxButton(), Qt::LeftButton);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(inboxes, 1);
}

TEST_F(WebviewShellTest, aPopupBecomesATabBesideItsOpener)
{
    open(platformUrl(QStringLiteral("/workspace/popup/?auto=1")));
    const QString opener = shownId();
    // The page opens the popup by itself, without a click, so the test waits for the second tab to
    // turn up.
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == 2; }, kPageLimit));
    const QString popup = shownId();
    ASSERT_NE(popup, opener);
    // The link to its opener is recorded in the popup's tab.
    EXPECT_EQ(state().tab(popup)->parentId, opener);
    ASSERT_TRUE(waitForPage(popup, QStringLiteral("/workspace/popup/child/")));
    EXPECT_EQ(state().tab(popup)->status.title, QStringLiteral("Popup child"));
    settle();
    EXPECT_NE(shownContent(popup), nullptr);
    // The popup stayed in the workspace: nothing was handed to the system's browser, whose calls
    // the recorder collects.
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(WebviewShellTest, reachingTheLoginPageEndsTheSession)
{
    open(platformUrl(QStringLiteral("/")));
    ASSERT_TRUE(waitForPage(shownId(), QStringLiteral("/")));
    // Loading an ordinary page must not count as an expiry; the zero makes the one below
    // attributable to the login page.
    EXPECT_EQ(authExpired, 0);

    state().openTab(platformUrl(QStringLiteral("/login/")));
    // The expiry is reported through the callback given in open, once the tab has reached the
    // login page, so it needs the longer limit for pages.
    EXPECT_TRUE(awaitCondition([&] { return authExpired == 1; }, kPageLimit));
}

} // namespace
