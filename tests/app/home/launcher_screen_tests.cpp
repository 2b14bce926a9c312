// The native home on its own, offscreen: its texts and layout rules, its
// cards and buttons, the sidebar's visibility rule and the log-out
// confirmation.
#include "app/branding/brand.h"
#include "app/launcher/launcher_option_card.h"
#include "app/launcher/launcher_screen.h"
#include "app/launcher/launcher_sidebar_state.h"
#include "app/launcher/launcher_texts.h"
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/workspace_sidebar_quick_action.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

namespace {

// Counts back from one fixed instant, so ages do not depend on the real clock. A negative argument
// gives a time in the future.
QDateTime at(int secondsAgo)
{
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    return now.addSecs(-secondsAgo);
}

TEST(LauncherTexts, agesTheLastSyncInWholeTruncatedUnits)
{
    const QDateTime now = at(0);
    EXPECT_EQ(launcherSyncAge(at(59), now), QStringLiteral("synced just now"));
    EXPECT_EQ(launcherSyncAge(at(60), now), QStringLiteral("synced 1 min ago"));
    // Units are cut, not rounded: one second short of an hour is still 59 min, and one second
    // short of four hours is 3 h.
    EXPECT_EQ(launcherSyncAge(at(59 * 60 + 59), now), QStringLiteral("synced 59 min ago"));
    EXPECT_EQ(launcherSyncAge(at(3 * 3600 + 3599), now), QStringLiteral("synced 3 h ago"));
    EXPECT_EQ(launcherSyncAge(at(25 * 3600), now), QStringLiteral("synced 1 d ago"));
    // A sync stamped ten minutes ahead, as after a clock correction, must not show a negative age.
    EXPECT_EQ(launcherSyncAge(at(-600), now), QStringLiteral("synced just now"));
}

TEST(LauncherTexts, prestartCardShowsCountsBadgesAndTheFootnoteOnlyWithoutWarnings)
{
    const QDateTime now = at(0);
    OfflineStatus status;
    // Never synced: online, opening it once prepares it; offline, it needs a
    // connection first.
    EXPECT_EQ(offlineOptionTexts(status, now, true).subtitle,
              QStringLiteral("Not set up yet — open once to prepare"));
    EXPECT_EQ(offlineOptionTexts(status, now, false).subtitle,
              QStringLiteral("Not set up yet — connect once to prepare"));
    EXPECT_EQ(offlineOptionTexts(status, now, true).footnote,
              QStringLiteral("Offline where supported"));

    // Once there is a sync time the count and age replace the set-up hint. Only a count of exactly
    // one takes the singular, so zero reads "0 assets".
    status.lastSyncAt = at(120);
    status.assetCount = 1;
    EXPECT_EQ(offlineOptionTexts(status, now, true).subtitle,
              QStringLiteral("1 asset  ·  synced 2 min ago"));
    status.assetCount = 0;
    EXPECT_EQ(offlineOptionTexts(status, now, true).subtitle,
              QStringLiteral("0 assets  ·  synced 2 min ago"));

    // A rejected pre-start fills the error badge, which does not count as a warning: the footnote
    // stays. It goes once uploads are waiting or confirmations are outstanding, as below.
    status.notAcceptedCount = 1;
    OfflineOptionTexts texts = offlineOptionTexts(status, now, true);
    EXPECT_EQ(texts.errorBadge, QStringLiteral("1 not accepted — needs attention"));
    EXPECT_EQ(texts.footnote, QStringLiteral("Offline where supported"));

    status.waitingCount = 2;
    status.awaitingConfirmationCount = 3;
    texts = offlineOptionTexts(status, now, true);
    EXPECT_EQ(texts.firstWarning, QStringLiteral("2 waiting to upload"));
    EXPECT_EQ(texts.secondWarning, QStringLiteral("3 awaiting online confirmation"));
    EXPECT_EQ(texts.footnote, std::nullopt);
}

TEST(LauncherTexts, inboxBadgeAndGridColumns)
{
    // Zero gives no badge at all instead of a badge reading 0, and counts above 99 are capped.
    EXPECT_EQ(inboxBadgeText(0), std::nullopt);
    EXPECT_EQ(inboxBadgeText(7), QStringLiteral("7"));
    EXPECT_EQ(inboxBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(inboxBadgeText(150), QStringLiteral("99+"));
    // The two thresholds, 324 at scale 1 and 636 at scale 2, fit a fixed gap of 12 plus two
    // columns of 156 times the scale. Both are inclusive.
    EXPECT_EQ(launcherGridColumns(323, 1), 1);
    EXPECT_EQ(launcherGridColumns(324, 1), 2);
    // At text scale 2 two columns need 636: more than the home's 556.
    EXPECT_EQ(launcherGridColumns(556, 2), 1);
    EXPECT_EQ(launcherGridColumns(636, 2), 2);
}

TEST(LauncherSidebarState, followsTheWindowUntilTheUserChooses)
{
    LauncherSidebarState state;
    // Until the user chooses, the width decides, with 760 the first wide value. A false first
    // argument keeps the sidebar hidden however wide the window is.
    EXPECT_FALSE(state.isVisible(true, 759));
    EXPECT_TRUE(state.isVisible(true, 760));
    EXPECT_FALSE(state.isVisible(false, 1200));

    // A hide by the menu button holds across a resize.
    state.toggle(true, 1000);
    EXPECT_FALSE(state.isVisible(true, 1200));
    state.toggle(true, 1200);
    EXPECT_TRUE(state.isVisible(true, 500));

    // A choice in a narrow window hides it; in a wide one it stays.
    LauncherSidebarState wide;
    wide.hideIfNarrow(760);
    EXPECT_TRUE(wide.isVisible(true, 760));
    // At 760 the call above did nothing. One pixel less stores a hide, which then outlasts
    // widening to 1000.
    wide.hideIfNarrow(759);
    EXPECT_FALSE(wide.isVisible(true, 1000));
}

// Shows a launcher screen in a theme host and records, by name, which of its actions ran.
class LauncherScreenTest : public ::testing::Test
{
protected:
    // The platform theme is shared by the whole process. It is pinned to light for the test and
    // cleared afterwards, so that no later test inherits it.
    void SetUp() override { platformTheme().setValue(CVTheme::light); }
    void TearDown() override { platformTheme().setValue(std::nullopt); }

    // Sets the actions most tests need, each appending its name to `ran`. Search, inbox, asset
    // control, maintenance, theme and the catalogue are left unset, so a test adds just the ones
    // it is about. The closures capture the fixture and must not outlive it.
    LauncherInputs inputs()
    {
        LauncherInputs given;
        const auto record = [this](const char *name) {
            return [this, name] { ran << QString::fromLatin1(name); };
        };
        given.dashboard = record("dashboard");
        given.liveMap = record("liveMap");
        given.apps = record("apps");
        given.prestarts = record("prestarts");
        given.profile = record("profile");
        given.logOut = record("logOut");
        given.installTracker = record("installTracker");
        given.savedTabs = record("savedTabs");
        return given;
    }

    // The host owns the screen, and the fixture owns the host. Calling this again replaces the
    // host, which leaves any screen pointer from an earlier call dangling.
    LauncherScreen *show(LauncherInputs given, QSize size = {1100, 760})
    {
        host = std::make_unique<CVThemeHost>(new LauncherScreen(std::move(given)), true);
        host->resize(size);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return host->findChild<LauncherScreen *>();
    }

    // Walks every options grid in turn, so the titles come in the order of the grids and then of
    // the cards within each.
    static QStringList cardTitles(const LauncherScreen *screen)
    {
        QStringList titles;
        for (const auto *grid : screen->findChildren<LauncherOptionsGrid *>()) {
            for (const CVCard *card : grid->cards())
                titles << card->accessibleName();
        }
        return titles;
    }

    // Finds hidden buttons too. The tests use this to check that a button exists but is not
    // visible; null means there is no button of that name.
    static QAbstractButton *button(const LauncherScreen *screen, const QString &name)
    {
        for (auto *button : screen->findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

    QStringList ran;
    std::unique_ptr<CVThemeHost> host;
};

TEST_F(LauncherScreenTest, cardsFollowTheActionsGivenAndOpenThem)
{
    LauncherScreen *screen = show(inputs());
    const QString apps = Brand::current().displayName + QStringLiteral(" Apps");
    EXPECT_EQ(cardTitles(screen),
              (QStringList {QStringLiteral("Dashboard"), QStringLiteral("Live Map"), apps,
                            QStringLiteral("Pre-starts"), QStringLiteral("Saved tabs"),
                            QStringLiteral("Install tracker")}));
    saveScreenshot(host.get(), QStringLiteral("home-cards"));

    for (const auto *grid : screen->findChildren<LauncherOptionsGrid *>()) {
        for (CVCard *card : grid->cards())
            QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center());
    }
    EXPECT_EQ(ran,
              (QStringList {QStringLiteral("dashboard"), QStringLiteral("liveMap"),
                            QStringLiteral("apps"), QStringLiteral("prestarts"),
                            QStringLiteral("savedTabs"), QStringLiteral("installTracker")}));

    // The native screens' cards come with their actions, in their places.
    LauncherInputs more = inputs();
    more.assetControl = [] {};
    more.maintenance = [] {};
    more.theme = [] {};
    screen->setInputs(std::move(more));
    EXPECT_EQ(cardTitles(screen),
              (QStringList {QStringLiteral("Dashboard"), QStringLiteral("Live Map"),
                            QStringLiteral("Asset Control"), QStringLiteral("Maintenance"), apps,
                            QStringLiteral("Pre-starts"), QStringLiteral("Saved tabs"),
                            QStringLiteral("Install tracker"), QStringLiteral("Theme")}));

    QTest::mouseClick(button(screen, QStringLiteral("Log out")), Qt::LeftButton);
    QTest::mouseClick(button(screen, QStringLiteral("My profile")), Qt::LeftButton);
    // The six card clicks are already in `ran`, so only the last two entries are compared.
    EXPECT_EQ(ran.mid(ran.size() - 2),
              (QStringList {QStringLiteral("logOut"), QStringLiteral("profile")}));
}

TEST_F(LauncherScreenTest, twoColumnsWhenWideOneWhenNarrowAndAnOddLastCardTakesTheRow)
{
    LauncherScreen *screen = show(inputs(), {1100, 760});
    auto *grid = screen->findChildren<LauncherOptionsGrid *>().first();
    // Layout follows a resize through events, so the width is awaited before anything is measured.
    // 324 is the width from which two columns fit.
    ASSERT_TRUE(awaitCondition([&] { return grid->width() > 324; }));
    EXPECT_EQ(grid->columns(), 2);
    // A reference to the grid's own list, read again after the resize below. It stays usable
    // because narrowing rearranges the same cards.
    const QList<CVCard *> &cards = grid->cards();
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_EQ(cards[0]->height(), cards[1]->height());
    EXPECT_EQ(cards[2]->y(), cards[3]->y());

    host->resize(330, 760);
    ASSERT_TRUE(awaitCondition([&] { return grid->width() < 324; }));
    EXPECT_EQ(grid->columns(), 1);
    EXPECT_GT(cards[1]->y(), cards[0]->y());
    EXPECT_EQ(cards[1]->width(), grid->width());
}

TEST_F(LauncherScreenTest, searchAndInboxButtonsShowOnlyWithTheirActions)
{
    LauncherScreen *screen = show(inputs());
    // Both buttons exist from the start and are merely hidden, so these calls do not meet a null
    // pointer.
    EXPECT_FALSE(button(screen, QStringLiteral("Search"))->isVisible());
    EXPECT_FALSE(button(screen, QStringLiteral("Inbox"))->isVisible());

    LauncherInputs withSearch = inputs();
    withSearch.search = [this] { ran << QStringLiteral("search"); };
    screen->setInputs(withSearch);
    QAbstractButton *search = button(screen, QStringLiteral("Search"));
    ASSERT_TRUE(awaitCondition([&] { return search->isVisible(); }));
    EXPECT_FALSE(button(screen, QStringLiteral("Inbox"))->isVisible());
    // Alone, it fills the row.
    EXPECT_EQ(search->width(), search->parentWidget()->width());

    LauncherInputs both = withSearch;
    both.inbox = [this] { ran << QStringLiteral("inbox"); };
    both.inboxCount = 150;
    // The same screen is updated once more, so `search` from the earlier lookup is still used for
    // the click at the end.
    screen->setInputs(both);
    QAbstractButton *inbox = button(screen, QStringLiteral("Inbox"));
    ASSERT_TRUE(awaitCondition([&] { return inbox->isVisible(); }));
    EXPECT_EQ(inbox->accessibleDescription(), QStringLiteral("99+ unread"));
    // With nothing unread the description has to be cleared, or a screen reader would go on
    // announcing the old count.
    both.inboxCount = 0;
    screen->setInputs(both);
    EXPECT_TRUE(inbox->accessibleDescription().isEmpty());
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::mouseClick(inbox, Qt::LeftButton);
    EXPECT_EQ(ran, (QStringList {QStringLiteral("search"), QStringLiteral("inbox")}));
}

TEST_F(LauncherScreenTest, resumeShowsOnlyWhileGivenAndScrollToTopReturnsToTheTop)
{
    // At a height of 420 the content is taller than the view, which the scrolling half of the test
    // needs.
    LauncherScreen *screen = show(inputs(), {1100, 420});
    EXPECT_FALSE(button(screen, QStringLiteral("Resume web tabs"))->isVisible());
    screen->setResumeAction([this] { ran << QStringLiteral("resume"); });
    QAbstractButton *resume = button(screen, QStringLiteral("Resume web tabs"));
    ASSERT_TRUE(awaitCondition([&] { return resume->isVisible(); }));
    QTest::mouseClick(resume, Qt::LeftButton);
    EXPECT_EQ(ran, QStringList {QStringLiteral("resume")});

    QScrollBar *bar = screen->scrollView()->verticalScrollBar();
    ASSERT_TRUE(awaitCondition([&] { return bar->maximum() > 0; }));
    // Called first at the top, where it must leave the position alone, and then from the very
    // bottom. The second result is awaited because the scroll need not finish within the call.
    screen->_scrollToTop();
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    screen->_scrollToTop();
    EXPECT_TRUE(awaitCondition([&] { return bar->value() == 0; }));
}

TEST_F(LauncherScreenTest, menuButtonFollowsTheSidebarAndItsChoiceOutlastsResizes)
{
    // One pixel below the width at which the sidebar appears by itself.
    LauncherScreen *screen = show(inputs(), {759, 700});
    QAbstractButton *menu = screen->menuButton();
    ASSERT_TRUE(awaitCondition([&] { return screen->width() == 759; }));
    EXPECT_FALSE(screen->sidebarVisible());
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Show menu"));

    host->resize(760, 700);
    ASSERT_TRUE(awaitCondition([&] { return screen->sidebarVisible(); }));
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Hide menu"));

    host->resize(1000, 700);
    // At 1000 the sidebar is showing, so the click hides it and turns the automatic rule into a
    // stored choice. Widening to 1200 must not bring it back.
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_FALSE(screen->sidebarVisible());
    host->resize(1200, 700);
    ASSERT_TRUE(awaitCondition([&] { return screen->width() == 1200; }));
    EXPECT_FALSE(screen->sidebarVisible());
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Show menu"));
}

// Builds a small catalogue: two apps in one group, the dashboard as the only favourite, and a page
// for all apps. The last page of the first app is the live map, which the sidebar test opens.
std::shared_ptr<const NavigationCatalog> sampleCatalog()
{
    const QUrl origin(QStringLiteral("https://app.corvessen.example"));
    const auto page = [&](const char *title, const char *path) {
        NavigationPage made;
        made.title = QString::fromUtf8(title);
        // Paths are resolved against the origin, so the pages carry absolute addresses.
        made.url = origin.resolved(QUrl(QString::fromUtf8(path)));
        return made;
    };
    NavigationApp fleet;
    fleet.id = QStringLiteral("fleet");
    fleet.name = QStringLiteral("Fleet");
    fleet.url = origin.resolved(QUrl(QStringLiteral("/fleet/")));
    fleet.pages = {page("Fleet", "/fleet/"), page("Assets", "/asset-control-2/"),
                   page("Live map", "/map/")};
    fleet.group = QStringLiteral("Telematics");
    fleet.groupKey = QStringLiteral("telematics");
    NavigationApp reports;
    reports.id = QStringLiteral("reports");
    reports.name = QStringLiteral("Reports");
    reports.url = origin.resolved(QUrl(QStringLiteral("/reports/")));
    reports.pages = {page("Reports", "/reports/"), page("Trips", "/reports/trips/")};
    reports.group = QStringLiteral("Telematics");
    reports.groupKey = QStringLiteral("telematics");
    return std::make_shared<const NavigationCatalog>(
        QList<NavigationApp> {fleet, reports}, QList<NavigationPage> {page("Dashboard", "/")},
        page("All apps", "/apps/"), true, QStringList {});
}

TEST_F(LauncherScreenTest, sidebarDocksWhenWideAndAChoiceInANarrowWindowHidesItFirst)
{
    LauncherInputs given = inputs();
    given.catalog = sampleCatalog();
    // Stays empty until a page is opened, so a handler that never ran cannot pass for one that saw
    // a hidden sidebar.
    std::optional<bool> visibleWhenOpened;
    QList<QUrl> opened;
    LauncherScreen *screen = nullptr;
    // Captures `screen` by reference because the inputs have to exist before the screen does. It
    // is null until show() returns, so no page may be opened earlier.
    given.openPage = [&](const NavigationPage &page) {
        visibleWhenOpened = screen->sidebarVisible();
        opened.append(page.url);
    };
    screen = show(given, {1100, 760});
    ASSERT_TRUE(awaitCondition([&] { return screen->drawer() && screen->drawer()->isVisible(); }));
    EXPECT_TRUE(screen->sidebarDocked());
    EXPECT_EQ(screen->drawer()->inputs().surfaceKey, QStringLiteral("desktop-home-sidebar"));
    EXPECT_EQ(screen->drawer()->inputs().sessionLabel, QStringLiteral("You"));
    // A reference into the drawer's current inputs, to be used before they are replaced. Home
    // comes first and is active, since this is the home screen; the dashboard is second.
    const QList<WorkspaceSidebarQuickAction> &quick = screen->drawer()->inputs().quickActions;
    ASSERT_EQ(quick.size(), 3);
    EXPECT_EQ(quick[0].key, QStringLiteral("desktop-sidebar-quick-home"));
    EXPECT_TRUE(quick[0].active);
    EXPECT_FALSE(quick[1].active);
    // The dashboard quick action runs the home's dashboard action.
    quick[1].onTap();
    EXPECT_EQ(ran, QStringList {QStringLiteral("dashboard")});
    EXPECT_TRUE(screen->sidebarVisible());
    saveScreenshot(host.get(), QStringLiteral("home-sidebar-wide"));

    // A choice in a wide window leaves the sidebar where it is.
    Q_EMIT screen->drawer()->pageOpened(given.catalog->apps().first().pages.last());
    EXPECT_EQ(visibleWhenOpened, true);

    host->resize(700, 760);
    ASSERT_TRUE(awaitCondition([&] { return !screen->sidebarVisible(); }));
    // Hidden, the sidebar stays built with its state.
    EXPECT_TRUE(screen->drawer());
    // Below 760 the menu button still shows the sidebar, but no longer docked beside the content.
    screen->menuButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return screen->drawer()->isVisible(); }));
    EXPECT_FALSE(screen->sidebarDocked());
    saveScreenshot(host.get(), QStringLiteral("home-sidebar-narrow"));
    // The handler sees the sidebar already hidden, so the hide comes before the page is opened. In
    // the other order the value would be true.
    Q_EMIT screen->drawer()->pageOpened(given.catalog->apps().first().pages.last());
    EXPECT_EQ(visibleWhenOpened, false);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(screen->sidebarVisible());
}

// The catalogue the home shows was read from a page of the workspace, which
// marked itself: beside the home, no page is the current one.
TEST_F(LauncherScreenTest, theHomesSidebarMarksNoPageWhateverTheCatalogueWasReadFrom)
{
    LauncherInputs given = inputs();
    const std::shared_ptr<const NavigationCatalog> sample = sampleCatalog();
    // The catalogue is constant, so the list of favourites is copied, its first page marked as
    // current, and a new catalogue built around it.
    QList<NavigationPage> favourites = sample->favourites();
    favourites.first().active = true;
    given.catalog = std::make_shared<const NavigationCatalog>(
        sample->apps(), favourites, sample->allApps(), true, QStringList {});
    LauncherScreen *screen = show(given, {1100, 760});
    ASSERT_TRUE(awaitCondition([&] { return screen->drawer() && screen->drawer()->isVisible(); }));
    const MobileWorkspaceDrawerState &menu = screen->drawer()->state();
    // visibleRows() gives indices into rows(), not the rows themselves. The label is printed to
    // name the row that fails.
    for (int index : menu.visibleRows())
        EXPECT_FALSE(menu.rows().at(index).active) << menu.rows().at(index).label.toStdString();
}

TEST_F(LauncherScreenTest, sidebarTellsOfALoadAndItsFailureAndRetries)
{
    LauncherInputs given = inputs();
    given.catalogLoading = true;
    given.retryCatalog = [this] { ran << QStringLiteral("retry"); };
    LauncherScreen *screen = show(given, {1100, 760});
    ASSERT_TRUE(awaitCondition([&] { return screen->drawer() != nullptr; }));
    // The drawer is there while the catalogue is still loading, with no pages to show, so that it
    // can tell of the load.
    EXPECT_TRUE(screen->drawer()->inputs().loading);
    given.catalogLoading = false;
    given.catalogError = QStringLiteral(
        "Could not load your navigation menu. Check your connection and try again.");
    // The same drawer receives the message. A retry from it has to reach the action given in the
    // inputs.
    screen->setInputs(given);
    EXPECT_EQ(screen->drawer()->inputs().errorMessage, given.catalogError);
    Q_EMIT screen->drawer()->retryRequested();
    EXPECT_EQ(ran, QStringList {QStringLiteral("retry")});
}

// A navigator in a window, with one page to open dialogs from.
struct NavigatorWindow
{
    // Order matters here: `root` is started with the navigator and the page, so both must be
    // declared before it. It keeps the task of the first route, which lasts as long as that page
    // is open.
    Navigator navigator;
    QWidget *page = new QWidget;
    QCoro::Task<QVariant> root;

    NavigatorWindow()
        : root(navigator.push(new Route(QStringLiteral("/"), page)))
    {
        navigator.resize(640, 480);
        navigator.show();
    }
};

// Skips hidden buttons, so one left from a closed dialog is not taken for the current one. Null
// while none shows, which lets callers poll with it.
CVButton *visibleButton(QWidget *root, const QString &label)
{
    for (auto *button : root->findChildren<CVButton *>()) {
        if (button->label() == label && button->isVisible())
            return button;
    }
    return nullptr;
}

// Looks a visible label up by its opening words and returns its full text, or an empty string, so
// that the ending can be checked separately.
QString dialogText(QWidget *root, const QString &start)
{
    for (auto *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().startsWith(start))
            return label->text();
    }
    return {};
}

TEST_F(LauncherScreenTest, logOutConfirmationNamesWhatStaysBehindAndOnlyAYesLogsOut)
{
    NavigatorWindow window;
    // The dialog runs as a task: the call returns while the question is open, and the answer is
    // collected after the click.
    auto plain = confirmLogout(window.page, 0);
    CVButton *confirm = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] { return (confirm = visibleButton(&window.navigator, QStringLiteral("Log out"))); }));
    EXPECT_EQ(dialogText(&window.navigator, QStringLiteral("You will")),
              QStringLiteral("You will need to sign in again to use %1 on this device.")
                  .arg(Brand::current().displayName));
    saveScreenshot(&window.navigator, QStringLiteral("home-logout-confirmation"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_TRUE(awaitTask(std::move(plain)));

    // With pre-starts still on the device the confirming button says "Log out anyway", and the
    // text explains what stays behind.
    auto pending = confirmLogout(window.page, 3);
    ASSERT_TRUE(awaitCondition(
        [&] { return visibleButton(&window.navigator, QStringLiteral("Log out anyway")); }));
    EXPECT_TRUE(dialogText(&window.navigator, QStringLiteral("3 completed pre-starts are still"))
                    .endsWith(QStringLiteral("but nobody can see them until then.")));
    // Dismissed without an answer: the barrier's way out.
    QTest::keyClick(&window.navigator, Qt::Key_Escape);
    // Escape gives no answer, and that has to count as a no.
    EXPECT_FALSE(awaitTask(std::move(pending)));

    // A count of one is written out as a word with its own singular sentence. Cancel must also
    // give false, which leaves the confirming button as the only way to a yes here.
    auto one = confirmLogout(window.page, 1);
    CVButton *cancel = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] { return (cancel = visibleButton(&window.navigator, QStringLiteral("Cancel"))); }));
    EXPECT_FALSE(
        dialogText(&window.navigator, QStringLiteral("One completed pre-start")).isEmpty());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(awaitTask(std::move(one)));
}

} // namespace
