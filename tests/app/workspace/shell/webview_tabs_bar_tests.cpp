/*
 * Checks a tab strip at two levels: pure functions that turn widths, rectangles and options into
 * layout, text and menu entries, and a live bar in a shown window that is driven by synthetic
 * input. The arithmetic tests run tables of named cases, so a failure says which case broke. The
 * widget tests share a fixture whose callbacks append a line to one call log, which makes both the
 * content and the order of what the bar reports comparable. The bar only reports requests; tabs,
 * selection and offered actions change when a test edits the options and hands them to setOptions
 * again. Some effects arrive later through the event loop, so those tests process events or wait
 * before they look.
 */
#include "app/widgets/cv_icon_button.h"
#include "app/workspace/webview_tab_view.h"
#include "app/workspace/webview_tabs_bar.h"

#include "tests/support/async.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Metrics = WebviewTabsBarMetrics;

// Non-finite inputs for the layout functions, which have to give finite widths or no index for
// them.
constexpr qreal kInf = std::numeric_limits<qreal>::infinity();
// Every ordered comparison with NaN is false, so a plain range check written as "less than or
// greater than" would let it through.
constexpr qreal kNaN = std::numeric_limits<qreal>::quiet_NaN();

// Leaves isWeb and the action flags at their defaults; the menu test relies on such a tab counting
// as a web page that can be saved.
WebviewTabInfo tab(const QString &id, const QString &title = QStringLiteral("Page"))
{
    WebviewTabInfo info;
    info.id = id;
    info.title = title;
    info.profileLabel = QStringLiteral("Dispatch");
    info.profileColor = QColor(0x1E, 0x88, 0xE5);
    return info;
}

// Ids and titles both count from zero, so tabs(3) gives t0 to t2 titled "Tab 0" to "Tab 2", and a
// tab's id matches its list index.
QList<WebviewTabInfo> tabs(int count)
{
    QList<WebviewTabInfo> list;
    for (int i = 0; i < count; ++i)
        list.append(tab(QStringLiteral("t%1").arg(i), QStringLiteral("Tab %1").arg(i)));
    return list;
}

// ---- Layout arithmetic ------------------------------------------------------

TEST(TabsBarLayout, tabWidthsFollowTheStripWidth)
{
    struct Case
    {
        const char *name;
        // One entry per tab: whether it asks to be docked. The result's docked list says whether
        // it was granted.
        QList<bool> wide;
        qreal stripWidth;
        QList<qreal> widths;
        qreal filler;
        // Empty stands for "no tab docked" and is expanded to a full list of false before
        // comparing.
        QList<bool> docked = {};
        std::optional<qsizetype> selected = {};
    };
    // The expected numbers share one sum: the strip loses a fixed 12 points plus 4 per tab. Three
    // tabs in 812 leave 788, and 3 * 220 = 660 of that gives a filler of 128; four leave 784, or
    // 196 each. Without tabs only the 12 goes, so 300 gives 288. A docked tab takes 458 instead of
    // 220: with two tabs, 698 - 20 = 678 is exactly 458 + 220, and at 697 the dock is refused and
    // the spare 237 becomes filler.
    const Case cases[] = {
        {"roomy strip caps at 220", {false, false, false}, 812, {220, 220, 220}, 128},
        {"crowded strip floors at 148", QList<bool>(10, false), 600, QList<qreal>(10, 148), 0},
        // The gaps come out of the room: the last tab ends at the strip's end.
        {"shared evenly, gaps and all", {false, false, false, false}, 812, {196, 196, 196, 196}, 0},
        {"the selected tab keeps room for its actions",
         {false, false, false},
         420,
         {148, 212, 148},
         0,
         {},
         1},
        {"a roomy selected tab takes no more", {false, false}, 812, {220, 220}, 352, {}, 0},
        // The dock takes the room the tabs leave; every title keeps its width.
        {"a dock in the spare room",
         {false, true, false},
         1000,
         {220, 458, 220},
         78,
         {false, true, false}},
        {"a dock that just fits", {true, false}, 698, {458, 220}, 0, {true, false}},
        {"no spare room, no dock", {true, false}, 697, {220, 220}, 237, {false, false}},
        {"a crowded strip docks nothing",
         {true, false, false},
         412,
         {148, 148, 148},
         0,
         {false, false, false}},
        {"unbounded strip counts as 220", {false}, kInf, {220}, 0},
        {"an unbounded strip docks", {true}, kInf, {458}, 0, {true}},
        {"width not a number counts as 220", {false, false}, kNaN, {148, 148}, 0},
        {"no tabs leaves all filler", {}, 300, {}, 288},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WebviewTabWidths result = webviewTabWidths(c.wide, c.stripWidth, c.selected);
        // Stops here on a size mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(result.widths.size(), c.widths.size());
        for (qsizetype i = 0; i < c.widths.size(); ++i)
            EXPECT_NEAR(result.widths[i], c.widths[i], 0.01);
        EXPECT_NEAR(result.filler, c.filler, 0.01);
        EXPECT_EQ(result.docked, c.docked.isEmpty() ? QList<bool>(c.wide.size(), false) : c.docked);
    }
}

// Tabs at 8..128, 132..300 (selected), 304..424, 428..548; the row is 556.
TEST(TabsBarLayout, scrollingKeepsTheSelectedTabWholeAndStartsAtATab)
{
    // Each left edge is the previous right edge plus a gap of 4, with 8 before the first tab and
    // after the last.
    const QList<qreal> widths {120, 168, 120, 120};
    // At their least widths four tabs take 148 + 212 + 148 + 148, gaps and
    // margins 28 more.
    EXPECT_FALSE(webviewTabsOverflow({false, false, false, false}, 684, 1));
    // 656 for the tabs and 28 for gaps and margins make 684, so one point less is the first width
    // that overflows.
    EXPECT_TRUE(webviewTabsOverflow({false, false, false, false}, 683, 1));

    using Range = std::pair<qreal, qreal>;
    // The pair holds the smallest and largest offset that show the tab whole. Tab 1 spans 132 to
    // 300, so a 250-point view may start anywhere from 300 - 250 = 50 to 132.
    EXPECT_EQ(webviewTabKeepInViewRange(widths, 1, 250, 302), (Range {50, 132}));
    // The tab's left edge would allow 428, but the upper end is capped by the scroll limit passed
    // in, 302. The lower end is 548 - 250 = 298.
    EXPECT_EQ(webviewTabKeepInViewRange(widths, 3, 250, 302), (Range {298, 302}));
    // Here the right edge asks for at least 300 - 100 = 200 and the left edge for at most 132. The
    // two cannot both hold, so the range collapses to the left edge.
    EXPECT_EQ(webviewTabKeepInViewRange(widths, 1, 100, 452), (Range {132, 132}))
        << "wider than the strip: its left edge";
    // An index beyond the tabs puts no constraint on the offset: the whole range from 0 to the
    // limit comes back.
    EXPECT_EQ(webviewTabKeepInViewRange(widths, 9, 250, 302), (Range {0, 302})) << "no selection";
    // The row's end shows whole tabs: 556 - 250 = 306 is not a start; 424 is.
    EXPECT_EQ(webviewTabScrollLimit(widths, 250), 424);
    // A strip as wide as the row has nothing to scroll, so no rounding up to a tab's start may
    // happen.
    EXPECT_EQ(webviewTabScrollLimit(widths, 556), 0);

    // A tab starts the view at 0, 128, 300 and 424 (its neighbour's gap is the
    // last thing before it).
    struct Case
    {
        const char *name;
        qreal offset;
        int direction;
        qreal least;
        qreal most;
        qreal snapped;
    };
    // The direction is tried first, then the opposite one, and a start counts only within least
    // and most. From 140 going on, the next start is 300: with most at 200 it is out of reach and
    // 128 is taken, and with least at 130 that is out too, so 140 stays.
    const Case cases[] = {
        {"on to the next start", 60, 1, 0, 302, 128},
        {"back to the one before", 200, -1, 0, 302, 128},
        {"already at a start", 300, 1, 0, 302, 300},
        {"none on: the one before", 140, 1, 0, 200, 128},
        {"none either way: unchanged", 140, 1, 130, 200, 140},
        {"back to the first", 100, -1, 0, 302, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(webviewTabSnappedOffset(widths, c.offset, c.direction, c.least, c.most),
                  c.snapped);
    }
}

TEST(TabsBarLayout, revealScrollsOnlyAsFarAsNeeded)
{
    // Tabs at 8..208, 212..412, 416..616, 620..820; the row is 828 wide.
    const QList<qreal> widths {200, 200, 200, 200};
    struct Case
    {
        const char *name;
        qsizetype index;
        qreal stripWidth;
        qreal current;
        qreal max;
        std::optional<qreal> target;
    };
    // A target is a new offset; nullopt means leave the view alone. Tab 2 ends at 616, so a
    // 300-point view needs offset 316. From 315.6 that is only 0.4 away, too little to move for.
    // Tab 3 in a 150-point strip cannot fit, so its left edge 620 wins, then is cut to 600 where
    // the extent ends.
    const Case cases[] = {
        {"already visible", 1, 500, 0, 328, std::nullopt},
        {"right of the view: right edge flush", 2, 300, 0, 528, 616 - 300},
        {"left of the view: left edge flush", 0, 300, 400, 528, 8},
        {"wider than the strip: left edge", 3, 150, 0, 678, 620},
        {"clamped to the scroll extent", 3, 150, 0, 600, 600},
        {"half a point is no jump", 2, 300, 315.6, 528, std::nullopt},
        {"unknown index", 7, 300, 0, 528, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals exactly, which works because all these edges are whole numbers that a
        // qreal holds without rounding.
        EXPECT_EQ(webviewTabRevealOffset(widths, c.index, c.stripWidth, c.current, c.max),
                  c.target);
    }
}

TEST(TabsBarLayout, insertionIndexComesFromTabMiddles)
{
    // Strip and tab rectangles share one global coordinate space here, so the strip's left edge at
    // 100 has to be kept in mind when reading the points below.
    const std::optional<QRectF> strip = QRectF(100, 0, 500, 40);
    // nullopt stands for a tab without a rectangle on screen. It keeps its place in the list, so
    // indexes still count it.
    const QList<std::optional<QRectF>> rects {QRectF(108, 5, 100, 30), std::nullopt,
                                              QRectF(216, 5, 100, 30)};
    struct Case
    {
        const char *name;
        QPointF point;
        std::optional<int> index;
    };
    // The middles lie at 158 and 266. A point at 120 is before the first, giving 0; 170 is past it
    // and before the second, whose list index is 2, not 1; 300 is past both, giving the list's
    // length, 3, which means append.
    const Case cases[] = {
        {"left half of the first tab", {120, 10}, 0},
        {"right half of the first tab skips the hidden one", {170, 10}, 2},
        {"right of the last middle", {300, 10}, 3},
        {"outside the strip", {90, 10}, std::nullopt},
        {"below the strip", {120, 50}, std::nullopt},
        {"infinite", {kInf, 10}, std::nullopt},
        {"not a number", {120, kNaN}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(webviewTabInsertionIndex(strip, rects, c.point), c.index);
    }
    // Without a strip rectangle there is nothing to hit, even for a point that would otherwise
    // give 0.
    EXPECT_EQ(webviewTabInsertionIndex(std::nullopt, rects, {120, 10}), std::nullopt);
}

TEST(TabsBarLayout, insertionMarkerSitsBetweenTabs)
{
    const std::optional<QRectF> strip = QRectF(100, 0, 500, 40);
    const QList<std::optional<QRectF>> rects {QRectF(108, 5, 100, 30), QRectF(212, 5, 100, 30)};
    // Without a strip rectangle the marker falls back to 4, the same distance that the last case
    // keeps from the right end.
    EXPECT_EQ(webviewTabInsertionMarkerX(std::nullopt, rects, 0), 4);
    // Results are relative to the strip. The first tab starts at 108 - 100 = 8, and the marker
    // sits 2 before it.
    EXPECT_EQ(webviewTabInsertionMarkerX(strip, rects, 0), 6);
    // The gap between the tabs runs from 108 to 112 in strip coordinates, so 110 is its middle.
    EXPECT_EQ(webviewTabInsertionMarkerX(strip, rects, 1), 110);
    // After the last tab there is no next left edge to measure from: its right edge, 312 - 100 =
    // 212, plus 2 is used.
    EXPECT_EQ(webviewTabInsertionMarkerX(strip, rects, 2), 214);
    // An empty strip shows the marker where it would stand before a first tab.
    EXPECT_EQ(webviewTabInsertionMarkerX(strip, {}, 0), 6);
    // A tab scrolled out to the right puts the marker at the strip's end.
    EXPECT_EQ(webviewTabInsertionMarkerX(strip, {QRectF(700, 5, 100, 30)}, 1), 496);
}

TEST(TabsBarLayout, trailingButtonsNeedRoomAndControls)
{
    struct Case
    {
        const char *name;
        qreal width;
        bool controls;
        bool saved;
        bool newTab, savedTabs, reopen;
        qreal strip;
    };
    // Room is handed out in a fixed order: new tab takes 48, saved tabs 44, reopen 40, and a
    // button that does not fit is skipped without ending the search. At 47 new tab fails but saved
    // tabs fits, leaving 3. At 90 new tab leaves 42, too little for saved tabs but enough for
    // reopen, leaving 2.
    const Case cases[] = {
        {"all three", 800, true, true, true, true, true, 668},
        {"no saved-tabs callbacks", 800, true, false, true, false, true, 712},
        {"pane header", 800, false, true, true, false, false, 752},
        {"too narrow for new tab", 47, true, true, false, true, false, 3},
        {"room for new tab only", 60, true, true, true, false, false, 12},
        {"room for new tab and reopen", 90, true, true, true, false, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The saved-tabs button depends on two conditions that the caller joins: controls shown
        // and callbacks present.
        const WebviewTabsBarButtons buttons
            = webviewTabsBarButtons(c.width, c.controls && c.saved, c.controls);
        EXPECT_EQ(buttons.newTab, c.newTab);
        EXPECT_EQ(buttons.savedTabs, c.savedTabs);
        EXPECT_EQ(buttons.reopen, c.reopen);
        EXPECT_EQ(buttons.stripWidth, c.strip);
    }
}

TEST(TabsBarText, titlesAndTooltips)
{
    // A title of spaces only counts as no title, so the fallback text appears in the tooltip as
    // well.
    WebviewTabInfo blank = tab(QStringLiteral("a"), QStringLiteral("   "));
    EXPECT_EQ(webviewTabDisplayTitle(blank), QStringLiteral("New tab"));
    EXPECT_EQ(webviewTabTooltip(blank), QStringLiteral("New tab\nDispatch"));

    WebviewTabInfo mapTab = tab(QStringLiteral("m"), QStringLiteral("Map"));
    mapTab.subtitle = QStringLiteral("Truck 7 · Dispatch");
    mapTab.profileEmail = QStringLiteral("ops@example.test");
    EXPECT_EQ(webviewTabSecondLine(mapTab), QStringLiteral("Truck 7 · Dispatch"));
    EXPECT_EQ(webviewTabTooltip(mapTab),
              QStringLiteral("Map\nTruck 7 · Dispatch\nDispatch\nops@example.test"));

    // The tooltip drops a line that repeats an earlier one: here the subtitle equals the profile
    // label, and further down the email equals it too.
    WebviewTabInfo same = tab(QStringLiteral("s"), QStringLiteral("Jobs"));
    same.subtitle = QStringLiteral("Dispatch");
    same.profileEmail = QStringLiteral("ops@example.test");
    EXPECT_EQ(webviewTabTooltip(same), QStringLiteral("Jobs\nDispatch\nops@example.test"));
    same.profileEmail = QStringLiteral("Dispatch");
    EXPECT_EQ(webviewTabTooltip(same), QStringLiteral("Jobs\nDispatch"));
}

// Flattens the entries to text with separators as "--", so that one comparison covers both the
// order and the grouping.
QStringList menuLabels(const QList<WebviewTabMenuEntry> &entries)
{
    QStringList labels;
    for (const WebviewTabMenuEntry &entry : entries)
        labels.append(entry.kind == WebviewTabMenuEntry::Kind::separator ? QStringLiteral("--")
                                                                         : entry.label);
    return labels;
}

TEST(TabsBarMenu, entriesFollowTheOfferedActions)
{
    WebviewTabsBarOptions options;
    options.offerMoveToNewWindow = true;
    options.offerMoveToOtherPane = true;
    options.offerMerge = true;
    // The callback bodies stay empty because only their presence decides which entries are
    // offered.
    options.onSaveTab = [](const QString &) {};
    options.onSaveSet = [] {};
    options.onOpenSavedTabs = [] {};
    WebviewTabInfo web = tab(QStringLiteral("w"));
    web.canRefresh = true;
    // The split entries appear without being switched on here, so offerSplits is on by default.
    // The separator after "Refresh page" belongs to that entry and is absent when the tab cannot
    // refresh.
    EXPECT_EQ(menuLabels(webviewTabMenuEntries(web, options)),
              (QStringList {"Refresh page", "--", "Split right", "Split below", "Split left",
                            "Split above", "Move to new window", "Move to other pane",
                            "Merge panes", "--", "Save tab…", "Save current tabs as a set…",
                            "Open saved tabs…", "--", "Close tab"}));

    // A native tab cannot be saved; nothing else offered leaves the bare menu.
    WebviewTabInfo native = tab(QStringLiteral("n"));
    native.isWeb = false;
    native.icon = QStringLiteral("map");
    WebviewTabsBarOptions bare;
    bare.offerSplits = false;
    // Offers saving on purpose, so that the absent "Save tab…" entry can only be due to the tab
    // being native.
    bare.onSaveTab = options.onSaveTab;
    EXPECT_EQ(menuLabels(webviewTabMenuEntries(native, bare)),
              (QStringList {"--", "--", "Close tab"}));

    // Labels alone would not catch an entry wired to the wrong action, so two are checked by
    // position: 3 is "Split below" and 8 is "Merge panes", with the separator at 1 counted.
    const QList<WebviewTabMenuEntry> entries = webviewTabMenuEntries(web, options);
    EXPECT_EQ(entries[3].action, WorkspaceTabAction::splitBelow);
    EXPECT_EQ(entries[8].action, WorkspaceTabAction::mergePanes);
}

// ---- The widget -------------------------------------------------------------

void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // Follows Qt's convention: button is the one that changed, buttons is the state after the
    // event. A move therefore passes NoButton with the held button, and a release passes an empty
    // state.
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    // Delivers straight to this widget before returning, wherever the point lies. That imitates
    // the mouse grab, under which the pressed widget keeps getting events from outside its own
    // area.
    QApplication::sendEvent(widget, &event);
}

QAbstractButton *buttonWithTooltip(const QWidget *bar, const QString &tooltip)
{
    // Searches all descendants, hidden ones included. Tests rely on this to get hold of a button
    // and then assert that it is not visible.
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        if (button->toolTip() == tooltip)
            return button;
    }
    return nullptr;
}

// A shown bar in its own window with every callback recorded.
class TabsBarWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 60);
        options.tabs = tabs(3);
        options.selectedId = QStringLiteral("t0");
        // Only logs the request; options.selectedId stays as it was, so a click does not change
        // the selected tab by itself.
        options.onSelect = [this](const QString &id) { calls << "select " + id; };
        options.onClose = [this](const QString &id) { calls << "close " + id; };
        options.onTabAction = [this](const QString &id, WorkspaceTabAction action) {
            calls << id + " " + workspaceTabActionName(action);
        };
        options.onDragStarted = [this](const QString &id) { calls << "drag " + id; };
        options.onDragEnd = [this](const QString &id, const QPointF &, bool accepted) {
            calls << QStringLiteral("end %1 %2").arg(id, accepted ? "accepted" : "refused");
        };
        options.onDragCancelled = [this](const QString &id) { calls << "cancelled " + id; };
        options.onDrop = [this](const QString &id, int index) {
            calls << QStringLiteral("drop %1 at %2").arg(id).arg(index);
        };
        // The parent window owns the bar, so the fixture keeps a plain pointer and does not delete
        // it.
        bar = new WebviewTabsBar(options, window.get());
        bar->setGeometry(0, 0, 800, 44);
        window->show();
        // Global positions and visibility are used throughout, so the window has to be on screen
        // before a test body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The widget that receives presses at the middle of a tab's title.
    QWidget *tabView(const QString &id) const
    {
        // value() throws if the tab has no rectangle, so call this only for a tab that is at least
        // partly in view.
        const QRectF rect = bar->tabGlobalRect(id).value();
        // childAt returns the innermost visible child, so the result is whatever a real press at
        // that point would reach.
        QWidget *view = bar->childAt(bar->mapFromGlobal(rect.center().toPoint()));
        EXPECT_NE(view, nullptr);
        return view;
    }

    QPointF centreOf(const QString &id) const { return bar->tabGlobalRect(id).value().center(); }

    void startDrag(QWidget *view)
    {
        sendMouse(view, QEvent::MouseButtonPress, {20, 10}, Qt::LeftButton, Qt::LeftButton);
        // Forty points of travel with the left button down, enough for the bar to treat it as a
        // drag rather than a click.
        sendMouse(view, QEvent::MouseMove, {60, 12}, Qt::NoButton, Qt::LeftButton);
    }

    void moveTo(QWidget *view, const QPointF &global, QEvent::Type type = QEvent::MouseMove)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton;
        // The event goes to the tab where the drag began, with the global point converted to its
        // coordinates. The local position may thus lie far outside the view.
        sendMouse(view, type, view->mapFromGlobal(global), button, held);
    }

    std::unique_ptr<QWidget> window;
    WebviewTabsBarOptions options;
    WebviewTabsBar *bar = nullptr;
    // The shared log of all callbacks, in the order they fired.
    QStringList calls;
};

TEST_F(TabsBarWidget, showsTheTabsAndReportsClicks)
{
    for (const WebviewTabInfo &info : std::as_const(options.tabs)) {
        const std::optional<QRectF> rect = bar->tabGlobalRect(info.id);
        ASSERT_TRUE(rect) << info.id.toStdString();
        // The strip is 800 - 48 - 40 = 712 wide, and three tabs at the 220 cap need 660 + 24 =
        // 684, so none is squeezed.
        EXPECT_EQ(rect->width(), 220);
    }
    EXPECT_EQ(tabView(QStringLiteral("t1"))->accessibleName(), QStringLiteral("Tab 1, Dispatch"));

    QTest::mouseClick(tabView(QStringLiteral("t1")), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(calls, QStringList {"select t1"});

    QAbstractButton *close = buttonWithTooltip(bar, QStringLiteral("Close Tab 2"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    // The full log is compared, which also proves that closing a tab does not select it first.
    EXPECT_EQ(calls, (QStringList {"select t1", "close t2"}));
}

TEST_F(TabsBarWidget, contextMenuOffersTheGivenActionsInOrder)
{
    options.offerMerge = true;
    bar->setOptions(options);
    // The press alone opens the menu; no release is sent. The menu has to open without blocking,
    // or this call would not return while it is up.
    sendMouse(tabView(QStringLiteral("t2")), QEvent::MouseButtonPress, {20, 10}, Qt::RightButton,
              Qt::RightButton);
    QMenu *menu = bar->openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (QAction *action : menu->actions())
        labels << (action->isSeparator() ? QStringLiteral("--") : action->text());
    // With no saved-tabs callbacks the group between the two separators is empty, and both
    // separators remain.
    EXPECT_EQ(labels,
              (QStringList {"Split right", "Split below", "Split left", "Split above",
                            "Merge panes", "--", "--", "Close tab"}));

    menu->actions().at(1)->trigger();
    // Index 7 is "Close tab", counting both separators. It is reported through onClose, not
    // through onTabAction like the split.
    menu->actions().at(7)->trigger();
    EXPECT_EQ(calls, (QStringList {"t2 WorkspaceTabAction.splitBelow", "close t2"}));
}

TEST_F(TabsBarWidget, trailingButtonsFollowControlsAndSavedTabsCallbacks)
{
    // Both pointers are kept across the setOptions calls below, so an update has to reuse these
    // button widgets rather than rebuild them.
    QAbstractButton *reopen = buttonWithTooltip(bar, QStringLiteral("Reopen closed tab"));
    QAbstractButton *saved = buttonWithTooltip(bar, QStringLiteral("Saved tabs"));
    ASSERT_TRUE(reopen && saved);
    EXPECT_TRUE(reopen->isVisible());
    EXPECT_FALSE(reopen->isEnabled()) << "nothing to reopen";
    EXPECT_FALSE(saved->isVisible()) << "no saved-tabs callbacks";

    options.canReopen = true;
    // Makes t0, the selected tab, native: the saved-tabs menu acts on the selection, not on a tab
    // under the pointer.
    options.tabs[0].isWeb = false;
    options.onSaveTab = [this](const QString &id) { calls << "save " + id; };
    options.onOpenSavedTabs = [this] { calls << "open saved"; };
    bar->setOptions(options);
    EXPECT_TRUE(reopen->isEnabled());
    ASSERT_TRUE(saved->isVisible());
    QTest::mouseClick(saved, Qt::LeftButton);
    QMenu *menu = bar->openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction *action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("--")
                                        : action->text() + (action->isEnabled() ? "" : " (off)"));
    }
    // The selected tab is native, so it cannot be saved.
    EXPECT_EQ(items, (QStringList {"Save current tab… (off)", "--", "Open saved tabs…"}));
    menu->actions().at(2)->trigger();
    EXPECT_EQ(calls, QStringList {"open saved"});

    options.showControls = false;
    bar->setOptions(options);
    EXPECT_FALSE(reopen->isVisible());
    EXPECT_FALSE(saved->isVisible());
    // New tab is not one of the optional controls and stays when they are hidden.
    EXPECT_TRUE(buttonWithTooltip(bar, QStringLiteral("New tab"))->isVisible());
}

TEST_F(TabsBarWidget, updatesKeepTheScrollOffsetAndRevealTheSelection)
{
    options.tabs = tabs(10);
    bar->setOptions(options);
    QApplication::processEvents();
    ASSERT_GT(bar->maxScrollOffset(), 500);
    // An offset of 200 is neither a tab's start nor one that shows t0 whole, as t0 spans 8 to 220.
    // An update that snapped or revealed needlessly would move it.
    bar->setScrollOffset(200);

    // Changes what two tabs show but not the tab count or the selection, so the view has no reason
    // to move.
    options.tabs[4].title = QStringLiteral("Renamed");
    options.tabs[5].loading = true;
    bar->setOptions(options);
    QApplication::processEvents();
    EXPECT_EQ(bar->scrollOffset(), 200);

    // Tab 9, selected and so 212 wide, ends at 8 + 9 * 152 + 212 = 1588, the
    // end of the row; the strip is 800 - 48 - 40 - 88 = 624 wide. Whole tabs
    // from tab 7 on fill it: tab 7 starts the view at 156 + 6 * 152.
    options.selectedId = QStringLiteral("t9");
    bar->setOptions(options);
    // Waits for the first change, and the next line expects the final value at once. A reveal that
    // passed through intermediate offsets could be caught halfway.
    EXPECT_TRUE(awaitCondition([this] { return bar->scrollOffset() != 200; }));
    EXPECT_EQ(bar->scrollOffset(), 1068);
    EXPECT_EQ(bar->maxScrollOffset(), 1068);
}

// Twelve tabs in an 800-point bar: the strip scrolls, its controls say so,
// and the selected tab never leaves the view.
TEST_F(TabsBarWidget, tabsThatDoNotFitScrollAroundTheSelectedOneAndAreListed)
{
    EXPECT_FALSE(bar->tabListButton()->isVisible()) << "three tabs fit";
    options.tabs = tabs(12);
    options.selectedId = QStringLiteral("t5");
    bar->setOptions(options);
    ASSERT_TRUE(bar->tabListButton()->isVisible());
    const QRectF strip = bar->stripGlobalRect().value();
    // Spans the three controls, which stand side by side from the scroll-left button on, 28 points
    // each.
    const QRectF controls(bar->scrollLeftButton()->mapToGlobal(QPoint(0, 0)), QSizeF(3 * 28, 28));
    EXPECT_LE(strip.right(), controls.left()) << "no tab sits under the controls";
    // The rectangle covers only the part of the tab inside the strip, so a width of at least the
    // selected minimum means nothing is cut off. The half point absorbs rounding.
    const auto selectedWhole = [&] {
        const std::optional<QRectF> shown = bar->tabGlobalRect(QStringLiteral("t5"));
        return shown && shown->width() >= Metrics::kMinSelectedTabWidth - 0.5;
    };
    ASSERT_TRUE(awaitCondition(selectedWhole)) << "the selection is revealed";

    // The wheel and the buttons go as far as keeps it whole, no further.
    for (const int delta : {-120, -120, -120, -120, 120, 120, 120, 120, 120, 120}) {
        // A vertical wheel has to move the horizontal strip. With t5 selected it spans 768 to 980,
        // so in a 624-point strip only offsets from 356 to 768 keep it whole; turning several
        // notches each way pushes against both ends.
        QWheelEvent wheel(QPointF(40, 20), bar->mapToGlobal(QPointF(40, 20)), {}, {0, delta},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Looks up the child anew each time, because scrolling puts a different tab under the same
        // point.
        QApplication::sendEvent(bar->childAt(40, 20), &wheel);
        EXPECT_TRUE(selectedWhole()) << "after a wheel of " << delta;
    }
    // The arrows step the selection, and the strip follows it.
    bar->scrollLeftButton()->click();
    // Logged only: options still names t5 until the loop below sets another id.
    EXPECT_EQ(calls.last(), QStringLiteral("select t4"));
    // Goes to both ends of the row, finishing on t11, which the button states and the checked menu
    // entry below depend on.
    for (const char *id : {"t0", "t11"}) {
        options.selectedId = QString::fromLatin1(id);
        bar->setOptions(options);
        ASSERT_TRUE(awaitCondition([&] {
            const std::optional<QRectF> shown = bar->tabGlobalRect(options.selectedId);
            return shown && shown->width() >= Metrics::kMinSelectedTabWidth - 0.5;
        })) << id;
    }
    EXPECT_TRUE(bar->scrollLeftButton()->isEnabled());
    EXPECT_FALSE(bar->scrollRightButton()->isEnabled()) << "nothing after the last";
    // No sliver of a tab at the left edge: the first visible one shows whole.
    for (const WebviewTabInfo &info : std::as_const(options.tabs)) {
        const std::optional<QRectF> shown = bar->tabGlobalRect(info.id);
        // Picks the visible tab that touches the strip's left edge. A partly hidden one would also
        // start exactly there, so its width decides.
        if (shown && shown->left() <= strip.left() + 0.5) {
            EXPECT_GE(shown->width(), Metrics::kMinTabWidth - 0.5) << info.id.toStdString();
        }
    }

    // The list names every tab, the selected one checked, and selects.
    bar->tabListButton()->click();
    QMenu *menu = bar->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 12);
    EXPECT_EQ(menu->actions().at(11)->text(), QStringLiteral("Tab 11"));
    // The check mark follows the selection last passed in, t11, not t5 from the start of the test.
    EXPECT_TRUE(menu->actions().at(11)->isChecked());
    EXPECT_FALSE(menu->actions().at(5)->isChecked());
    menu->actions().at(2)->trigger();
    EXPECT_EQ(calls.last(), QStringLiteral("select t2"));
}

// A narrow tab in the background gives its title the close button's room
// until the pointer is on it.
TEST_F(TabsBarWidget, narrowBackgroundTabsShowTheirCloseButtonOnHover)
{
    // Eight tabs overflow the strip, so the background ones shrink to their least width of 148
    // while t0, the selected one, gets 212.
    options.tabs = tabs(8);
    bar->setOptions(options);
    QApplication::processEvents();
    QAbstractButton *close = buttonWithTooltip(bar, QStringLiteral("Close Tab 3"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->isVisible());
    // The cast confirms that the hit widget is the tab itself and not a child, which matters
    // because the hover events go directly to it.
    auto *view = dynamic_cast<detail::WebviewTabView *>(tabView(QStringLiteral("t3")));
    ASSERT_TRUE(view);
    const int room = view->titleRoom();
    EXPECT_GE(room, 80);
    // A bare QEvent rather than a QHoverEvent, so only its type carries information; there is no
    // position to read from it.
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(close->isVisible());
    // The button takes its space from the title while it is shown.
    EXPECT_LT(view->titleRoom(), room);
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(buttonWithTooltip(bar, QStringLiteral("Close Tab 0"))->isVisible())
        << "the selected tab always shows it";
}

TEST_F(TabsBarWidget, draggingWithinTheStripDropsAtTheInsertionIndex)
{
    QWidget *first = tabView(QStringLiteral("t0"));
    startDrag(first);
    EXPECT_EQ(bar->draggedTabIds(), QSet<QString> {"t0"});

    // Twenty points past the middle of the last tab, which is what turns the index from 2 into 3.
    const QPointF rightOfLast = centreOf(QStringLiteral("t2")) + QPointF(20, 0);
    moveTo(first, rightOfLast);
    // The index counts the dragged tab as still in the list, so 3 means after t2, not a position
    // in the remaining two tabs.
    EXPECT_EQ(bar->previewIndex(), 3);
    moveTo(first, rightOfLast, QEvent::MouseButtonRelease);

    EXPECT_EQ(bar->previewIndex(), std::nullopt);
    EXPECT_TRUE(bar->draggedTabIds().isEmpty());
    // The drop is reported before the end of the drag, and the end carries whether the drop was
    // taken.
    EXPECT_EQ(calls, (QStringList {"drag t0", "drop t0 at 3", "end t0 accepted"}));
}

TEST_F(TabsBarWidget, anotherWindowsStripNeitherPreviewsNorTakesTheDrag)
{
    // Another workspace window, its strip well away from this one's.
    QWidget other;
    other.resize(800, 60);
    other.move(window->pos() + QPoint(0, 300));
    // The copy brings along callbacks that write to the same log, so anything the second bar
    // reported would show up in the final comparison.
    WebviewTabsBarOptions otherOptions = options;
    otherOptions.tabs = tabs(2);
    // Worded differently from the fixture's onDrop, so the log would tell which bar took the tab.
    otherOptions.onDrop = [this](const QString &id, int index) {
        calls << QStringLiteral("other window took %1 at %2").arg(id).arg(index);
    };
    auto *otherBar = new WebviewTabsBar(otherOptions, &other);
    otherBar->setGeometry(0, 0, 800, 44);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    // The drag lives in its own window: what lies under the pointer
    // elsewhere is the workspace's to ask the host about.
    QWidget *first = tabView(QStringLiteral("t0"));
    startDrag(first);
    const QPointF overOther = otherBar->tabGlobalRect(QStringLiteral("t1")).value().center();
    moveTo(first, overOther);
    EXPECT_EQ(otherBar->previewIndex(), std::nullopt);
    moveTo(first, overOther, QEvent::MouseButtonRelease);
    // The drag still ends with a report, marked refused, though no strip took the tab.
    EXPECT_EQ(calls, (QStringList {"drag t0", "end t0 refused"}));
}

TEST_F(TabsBarWidget, aCancelledDragReportsOnlyTheCancel)
{
    QWidget *view = tabView(QStringLiteral("t1"));
    startDrag(view);
    // Left of the first tab's middle, so a preview at 0 exists before the cancel and its removal
    // can be observed.
    moveTo(view, centreOf(QStringLiteral("t0")) - QPointF(40, 0));
    EXPECT_EQ(bar->previewIndex(), 0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &escape);
    // The button is still physically down after Escape, so a release follows; it must cause no
    // drop, no end and no selection.
    moveTo(view, centreOf(QStringLiteral("t0")), QEvent::MouseButtonRelease);

    EXPECT_EQ(calls, (QStringList {"drag t1", "cancelled t1"}));
    EXPECT_EQ(bar->previewIndex(), std::nullopt);
}

TEST_F(TabsBarWidget, secondaryButtonNeverDrags)
{
    QWidget *view = tabView(QStringLiteral("t1"));
    sendMouse(view, QEvent::MouseButtonPress, {20, 10}, Qt::RightButton, Qt::RightButton);
    // Sixty points of travel, more than startDrag uses, so only the button can be what prevents
    // the drag.
    sendMouse(view, QEvent::MouseMove, {80, 12}, Qt::NoButton, Qt::RightButton);
    EXPECT_TRUE(bar->draggedTabIds().isEmpty());
    EXPECT_FALSE(calls.contains("drag t1"));
    // The right press may have opened the context menu, and it is closed here so that it does not
    // stay up past the test.
    if (bar->openMenu())
        bar->openMenu()->close();
}

TEST_F(TabsBarWidget, aStripWithoutDropCallbackRefusesDrops)
{
    const QPointF point = centreOf(QStringLiteral("t1"));
    // The id belongs to none of the bar's tabs, so a strip previews tabs that come from elsewhere
    // too.
    EXPECT_TRUE(bar->previewAt(QStringLiteral("x"), point));
    // An empty id names no tab and is refused at a point that was accepted just before.
    EXPECT_FALSE(bar->previewAt(QString(), point));
    options.onDrop = nullptr;
    bar->setOptions(options);
    EXPECT_EQ(bar->previewIndex(), std::nullopt) << "an input change drops a stale preview";
    EXPECT_FALSE(bar->previewAt(QStringLiteral("x"), point));
    // Returning false tells the caller that the tab was not taken; with no callback there is
    // nobody to pass it to.
    EXPECT_FALSE(bar->dropAt(QStringLiteral("x"), point));
    EXPECT_EQ(bar->previewIndex(), std::nullopt);
}

} // namespace
