// The workspace header in the host's main window at the widths people use:
// as the window narrows, its actions fold into "More" so that the first four
// tab titles still read whole; wide enough, nothing folds.
#include "app/asset_control/asset_control_tab.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab_view.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/webview_tabs_bar_metrics.h"
#include "host/main_window.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/notifier.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QNetworkCookie>
#include <QSettings>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Titles of sixteen characters, as the platform names its pages; five, so
// that the strip shows its overflow controls too.
const QStringList kTitles {QStringLiteral("NO-0012 · Kubota"), QStringLiteral("Maintenance · Wo"),
                           QStringLiteral("Location history"), QStringLiteral("Users & permissi"),
                           QStringLiteral("Inspections · Q3")};

QUrl titledPage(const QString &title)
{
    QUrl url(CorvessenConfig::fromBuild().platformOrigin() + QStringLiteral("/workspace/titled/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("title"), title);
    url.setQuery(query);
    return url;
}

QWidget *nativeScreen(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

// The signed-in user's workspace with every header action the app gives it
// (home, the native kinds, search, inbox), in the host's main window with its
// menu bar and window buttons.
class WorkspaceHeaderWidthTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        QSettings().remove(QStringLiteral("CorvessenMainWindow"));
        const DemoState::Session session = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(
                cookie, QUrl(CorvessenConfig::fromBuild().platformOrigin() + u'/'))));
        mainWindow = std::make_unique<MainWindow>(engine, QSize(1200, 800));
        mainWindow->installMenus(engine);
        mainWindow->show();

        auto registry = std::make_shared<NativeTabRegistry>();
        registerMapTabs(*registry, {.liveMap = [](QWidget *parent) {
            return nativeScreen(parent, QStringLiteral("Live map"));
        }});
        registerAssetControlTabs(*registry, [](QWidget *parent, const auto &) {
            return nativeScreen(parent, QStringLiteral("Asset control"));
        });
        registerMaintenanceTabs(*registry, [](QWidget *parent, const auto &) {
            return nativeScreen(parent, QStringLiteral("Maintenance"));
        });
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.nativeFeatures = true;
        options.targetUrl = titledPage(kTitles.first());
        options.nativeTabs = registry;
        options.onAppHome = [] {};
        options.onOpenNativeSearch = [] {};
        options.onOpenNativeInbox = [] {};
        options.onOpenSavedTabs = [] {};
        options.unreadCount = &unread;
        shell = new WebviewShell(std::move(options));
        // In the window's title band, as the app's root puts it there.
        mainWindow->engineView()->setContent(new MacosWindowChrome(shell));
    }

    void TearDown() override
    {
        mainWindow->engineView()->setContent(nullptr);
        mainWindow.reset();
        QSettings().remove(QStringLiteral("CorvessenMainWindow"));
        awaitTask(primaryCookieStore().deleteCookie(
            QNetworkCookie("sessionid"),
            QUrl(CorvessenConfig::fromBuild().platformOrigin() + u'/')));
    }

    WebviewShellState &state() const { return *shell->state(); }
    WebviewShellHeader *header() const { return shell->header(); }
    WebviewTabsBar *strip() const { return qobject_cast<WebviewTabsBar *>(header()->tabStrip()); }

    // The first `count` pages, each loaded in a tab of its own (the first is
    // the workspace's first tab).
    bool openTitledTabs(qsizetype count)
    {
        const QStringList titles = kTitles.first(count);
        for (const QString &title : titles.mid(1))
            state().openTab(titledPage(title));
        return awaitCondition(
            [&] {
                QStringList shown;
                for (const WebviewTab *tab : state().visibleTabs()) {
                    if (tab->status.loading || !tab->status.restorable)
                        return false;
                    shown.append(tab->status.title);
                }
                return shown == titles;
            },
            30s);
    }

    // The titles the strip shows whole on screen, left to right.
    QStringList wholeTitles() const
    {
        const std::optional<QRectF> shownStrip = strip()->stripGlobalRect();
        QList<std::pair<qreal, QString>> whole;
        // The views are plain widgets, without meta-objects of their own.
        for (const QWidget *widget : strip()->findChildren<QWidget *>()) {
            const auto *view = dynamic_cast<const detail::WebviewTabView *>(widget);
            if (!view)
                continue;
            const QRectF rect(view->mapToGlobal(QPointF(0, 0)), view->size());
            if (view->isVisible() && shownStrip && shownStrip->contains(rect) && view->titleFits())
                whole.append({rect.left(), view->tab().title});
        }
        std::sort(whole.begin(), whole.end());
        QStringList titles;
        for (const auto &[left, title] : whole)
            titles.append(title);
        return titles;
    }

    QAbstractButton *moreButton() const
    {
        return header()->findChild<QAbstractButton *>(QStringLiteral("workspace-more"));
    }

    // The "More" menu as a press of its button opens it.
    QMenu *openMore() const
    {
        if (!moreButton() || !moreButton()->isVisible())
            return nullptr;
        moreButton()->click();
        for (QMenu *menu : header()->findChildren<QMenu *>(QStringLiteral("workspace-more-menu"))) {
            if (menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    // What the "More" menu lists, top to bottom.
    QStringList folded() const
    {
        QMenu *menu = openMore();
        QStringList texts;
        for (const QAction *item : menu ? menu->actions() : QList<QAction *> {})
            texts.append(item->text());
        if (menu)
            menu->close();
        return texts;
    }

    QAction *moreItem(const QString &text) const
    {
        QMenu *menu = openMore();
        for (QAction *item : menu ? menu->actions() : QList<QAction *> {}) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    }

    // The window `width` wide, with the header laid out for it.
    bool resizeTo(int width)
    {
        mainWindow->resize(width, 800);
        return awaitCondition([&] {
            return header()->width() == width && strip()->width() > 0
                && strip()->stripGlobalRect().has_value();
        });
    }

    UiEngine engine;
    ValueNotifier<int> unread {3};
    std::unique_ptr<MainWindow> mainWindow;
    QPointer<WebviewShell> shell;
};

} // namespace

TEST_F(WorkspaceHeaderWidthTest, atTwelveHundredTheActionsFoldSoThatFourTitlesReadWhole)
{
    ASSERT_TRUE(openTitledTabs(5));
    ASSERT_TRUE(resizeTo(1200));
    EXPECT_TRUE(awaitCondition([&] { return wholeTitles().size() >= 4; }))
        << wholeTitles().join(u", ").toStdString();
    ASSERT_TRUE(moreButton()->isVisible());
    const QStringList menu = folded();
    for (const char *action : {"App home", "Open map", "Open native Asset Control",
                               "Open native maintenance", "Search my account"})
        EXPECT_TRUE(menu.contains(QLatin1String(action))) << action;
    EXPECT_EQ(header()->action(QStringLiteral("Open map")), nullptr) << "folded, not shown";
    saveScreenshot(mainWindow.get(), QStringLiteral("workspace-header-1200"));

    // A folded action does from the menu what its button did.
    QAction *openMap = moreItem(QStringLiteral("Open map"));
    ASSERT_TRUE(openMap);
    openMap->trigger();
    EXPECT_TRUE(awaitCondition([&] {
        const WebviewTab *selected = state().selectedTab();
        return selected && selected->native && selected->native->kind() == u"map";
    }));
    // So do the strip's own buttons when they fold too.
    QAction *savedTabs = moreItem(QStringLiteral("Saved tabs"));
    ASSERT_TRUE(savedTabs) << folded().join(u", ").toStdString();
    savedTabs->trigger();
    EXPECT_TRUE(awaitCondition([&] {
        return strip()->openMenu()
            && strip()->openMenu()->objectName() == u"saved-tabs-menu-surface";
    }));
}

// Wider, fewer fold: only the last features, never search, the inbox, the
// account or the strip's own buttons.
TEST_F(WorkspaceHeaderWidthTest, atSixteenHundredOnlyTheLastFeaturesFold)
{
    ASSERT_TRUE(openTitledTabs(4));
    ASSERT_TRUE(resizeTo(1600));
    EXPECT_TRUE(awaitCondition([&] { return wholeTitles().size() >= 4; }))
        << wholeTitles().join(u", ").toStdString();
    const QStringList menu = folded();
    EXPECT_LE(menu.size(), 2) << menu.join(u", ").toStdString();
    for (const QString &action : menu)
        EXPECT_TRUE(action.startsWith(u"Open native")) << action.toStdString();
    EXPECT_NE(header()->action(QStringLiteral("Open map")), nullptr);
    EXPECT_TRUE(header()->inboxButton()->isVisible());
    saveScreenshot(mainWindow.get(), QStringLiteral("workspace-header-1600"));
}

TEST(WorkspaceHeaderFolding, foldsAsFewActionsAsTheStripNeeds)
{
    struct Case
    {
        const char *name;
        int available;
        int wanted;
        int folded;
    };
    // Actions of 40, 40, 56 and 36, and a "More" of 40: 172 in all.
    const QList<int> widths {40, 40, 56, 36};
    const Case cases[] = {
        {"everything fits", 600, 428, 0},
        {"one short: the first two make room for More", 600, 429, 2},
        {"the first three", 600, 500, 3},
        {"not even all: all fold", 600, 590, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(webviewHeaderFoldCount(c.available, c.wanted, widths, 40), c.folded);
    }
    // Four tabs, one selected, then the new-tab button; a fifth tab
    // adds the overflow controls.
    const qreal four = WebviewTabsBarMetrics::kMinSelectedTabWidth
        + 3 * WebviewTabsBarMetrics::kMinTabWidth + 4 * WebviewTabsBarMetrics::kTabGap + 12;
    EXPECT_EQ(webviewTabsReadableWidth(4), four + 48);
    EXPECT_EQ(webviewTabsReadableWidth(9), four + kWebviewTabOverflowControls + 48);
    EXPECT_EQ(webviewTabsReadableWidth(1),
              WebviewTabsBarMetrics::kMinSelectedTabWidth + WebviewTabsBarMetrics::kTabGap + 12
                  + 48);
}

// Every window has the features, search and inbox in the same places: an
// additional window's own "Return tabs to main window" comes after the
// page's buttons, not among the features.
TEST(WorkspaceHeaderOrder, aWindowsOwnControlComesAfterThePagesButtons)
{
    WebviewShellHeader header;
    WebviewShellHeaderModel model;
    model.search = true;
    model.inbox = true;
    model.actions = {{.kind = QStringLiteral("map"),
                      .icon = QStringLiteral("map"),
                      .label = QStringLiteral("Open map")},
                     {.kind = QStringLiteral("dock"),
                      .icon = QStringLiteral("web_asset"),
                      .label = QStringLiteral("Return tabs to main window"),
                      .trailing = true}};
    header.setModel(model);
    header.resize(1600, WebviewShellHeader::kHeight);
    header.show();
    ASSERT_TRUE(awaitCondition([&] { return header.action(QStringLiteral("Open map")); }));
    const auto left = [&](const QWidget *widget) { return widget->mapTo(&header, QPoint()).x(); };
    const QWidget *map = header.action(QStringLiteral("Open map"));
    const QWidget *dock = header.action(QStringLiteral("Return tabs to main window"));
    ASSERT_TRUE(dock);
    EXPECT_LT(left(map), left(header.inboxButton()));
    EXPECT_LT(left(header.inboxButton()), left(header.chromeActions()));
    EXPECT_LT(left(header.chromeActions()), left(dock));
}
