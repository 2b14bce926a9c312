/*
 * Drives the menu widget as a user would, with clicks, typed keys, resizes and a wheel event, and
 * checks the listed rows, the visible parts and the emitted signals. A test starts from one of two
 * input sets, the wide sidebar or the compact drawer, and show() puts the widget on screen inside
 * a theme host. Rows are found by their text through the list's model and then turned into
 * positions to click. Opening or closing a group moves the rows below it, so positions have to be
 * looked up again after such a click. Further input sets go to the same widget through
 * setInputs().
 */
#include "app/navigation/menu/mobile_workspace_drawer.h"

#include "app/widgets/cv_theme_host.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "tests/app/navigation/navigation_menu_test_support.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace menu_test;

namespace {

// Lets nested layouts settle: each level's layout request is posted anew.
void settle()
{
    // Six passes are a fixed bound and not a test for idleness: the function returns after them
    // even if an animation is still running.
    for (int pass = 0; pass < 6; ++pass)
        QApplication::processEvents();
}

// The Dash handler keeps the pointer, so the counter has to outlive every drawer that holds these
// actions.
QList<WorkspaceSidebarQuickAction> quickActions(int *dashTaps)
{
    return {
        {u"desktop-sidebar-quick-home"_s, u"Home"_s, u"App home"_s, u"home"_s, [] {}, true},
        {u"desktop-sidebar-quick-dash"_s, u"Dash"_s, u"Dashboard"_s, u"dashboard"_s,
         [dashTaps] { ++*dashTaps; }, false},
        // Without a handler the button is disabled.
        {u"desktop-sidebar-quick-apps"_s, u"Apps"_s, u"All apps"_s, u"grid_view"_s, {}, false},
    };
}

// The desktop's accessibility preferences as a test sets them.
class TestAccessibility : public DesktopAccessibility
{
public:
    bool reducedMotion() const override { return reduced; }
    bool highContrast() const override { return false; }

    // Read anew on each call of reducedMotion(), so a test can change it while a drawer is already
    // on screen.
    bool reduced = false;
};

// A menu in its own theme host, on screen at a sidebar's size.
class MobileWorkspaceDrawerTest : public ::testing::Test
{
protected:
    // The theme value is shared beyond a single test, so it is cleared here to keep one test's
    // theme out of the next.
    void TearDown() override { platformTheme().setValue(std::nullopt); }

    // With Defects as the current page, Safety and Checks start open and Fleet starts closed. The
    // click tests below count on this.
    MobileWorkspaceDrawerInputs sidebarInputs()
    {
        MobileWorkspaceDrawerInputs inputs;
        inputs.catalog = sample();
        inputs.sessionLabel = u"You"_s;
        inputs.currentUrl = at(u"/checks/defects/"_s);
        inputs.showBrand = true;
        inputs.brandTappable = true;
        inputs.quickActions = quickActions(&dashTaps);
        inputs.surfaceKey = u"desktop-native-sidebar"_s;
        return inputs;
    }
    // There are no quick actions here, which is what lets the All apps link appear, and no current
    // address, so no page is marked by one.
    MobileWorkspaceDrawerInputs drawerInputs()
    {
        MobileWorkspaceDrawerInputs inputs;
        inputs.catalog = sample();
        inputs.sessionLabel = u"demo@corvessen.test"_s;
        inputs.showHeader = true;
        inputs.surfaceKey = u"mobile-workspace-drawer"_s;
        return inputs;
    }
    // Calling this again within a test destroys the earlier host when the new one is assigned, so
    // pointers to widgets of the earlier drawer must not be used afterwards.
    void show(MobileWorkspaceDrawerInputs inputs, QSize size = QSize(264, 760))
    {
        drawer = new MobileWorkspaceDrawer(std::move(inputs));
        host = std::make_unique<CVThemeHost>(drawer, false);
        host->resize(size);
        host->show();
        // Pending layout work has to run first, or the row rectangles would not yet be the final
        // ones.
        QApplication::processEvents();
    }

    // The shown list rows' texts, in order.
    QStringList listTexts() const
    {
        QStringList texts;
        const QAbstractItemModel *model = drawer->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data().toString());
        return texts;
    }
    // Gives the first row with exactly this text, or -1 if there is none. The tests use -1 to say
    // that a row is hidden.
    int listRow(const QString &text) const { return int(listTexts().indexOf(text)); }
    QRect rowRect(const QString &text) const
    {
        // A text that is not listed leads to an invalid index and so to an empty rectangle, whose
        // centre is no row at all. Check listRow() first, as clickRow() does.
        return drawer->list()->visualRect(drawer->list()->model()->index(listRow(text), 0));
    }
    void click(const QPoint &position)
    {
        // visualRect() works in viewport coordinates, so the click goes to the viewport and not to
        // the list view around it.
        QTest::mouseClick(drawer->list()->viewport(), Qt::LeftButton, {}, position);
        QApplication::processEvents();
    }
    void clickRow(const QString &text)
    {
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on with its next line.
        ASSERT_GE(listRow(text), 0) << text.toStdString();
        click(rowRect(text).center());
    }
    template<typename T = QWidget> T *child(const QString &name) const
    {
        // The search covers all levels and hidden widgets too, so a test can ask isVisible() of a
        // part that is not shown. A wrong name or type gives null.
        return drawer->findChild<T *>(name);
    }

    // Declared before the host, so it is destroyed after it, and the Dash handler never outlives
    // the counter it points to.
    int dashTaps = 0;
    MobileWorkspaceDrawer *drawer = nullptr;
    std::unique_ptr<CVThemeHost> host;
};

} // namespace

TEST_F(MobileWorkspaceDrawerTest, TheSidebarFormShowsBrandAndQuickActionsButNoDrawerHeader)
{
    show(sidebarInputs());

    EXPECT_EQ(drawer->objectName(), u"desktop-native-sidebar"_s);
    EXPECT_TRUE(child(u"desktop-native-sidebar-brand"_s)->isVisible());
    EXPECT_EQ(child(u"desktop-native-sidebar-brand"_s)->toolTip(), u"Dashboard"_s);
    EXPECT_FALSE(child(u"mobile-workspace-menu-close"_s)->isVisible());
    EXPECT_TRUE(child(u"desktop-sidebar-quick-actions"_s)->isVisible());
    EXPECT_FALSE(child(u"mobile-workspace-all-apps"_s)->isVisible());
    auto *apps = child<QAbstractButton>(u"desktop-sidebar-quick-apps"_s);
    EXPECT_FALSE(apps->isEnabled());
    EXPECT_EQ(apps->toolTip(), u"All apps"_s);
    QTest::mouseClick(child(u"desktop-sidebar-quick-dash"_s), Qt::LeftButton);
    EXPECT_EQ(dashTaps, 1);

    QSignalSpy brand(drawer, &MobileWorkspaceDrawer::brandTapped);
    QTest::mouseClick(child(u"desktop-native-sidebar-brand"_s), Qt::LeftButton);
    EXPECT_EQ(brand.count(), 1);
    // This is a full input set that differs from the first in one flag. After it, a click on the
    // brand must leave the count at 1, and the tooltip must go as well.
    MobileWorkspaceDrawerInputs inert = sidebarInputs();
    inert.brandTappable = false;
    drawer->setInputs(inert);
    QTest::mouseClick(child(u"desktop-native-sidebar-brand"_s), Qt::LeftButton);
    EXPECT_EQ(brand.count(), 1);
    EXPECT_TRUE(child(u"desktop-native-sidebar-brand"_s)->toolTip().isEmpty());

    settle();
    saveScreenshot(host.get(), u"navigation-menu-sidebar-light"_s);
}

TEST_F(MobileWorkspaceDrawerTest, TypingNarrowsTheListAndClearingBringsTheMenuBack)
{
    show(sidebarInputs());
    const QStringList menu = listTexts();

    // The two spaces are part of the check: the words must count as two terms, not as one phrase.
    QTest::keyClicks(drawer->searchField(), u"daily  checks"_s);
    QApplication::processEvents();

    EXPECT_EQ(listTexts(), (QStringList {u"Pre-starts"_s, u"Defects"_s}));
    EXPECT_FALSE(child(u"desktop-sidebar-quick-actions"_s)->isVisible());
    // These keys are appended to the query, which now ends in "checkszz" and matches nothing.
    QTest::keyClicks(drawer->searchField(), u"zz"_s);
    EXPECT_TRUE(listTexts().isEmpty());
    EXPECT_EQ(child<QLabel>(u"mobile-workspace-menu-message"_s)->text(),
              u"No matching menu items"_s);

    drawer->searchField()->clear();
    QApplication::processEvents();
    EXPECT_EQ(listTexts(), menu);
    EXPECT_TRUE(child(u"desktop-sidebar-quick-actions"_s)->isVisible());
}

TEST_F(MobileWorkspaceDrawerTest, GroupHeadersAndAppsOpenAndCloseOnClick)
{
    show(sidebarInputs());
    // Makes sure that the row is there at the start; otherwise its absence after the first click
    // would prove nothing.
    ASSERT_GE(listRow(u"Defects"_s), 0);

    clickRow(u"Safety"_s);
    EXPECT_EQ(listRow(u"Checks"_s), -1);
    EXPECT_EQ(listRow(u"Defects"_s), -1);
    // Checks was open when its group closed, and it is still open when the group returns, so
    // Defects is back after a single click.
    clickRow(u"Safety"_s);
    EXPECT_GE(listRow(u"Defects"_s), 0);

    clickRow(u"Fleet"_s);
    ASSERT_GE(listRow(u"Map"_s), 0);
    EXPECT_EQ(listRow(u"Trips"_s), -1);
    const QRect map = rowRect(u"Map"_s);
    // The expand button sits at the right end of the row. A click in the centre, as clickRow()
    // makes it, would open the app's landing page instead.
    click(QPoint(map.right() - 20, map.center().y()));
    EXPECT_GE(listRow(u"Trips"_s), 0);
    EXPECT_TRUE(drawer->state().appExpanded(u"Map"_s));
}

// The home's sidebar and a window's share what is open: a group opened in
// one is open in the other, which shows it at once.
TEST_F(MobileWorkspaceDrawerTest, MenusThatShareAnExpansionOpenAndCloseTogether)
{
    const auto shared = std::make_shared<MobileWorkspaceDrawerExpansion>();
    MobileWorkspaceDrawerInputs inputs = sidebarInputs();
    // Both drawers are built from these inputs and so hold the same expansion object, which is
    // what links them.
    inputs.expansion = shared;
    // This second menu is never put on screen. Its rows are read from the model, which has to be
    // up to date all the same.
    MobileWorkspaceDrawer other(inputs);
    show(inputs);
    const auto otherShows = [&](const QString &text) {
        const QAbstractItemModel *model = other.list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == text)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(otherShows(u"Defects"_s));

    clickRow(u"Safety"_s);
    EXPECT_FALSE(otherShows(u"Defects"_s)) << "closed here, closed there";
    clickRow(u"Safety"_s);
    EXPECT_TRUE(otherShows(u"Defects"_s));
    // A page of another group in front keeps what the user opened.
    inputs.currentUrl = menu_test::at(u"/map/"_s);
    // Only this menu moves to a page in Fleet. Safety must stay open, since a new page may open
    // groups but not close them.
    other.setInputs(inputs);
    EXPECT_TRUE(otherShows(u"Defects"_s));
}

TEST_F(MobileWorkspaceDrawerTest, ChevronsTurnAtOnceWhereTheDesktopReducesMotion)
{
    // The engine and the preference plugin are in place before the drawer is built, and the test
    // keeps the plugin's pointer to switch the preference later.
    UiEngine engine;
    auto *accessibility = new TestAccessibility;
    engine.registerPlugin(accessibility);
    show(sidebarInputs());
    // The chevrons are compared as pixels, because their angle is not part of the model's text.
    const auto rows = [this] { return drawer->list()->viewport()->grab().toImage(); };
    // Looks at every QVariantAnimation below the drawer, not just those of the chevrons, so any
    // other running animation would count as turning too.
    const auto turning = [this] {
        const auto animations = drawer->findChildren<QVariantAnimation *>();
        return std::any_of(animations.cbegin(), animations.cend(), [](auto *animation) {
            return animation->state() == QAbstractAnimation::Running;
        });
    };

    drawer->tapListRow(listRow(u"Fleet"_s));
    settle();
    // Taken while the chevron is still on its way. It has to differ from the final picture, or the
    // part with reduced motion would show nothing new.
    const QImage earlyInTurn = rows();
    ASSERT_TRUE(awaitCondition([&] { return !turning(); }));
    const QImage open = rows();
    EXPECT_NE(earlyInTurn, open);

    // The next tap closes Fleet and the one after opens it again. That brings back the same state
    // as in the picture taken after the animated turn, so the two images can be compared.
    accessibility->reduced = true;
    drawer->tapListRow(listRow(u"Fleet"_s));
    settle();
    EXPECT_FALSE(turning());
    drawer->tapListRow(listRow(u"Fleet"_s));
    settle();
    EXPECT_FALSE(turning());
    EXPECT_EQ(rows(), open);
}

TEST_F(MobileWorkspaceDrawerTest, PickingARowHandsItsPageBack)
{
    show(sidebarInputs());
    QSignalSpy opened(drawer, &MobileWorkspaceDrawer::pageOpened);

    // Four clicks give three signals: Daily is a section heading and has no page to open.
    clickRow(u"Defects"_s);
    clickRow(u"Checks"_s);
    clickRow(u"Trip report"_s);
    clickRow(u"Daily"_s);

    ASSERT_EQ(opened.count(), 3);
    EXPECT_EQ(opened.at(0).at(0).value<NavigationPage>().url, at(u"/checks/defects/"_s));
    // A tap on an app's row, away from its expand button, opens its landing page.
    EXPECT_EQ(opened.at(1).at(0).value<NavigationPage>().url, at(u"/checks/"_s));
    EXPECT_EQ(opened.at(2).at(0).value<NavigationPage>().title, u"Trip report"_s);
    // Checks was open before its row was clicked, so opening the landing page must not have
    // toggled it.
    EXPECT_TRUE(drawer->state().appExpanded(u"Checks"_s));
}

TEST_F(MobileWorkspaceDrawerTest, TheCompactDrawerHasItsHeaderAndAllAppsLink)
{
    show(drawerInputs(), QSize(340, 700));
    QSignalSpy closed(drawer, &MobileWorkspaceDrawer::closeRequested);
    QSignalSpy bottom(drawer, &MobileWorkspaceDrawer::bottomNavigationChanged);
    QSignalSpy opened(drawer, &MobileWorkspaceDrawer::pageOpened);

    EXPECT_FALSE(child(u"desktop-native-sidebar-brand"_s)->isVisible());
    QTest::mouseClick(child(u"mobile-workspace-menu-close"_s), Qt::LeftButton);
    QTest::mouseClick(child(u"mobile-workspace-bottom-navigation"_s), Qt::LeftButton);
    QTest::mouseClick(child(u"mobile-workspace-all-apps"_s), Qt::LeftButton);

    EXPECT_EQ(closed.count(), 1);
    // An ASSERT, because at(0) on the next line needs at least one recorded signal.
    ASSERT_EQ(bottom.count(), 1);
    EXPECT_TRUE(bottom.at(0).at(0).toBool());
    ASSERT_EQ(opened.count(), 1);
    // The All apps link uses the same signal as a row of the list, so a receiver needs no separate
    // path for it.
    EXPECT_EQ(opened.at(0).at(0).value<NavigationPage>().url, at(u"/apps/"_s));
    settle();
    saveScreenshot(host.get(), u"navigation-menu-compact-drawer"_s);
}

TEST_F(MobileWorkspaceDrawerTest, AFailedLoadOffersTryAgainAboveWhatLoaded)
{
    MobileWorkspaceDrawerInputs inputs = sidebarInputs();
    // The markup in the first name shows whether names are taken literally. A QLabel left to
    // detect the format by itself would turn it into bold text and hide the tags.
    inputs.catalog = catalog({app(u"Map"_s, u"/map/"_s, u"Fleet"_s)}, {}, std::nullopt, false,
                             {u"<b>Tags</b>"_s, u"Jobs"_s});
    show(inputs);
    QSignalSpy retry(drawer, &MobileWorkspaceDrawer::retryRequested);

    auto *message = child(u"mobile-workspace-menu-load-message"_s);
    ASSERT_TRUE(message->isVisible());
    const QList<QLabel *> labels = message->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.at(0)->text(), u"Some pages are unavailable"_s);
    // App names are the platform's text, shown as they are.
    EXPECT_EQ(labels.at(1)->text(), u"Could not load all pages for <b>Tags</b>, Jobs."_s);
    EXPECT_EQ(labels.at(1)->textFormat(), Qt::PlainText);
    EXPECT_EQ(listTexts(), (QStringList {u"Fleet"_s, u"Map"_s}));
    auto *tryAgain = message->findChild<QAbstractButton *>();
    ASSERT_TRUE(tryAgain);
    EXPECT_EQ(tryAgain->text(), u"Try again"_s);
    QTest::mouseClick(tryAgain, Qt::LeftButton);
    EXPECT_EQ(retry.count(), 1);

    // With no catalogue and a load under way, the message gives way to the loading sign. The
    // pointer to the message is used again below, so that widget has to be hidden and not rebuilt.
    inputs.catalog = nullptr;
    inputs.loading = true;
    drawer->setInputs(inputs);
    EXPECT_FALSE(message->isVisible());
    EXPECT_TRUE(child(u"mobile-workspace-menu-loading"_s)->isVisible());
}

TEST_F(MobileWorkspaceDrawerTest, AShortMenuScrollsItsHeaderAwayKeepingTheSearch)
{
    show(sidebarInputs());
    drawer->searchField()->setFocus();
    QTest::keyClicks(drawer->searchField(), u"map"_s);
    auto *scroller = drawer->findChild<QScrollArea *>();
    // At full height the search field lies outside the scrolling part and stays in place. At 300
    // pixels it moves inside, and at 700 it comes out again.
    ASSERT_FALSE(scroller->isAncestorOf(drawer->searchField()));

    host->resize(264, 300);
    QApplication::processEvents();

    EXPECT_TRUE(scroller->isAncestorOf(drawer->searchField()));
    EXPECT_EQ(drawer->searchField()->text(), u"map"_s);
    // Moving a widget to another parent in Qt can cost it the keyboard focus, so a resize in the
    // middle of typing must give it back.
    EXPECT_TRUE(drawer->searchField()->hasFocus());
    host->resize(264, 700);
    QApplication::processEvents();
    EXPECT_FALSE(scroller->isAncestorOf(drawer->searchField()));
    EXPECT_EQ(drawer->state().query(), u"map"_s);
}

TEST_F(MobileWorkspaceDrawerTest, TheWheelOverTheRowsScrollsTheMenu)
{
    show(sidebarInputs(), QSize(264, 400));
    clickRow(u"Fleet"_s);
    const QRect map = rowRect(u"Map"_s);
    click(QPoint(map.right() - 20, map.center().y()));
    auto *scroller = drawer->findChild<QScrollArea *>();
    // The low window and the opened groups are there to make the menu taller than its view.
    // Without that overflow the wheel could move nothing and the last check would have no meaning.
    ASSERT_GT(scroller->verticalScrollBar()->maximum(), 0);

    const QPointF at = rowRect(u"Map"_s).center();
    // An angle of 120 is one notch of a common mouse wheel, and the minus sign means scrolling
    // down.
    QWheelEvent wheel(at, drawer->list()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes to the list, but the value checked belongs to the scroll area around it, so
    // the list must let the wheel through.
    QApplication::sendEvent(drawer->list()->viewport(), &wheel);

    EXPECT_GT(scroller->verticalScrollBar()->value(), 0);
}

TEST_F(MobileWorkspaceDrawerTest, ScreenshotsOfTheSidebarWithASearch)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    // Each theme gets a new drawer and host through show(), so the query typed for one theme is
    // not in the field for the next.
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark, CVTheme::glass}) {
        MobileWorkspaceDrawerInputs inputs = sidebarInputs();
        inputs.theme = theme;
        show(inputs);
        QTest::keyClicks(drawer->searchField(), u"fleet"_s);
        settle();
        saveScreenshot(host.get(), u"navigation-menu-sidebar-search-"_s + cvThemeName(theme));
    }
}
