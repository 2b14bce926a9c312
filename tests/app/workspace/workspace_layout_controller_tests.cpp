/*
 * Exercises WorkspaceLayoutController on its own, without widgets: tabs in panes, panes in a
 * binary tree of splits, and the geometry and JSON derived from that tree. Tests build a tree with
 * splitTab and then check returned values, tab order, focus and, through LayoutFixture, how many
 * change notifications were sent. Pane and split ids are numbered in order of creation, so the
 * expected ids depend on the order of the calls. The helpers build stored layouts as JSON, so that
 * fromSnapshot can be given both well-formed and broken input.
 */
#include "app/workspace/workspace_exception.h"
#include "app/workspace/workspace_layout_controller.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// Counts change notifications so each test can check "exactly once" and
// "not at all".
class LayoutFixture : public ::testing::Test
{
protected:
    // Call it after the set-up: the counter starts again at zero, so the splits and selections
    // that prepare a test are not counted.
    void watch(WorkspaceLayoutController &controller)
    {
        notifications = 0;
        controller.addListener(&controller, [this] { ++notifications; });
    }

    int notifications = 0;
};

// Text that does not parse gives an empty object, so a slip in an expected literal shows up as a
// mismatch. Comparing objects ignores white space and the order of keys.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Turns the outcome into text so that accepted and refused layouts fit one table. Only
// WorkspaceFormatException is caught; an exception of another type fails the test.
QString formatError(const QJsonObject &layout, const QHash<QString, QString> &map)
{
    try {
        WorkspaceLayoutController::fromSnapshot(layout, map);
    } catch (const WorkspaceFormatException &error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

// Writes no "selected" entry, so layouts built with it also show what the reader does when a pane
// has no stored selection.
QJsonObject paneObject(const QString &id, const QStringList &tabs)
{
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("pane")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("tabs"), QJsonArray::fromStringList(tabs)}};
}

// The axis is always horizontal, and the children are taken as they are, valid or not; tests
// overwrite single entries to break one rule at a time.
QJsonObject splitObject(const QJsonValue &first, const QJsonValue &second, double ratio = 0.5)
{
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("split")},
                        {QStringLiteral("axis"), QStringLiteral("horizontal")},
                        {QStringLiteral("ratio"), ratio},
                        {QStringLiteral("first"), first},
                        {QStringLiteral("second"), second}};
}

// Shallow enough that only the pane count can fail.
QJsonValue balancedTree(const QJsonArray &nodes)
{
    // Needs at least one node. Halving keeps the tree low: 17 nodes split into 8 and 9, then 9
    // into 4 and 5, 5 into 2 and 3, and 3 into 1 and 2, so no pane lies deeper than 5.
    if (nodes.size() == 1)
        return nodes.first();
    const qsizetype half = nodes.size() / 2;
    QJsonArray first;
    QJsonArray second;
    for (qsizetype index = 0; index < nodes.size(); ++index)
        (index < half ? first : second).append(nodes.at(index));
    return splitObject(balancedTree(first), balancedTree(second));
}

// The focused id does not have to name a pane in the tree: the sixteen-pane layout below has no
// pane "p" and is still accepted.
QJsonObject layoutObject(const QJsonValue &root, const QString &focused = QStringLiteral("p"))
{
    return QJsonObject {{QStringLiteral("focused"), focused}, {QStringLiteral("root"), root}};
}

} // namespace

TEST_F(LayoutFixture, constructorMakesOneFocusedPaneAndRefusesBadIds)
{
    // Even without tabs there is one pane, and it has the focus; only its selection is empty.
    WorkspaceLayoutController empty;
    ASSERT_EQ(empty.panes().size(), 1);
    EXPECT_EQ(empty.focusedPaneId(), QStringLiteral("pane-0"));
    EXPECT_TRUE(empty.tabIds().isEmpty());
    EXPECT_FALSE(empty.focusedPane()->selectedTabId().has_value());

    WorkspaceLayoutController two({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(two.focusedPane()->selectedTabId(), QStringLiteral("a"));

    // A repeated id and an empty id are refused by the constructor with the same message, so no
    // controller exists in either case.
    for (const QStringList &ids : {QStringList {"a", "a"}, QStringList {"a", ""}}) {
        try {
            WorkspaceLayoutController bad(ids);
            ADD_FAILURE() << "accepted " << ids.join(',').toStdString();
        } catch (const WorkspaceArgumentException &error) {
            EXPECT_EQ(error.name(), QStringLiteral("tabIds"));
            EXPECT_EQ(error.message(), QStringLiteral("Expected unique tab IDs."));
        }
    }
}

TEST_F(LayoutFixture, addTabInsertsSelectsAndFocuses)
{
    WorkspaceLayoutController controller({"a", "b"});
    // Leaves "a" in pane-0 and "b" in pane-1 with the focus on the right, so the next call has to
    // move the focus as well as insert.
    const QString right = *controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    watch(controller);

    // Inserting, selecting and focusing together count as one change, so listeners hear of it once
    // and never see a state in between.
    EXPECT_TRUE(controller.addTab("c", {.index = 0, .paneId = QStringLiteral("pane-0")}));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(controller.paneById("pane-0")->tabIds(), (QStringList {"c", "a"}));
    EXPECT_EQ(controller.focusedPaneId(), QStringLiteral("pane-0"));
    EXPECT_EQ(controller.paneById("pane-0")->selectedTabId(), QStringLiteral("c"));

    // An index past the end is brought back to it, so 99 appends. With select off, both the target
    // pane's selection and the focus elsewhere are kept.
    EXPECT_TRUE(controller.addTab("d", {.index = 99, .paneId = right, .select = false}));
    EXPECT_EQ(controller.paneById(right)->tabIds(), (QStringList {"b", "d"}));
    EXPECT_EQ(controller.paneById(right)->selectedTabId(), QStringLiteral("b"));
    EXPECT_EQ(controller.focusedPaneId(), QStringLiteral("pane-0"));

    // A negative index becomes 0. With no pane named, the tab goes to the focused one, here
    // pane-0.
    EXPECT_TRUE(controller.addTab("e", {.index = -4}));
    EXPECT_EQ(controller.paneById("pane-0")->tabIds().first(), QStringLiteral("e"));

    notifications = 0;
    // "a" is already in the layout and pane-9 does not exist. Both are ordinary refusals, reported
    // by false and without a notification; an empty id is treated as a caller's mistake and
    // throws.
    EXPECT_FALSE(controller.addTab("a"));
    EXPECT_FALSE(controller.addTab("f", {.paneId = QStringLiteral("pane-9")}));
    EXPECT_EQ(notifications, 0);
    EXPECT_THROW(controller.addTab(QString()), WorkspaceArgumentException);
}

TEST_F(LayoutFixture, addTabWithoutSelectIntoEmptyPaneSelectsItButKeepsFocus)
{
    WorkspaceLayoutController controller;
    // The pane has no selection to keep, so the new tab gets it despite select being off; a pane
    // that holds tabs is not left without a selected one.
    EXPECT_TRUE(controller.addTab("a", {.select = false}));
    EXPECT_EQ(controller.focusedPane()->selectedTabId(), QStringLiteral("a"));
}

TEST_F(LayoutFixture, selectTabFocusesItsPaneAndIsSilentWhenAlreadySelected)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    const QString right = *controller.splitTab("c", WorkspaceSplitEdge::right, "pane-0");
    watch(controller);

    // Splitting already selected and focused "c", so there is nothing to change; an unknown tab is
    // refused the same way, without a notification.
    EXPECT_FALSE(controller.selectTab("c"));
    EXPECT_FALSE(controller.selectTab("zz"));
    EXPECT_EQ(notifications, 0);

    EXPECT_TRUE(controller.selectTab("a"));
    EXPECT_EQ(controller.focusedPaneId(), QStringLiteral("pane-0"));
    EXPECT_EQ(notifications, 1);

    // Already selected in its pane, but the pane is not focused: it changes.
    EXPECT_TRUE(controller.selectTab("c"));
    EXPECT_EQ(controller.focusedPaneId(), right);
}

TEST_F(LayoutFixture, removingTheSelectedTabSelectsItsNeighbour)
{
    struct Case
    {
        QString removed;
        QString expected;
    };
    // The tab that moves into the freed position is selected, or the one before it if the last was
    // removed. In a, b, c, d, removing "c" at index 2 selects "d", now at index 2; removing "d"
    // leaves no index 3, so "c" is taken.
    for (const Case &c : {Case {"c", "d"}, Case {"d", "c"}, Case {"a", "b"}}) {
        WorkspaceLayoutController controller({"a", "b", "c", "d"});
        controller.selectTab(c.removed);
        EXPECT_TRUE(controller.removeTab(c.removed));
        EXPECT_EQ(controller.focusedPane()->selectedTabId(), c.expected) << c.removed.toStdString();
    }

    // Removing "a" shifts "c" from index 2 to 1, so this also shows that the selection follows the
    // tab and not its position.
    WorkspaceLayoutController unselected({"a", "b", "c"});
    unselected.selectTab("c");
    unselected.removeTab("a");
    EXPECT_EQ(unselected.focusedPane()->selectedTabId(), QStringLiteral("c"));
}

TEST_F(LayoutFixture, removingTheLastTabOfAPaneCollapsesItsSplit)
{
    WorkspaceLayoutController controller({"a", "b", "c", "d"});
    // After both splits pane-0 holds a and d, and its sibling is split-1 with b above c.
    const QString right = *controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    const QString bottom = *controller.splitTab("c", WorkspaceSplitEdge::bottom, right);
    controller.resizeSplit("split-1", 0.3);
    // Kept so that the root can later be compared by address: the comparison of shared pointers
    // passes only if the same node object moved up, not an equal copy.
    const WorkspaceNodePtr innerSplit
        = std::dynamic_pointer_cast<const WorkspaceSplit>(controller.root())->second();
    controller.focusPane("pane-0");
    watch(controller);

    // The left pane goes; the inner split takes the root's place untouched.
    controller.removeTab("d");
    // "a" was the last tab in pane-0, so the pane and split-0 both go, in a single notification.
    // The focus was on the pane that vanished and passes to the first pane that is left.
    EXPECT_TRUE(controller.removeTab("a"));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(controller.root(), innerSplit);
    EXPECT_EQ(std::dynamic_pointer_cast<const WorkspaceSplit>(controller.root())->ratio(), 0.3);
    EXPECT_EQ(controller.focusedPaneId(), right);

    controller.removeTab("b");
    ASSERT_EQ(controller.panes().size(), 1);
    EXPECT_EQ(controller.focusedPaneId(), bottom);

    // The last pane is kept when it becomes empty, with its id and the focus, so there is always a
    // pane to add tabs to.
    EXPECT_TRUE(controller.removeTab("c"));
    EXPECT_EQ(controller.focusedPaneId(), bottom);
    EXPECT_TRUE(controller.tabIds().isEmpty());
    EXPECT_FALSE(controller.removeTab("c"));
}

TEST_F(LayoutFixture, untouchedSubtreesKeepTheirIdentity)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    controller.splitTab("c", WorkspaceSplitEdge::right, "pane-0");
    const WorkspacePanePtr right = controller.paneForTab("c");
    // Changes the selection in pane-0 only. The other pane must remain the very same object, so
    // pointer comparison can tell which parts of a tree have changed.
    controller.selectTab("b");
    EXPECT_EQ(controller.paneForTab("c"), right);
}

TEST_F(LayoutFixture, moveTabReordersWithinAPaneAndMovesBetweenPanes)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    watch(controller);

    // The index counts positions after the tab has been taken out and is limited to the end:
    // without "a" the list is b, c, so 10 becomes 2 and gives b, c, a.
    EXPECT_TRUE(controller.moveTab("a", "pane-0", 10));
    EXPECT_EQ(controller.focusedPane()->tabIds(), (QStringList {"b", "c", "a"}));
    EXPECT_EQ(controller.focusedPane()->selectedTabId(), QStringLiteral("a"));
    // "a" is already at index 2 and selected, so this changes nothing. The unknown pane and the
    // unknown tab are refused too, which leaves the count at one.
    EXPECT_FALSE(controller.moveTab("a", "pane-0", 2));
    EXPECT_FALSE(controller.moveTab("a", "pane-7"));
    EXPECT_FALSE(controller.moveTab("x", "pane-0"));
    EXPECT_EQ(notifications, 1);

    // Same position, but not yet selected: still a change.
    EXPECT_TRUE(controller.moveTab("b", "pane-0", 0));
    EXPECT_EQ(controller.focusedPane()->selectedTabId(), QStringLiteral("b"));

    // The pane now holds b and a, and the new one holds c. Moving "b" in at index 0 gives b, c and
    // takes the focus along.
    const QString right = *controller.splitTab("c", WorkspaceSplitEdge::right, "pane-0");
    EXPECT_TRUE(controller.moveTab("b", right, 0));
    EXPECT_EQ(controller.paneById(right)->tabIds(), (QStringList {"b", "c"}));
    EXPECT_EQ(controller.focusedPaneId(), right);

    // Emptying the source pane collapses it.
    EXPECT_TRUE(controller.moveTab("a", right));
    ASSERT_EQ(controller.panes().size(), 1);
    EXPECT_EQ(controller.tabIds(), (QStringList {"b", "c", "a"}));
}

TEST_F(LayoutFixture, splitTabPlacesTheNewPaneAtTheEdge)
{
    struct Case
    {
        WorkspaceSplitEdge edge;
        WorkspaceSplitAxis axis;
        bool newPaneFirst;
    };
    // Left and right split horizontally, top and bottom vertically; left and top put the new pane
    // first. Each edge gets a fresh controller so that the ids begin again at pane-0 and split-0.
    for (const Case &c : {Case {WorkspaceSplitEdge::left, WorkspaceSplitAxis::horizontal, true},
                          Case {WorkspaceSplitEdge::right, WorkspaceSplitAxis::horizontal, false},
                          Case {WorkspaceSplitEdge::top, WorkspaceSplitAxis::vertical, true},
                          Case {WorkspaceSplitEdge::bottom, WorkspaceSplitAxis::vertical, false}}) {
        WorkspaceLayoutController controller({"a", "b"});
        watch(controller);
        const auto paneId = controller.splitTab("b", c.edge, "pane-0");
        ASSERT_EQ(paneId, QStringLiteral("pane-1"));
        EXPECT_EQ(notifications, 1);
        const auto split = std::dynamic_pointer_cast<const WorkspaceSplit>(controller.root());
        ASSERT_TRUE(split);
        EXPECT_EQ(split->id(), QStringLiteral("split-0"));
        EXPECT_EQ(split->axis(), c.axis);
        EXPECT_EQ(split->ratio(), 0.5);
        // The id returned has to be that of the new pane, on the side the edge asks for, and not
        // that of the pane that was split.
        EXPECT_EQ((c.newPaneFirst ? split->first() : split->second())->id(), *paneId);
        EXPECT_EQ(controller.focusedPaneId(), *paneId);
        EXPECT_EQ(controller.paneById(*paneId)->tabIds(), QStringList {"b"});
        EXPECT_EQ(controller.paneById("pane-0")->tabIds(), QStringList {"a"});
    }
}

TEST_F(LayoutFixture, splitTabRefusesTheOnlyTabOfItsOwnPane)
{
    WorkspaceLayoutController controller({"a"});
    watch(controller);
    // Splitting off the only tab would just empty the pane it came from, so the call is refused
    // instead of swapping one lone pane for another.
    EXPECT_FALSE(controller.splitTab("a", WorkspaceSplitEdge::right, "pane-0"));
    EXPECT_FALSE(controller.splitTab("x", WorkspaceSplitEdge::right, "pane-0"));
    EXPECT_EQ(notifications, 0);

    // A lone tab of another pane moves beside the target; its pane collapses.
    controller.addTab("b");
    const QString right = *controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    // Creates pane-2 and split-1. Pane-1 is emptied by the move and collapses together with
    // split-0, so split-1 becomes the root. The numbers of the removed pane and split are not used
    // again.
    EXPECT_EQ(controller.splitTab("b", WorkspaceSplitEdge::top, "pane-0"),
              QStringLiteral("pane-2"));
    EXPECT_FALSE(controller.paneById(right));
    EXPECT_EQ(controller.panes().size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<const WorkspaceSplit>(controller.root())->id(),
              QStringLiteral("split-1"));
}

TEST_F(LayoutFixture, mergeAllJoinsPanesKeepingFocusAndSelection)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    // The two splits give {b}, {a}, {c} from left to right. Merging follows that reading order, so
    // the result is b, a, c and not the order in which the tabs were created.
    controller.splitTab("b", WorkspaceSplitEdge::left, "pane-0");
    controller.splitTab("c", WorkspaceSplitEdge::right, "pane-0");
    controller.selectTab("a");
    watch(controller);

    EXPECT_TRUE(controller.mergeAll());
    EXPECT_EQ(notifications, 1);
    ASSERT_EQ(controller.panes().size(), 1);
    // The merged pane takes over the id of the focused pane, so ids held by callers for that pane
    // remain valid.
    EXPECT_EQ(controller.focusedPaneId(), QStringLiteral("pane-0"));
    EXPECT_EQ(controller.tabIds(), (QStringList {"b", "a", "c"}));
    EXPECT_EQ(controller.focusedPane()->selectedTabId(), QStringLiteral("a"));
    EXPECT_FALSE(controller.mergeAll());
}

TEST_F(LayoutFixture, focusPaneAndResizeSplitReportChanges)
{
    WorkspaceLayoutController controller({"a", "b"});
    controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    watch(controller);

    // The split has already focused pane-1, so focusing it again is no change.
    EXPECT_FALSE(controller.focusPane("pane-1"));
    EXPECT_FALSE(controller.focusPane("pane-5"));
    EXPECT_TRUE(controller.focusPane("pane-0"));

    struct Case
    {
        double ratio;
        bool changed;
        double stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows share one controller, so their order matters. Ratios are limited to 0.15 to 0.85:
    // 0.9 is stored as 0.85, and 0.95 then comes to the same value and reports no change. Values
    // that are not finite are ignored, not limited, so infinity leaves 0.15 in place.
    for (const Case &c :
         {Case {0.9, true, 0.85}, Case {0.95, false, 0.85}, Case {0.1, true, 0.15},
          Case {nan, false, 0.15}, Case {inf, false, 0.15}, Case {0.4, true, 0.4}}) {
        EXPECT_EQ(controller.resizeSplit("split-0", c.ratio), c.changed) << c.ratio;
        EXPECT_EQ(std::dynamic_pointer_cast<const WorkspaceSplit>(controller.root())->ratio(),
                  c.stored);
    }
    EXPECT_FALSE(controller.resizeSplit("split-3", 0.5));
    EXPECT_EQ(controller.focusedPaneId(), QStringLiteral("pane-0"));
    // One change of focus and the three resizes that altered the stored ratio, 0.9, 0.1 and 0.4;
    // the refused calls add nothing.
    EXPECT_EQ(notifications, 4);
}

TEST_F(LayoutFixture, layoutSharesSpaceByMinimumsWhenCramped)
{
    WorkspaceLayoutController controller({"a", "b"});
    controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    controller.resizeSplit("split-0", 0.8);

    // The divider leaves 494, less than the 520 that two panes with a minimum width of 260 need.
    // The space is then shared in proportion to the minimums, 247 each, and the stored ratio of
    // 0.8 is not used.
    const WorkspaceGeometry cramped = controller.layout({500, 400}, 6);
    EXPECT_EQ(cramped.paneRect("pane-0"), QRectF(0, 0, 247, 400));
    EXPECT_EQ(cramped.paneRect("pane-1"), QRectF(253, 0, 247, 400));
    ASSERT_EQ(cramped.dividers.size(), 1);
    EXPECT_EQ(cramped.dividers.first().rect, QRectF(247, 0, 6, 400));
    EXPECT_EQ(cramped.dividers.first().bounds, QRectF(0, 0, 500, 400));
    // A divider reports the ratio actually laid out, so here it differs from the stored one.
    EXPECT_DOUBLE_EQ(cramped.dividers.first().ratio, 0.5);

    // 0.15 of 994 would be 149.1, so the first pane is raised to its minimum of 260 and the
    // divider reports 260 / 994.
    controller.resizeSplit("split-0", 0.15);
    const WorkspaceGeometry wide = controller.layout({1000, 400}, 6);
    EXPECT_EQ(wide.paneRect("pane-0"), QRectF(0, 0, 260, 400));
    EXPECT_DOUBLE_EQ(wide.dividers.first().ratio, 260.0 / 994.0);
}

TEST_F(LayoutFixture, verticalSplitUsesItsRatioOnlyOnceBothMinimumsFit)
{
    WorkspaceLayoutController controller({"a", "b"});
    controller.splitTab("b", WorkspaceSplitEdge::bottom, "pane-0");
    controller.resizeSplit("split-0", 0.6);

    // The minimum height is 180. With 359 left the space is halved to 179.5. With 360 both
    // minimums just fit, so 0.6 would give 216 but is held at 180. Only with 1000 does the ratio
    // take effect and give 600.
    EXPECT_EQ(controller.layout({300, 365}, 6).paneRect("pane-0")->height(), 179.5);
    EXPECT_EQ(controller.layout({300, 366}, 6).paneRect("pane-0")->height(), 180);
    EXPECT_EQ(controller.layout({300, 1006}, 6).paneRect("pane-0")->height(), 600);
}

TEST_F(LayoutFixture, layoutCountsNestedMinimumsAndListsDividersInPreOrder)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    controller.splitTab("c", WorkspaceSplitEdge::right, "pane-1");
    controller.resizeSplit("split-0", 0.85);

    // The right subtree needs 260 + 6 + 260, so the root gives it that much.
    const WorkspaceGeometry geometry = controller.layout({1200, 500}, 6);
    // 0.85 of 1194 would leave the right side about 179, but its two panes and their divider need
    // 526, so the left pane is cut back to 668. A subtree's minimum includes those of the panes
    // inside it.
    EXPECT_EQ(geometry.paneRect("pane-0")->width(), 1194 - 526);
    ASSERT_EQ(geometry.dividers.size(), 2);
    EXPECT_EQ(geometry.dividers.at(0).splitId, QStringLiteral("split-0"));
    EXPECT_EQ(geometry.dividers.at(1).splitId, QStringLiteral("split-1"));
    QStringList order;
    for (const WorkspacePaneRect &entry : geometry.paneRects)
        order.append(entry.paneId);
    EXPECT_EQ(order, (QStringList {"pane-0", "pane-1", "pane-2"}));

    // A divider never takes more than the split's extent.
    const WorkspaceGeometry tiny = controller.layout({4, 0}, 6);
    EXPECT_EQ(tiny.dividers.first().rect.width(), 4);
    EXPECT_EQ(tiny.paneRect("pane-0")->width(), 0);
}

TEST_F(LayoutFixture, layoutRefusesBadDimensions)
{
    WorkspaceLayoutController controller({"a"});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row has one bad value among otherwise good ones: a negative width, a height that is not
    // a number, a negative thickness and an infinite one.
    for (const auto &[width, height, thickness] :
         {std::tuple {-1.0, 10.0, 6.0}, std::tuple {10.0, nan, 6.0}, std::tuple {10.0, 10.0, -0.5},
          std::tuple {10.0, 10.0, std::numeric_limits<double>::infinity()}}) {
        try {
            controller.layout({width, height}, thickness);
            ADD_FAILURE() << width << " " << height << " " << thickness;
        } catch (const WorkspaceArgumentException &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Expected finite non-negative layout dimensions."));
        }
    }
}

TEST_F(LayoutFixture, snapshotWritesTheTreeAndReadsBackRenumbered)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    controller.splitTab("b", WorkspaceSplitEdge::right, "pane-0");
    controller.splitTab("c", WorkspaceSplitEdge::bottom, "pane-1");
    controller.resizeSplit("split-0", 0.3);
    controller.selectTab("b");

    const QJsonObject snapshot = controller.snapshot();
    // The axis, the ratio and the panes are written, but not the ids of splits; the reader has to
    // number those anew.
    EXPECT_EQ(snapshot, parseObject(R"({"focused":"pane-1","root":{"type":"split",
        "axis":"horizontal","ratio":0.3,
        "first":{"type":"pane","id":"pane-0","tabs":["a"],"selected":"a"},
        "second":{"type":"split","axis":"vertical","ratio":0.5,
            "first":{"type":"pane","id":"pane-1","tabs":["b"],"selected":"b"},
            "second":{"type":"pane","id":"pane-2","tabs":["c"],"selected":"c"}}}})"));

    // The map translates stored tab ids into the ids in use now. The focus follows the pane and
    // not its old name: stored pane-1 held "b", so the pane now holding "B" has the focus.
    const auto restored
        = WorkspaceLayoutController::fromSnapshot(snapshot, {{"a", "A"}, {"b", "B"}, {"c", "C"}});
    EXPECT_EQ(restored->tabIds(), (QStringList {"A", "B", "C"}));
    EXPECT_EQ(restored->focusedPane()->tabIds(), QStringList {"B"});
    // Children are read before their split takes its id.
    EXPECT_EQ(restored->snapshot(), parseObject(R"({"focused":"pane-2","root":{"type":"split",
        "axis":"horizontal","ratio":0.3,
        "first":{"type":"pane","id":"pane-1","tabs":["A"],"selected":"A"},
        "second":{"type":"split","axis":"vertical","ratio":0.5,
            "first":{"type":"pane","id":"pane-2","tabs":["B"],"selected":"B"},
            "second":{"type":"pane","id":"pane-3","tabs":["C"],"selected":"C"}}}})"));
    // The inner split is finished first and takes split-0, which leaves split-1 for the root, the
    // reverse of the controller it was saved from.
    EXPECT_EQ(std::dynamic_pointer_cast<const WorkspaceSplit>(restored->root())->id(),
              QStringLiteral("split-1"));
}

TEST_F(LayoutFixture, snapshotLeavesOutPanesWithoutPersistedTabs)
{
    WorkspaceLayoutController controller({"a", "b", "c"});
    controller.splitTab("c", WorkspaceSplitEdge::right, "pane-0");
    controller.selectTab("b");
    controller.selectTab("c");

    // Without "c" its pane is left out and the split gives way to the one pane that is left.
    // "focused" still names pane-1, which is no longer in the tree.
    const QJsonObject partial = controller.snapshot(QSet<QString> {"a", "b"});
    EXPECT_EQ(partial, parseObject(R"({"focused":"pane-1",
        "root":{"type":"pane","id":"pane-0","tabs":["a","b"],"selected":"b"}})"));
    const auto restored
        = WorkspaceLayoutController::fromSnapshot(partial, {{"a", "a"}, {"b", "b"}});
    // This pane-1 is the stored pane-0 under its new number. The stored focus matches no pane that
    // was read, so the first one is taken.
    EXPECT_EQ(restored->focusedPaneId(), QStringLiteral("pane-1"));
    EXPECT_EQ(restored->focusedPane()->selectedTabId(), QStringLiteral("b"));

    // The selection is not written: the first written tab stands in.
    EXPECT_EQ(controller.snapshot(QSet<QString> {"a"}).value("root")["selected"],
              QStringLiteral("a"));

    // With no tab to write, the focused pane is still written, with an empty list and no
    // "selected" entry, so the layout always has a root.
    EXPECT_EQ(controller.snapshot(QSet<QString> {}), parseObject(R"({"focused":"pane-1",
        "root":{"type":"pane","id":"pane-1","tabs":[]}})"));
}

TEST_F(LayoutFixture, fromSnapshotDropsUntranslatedTabsAndMergesTooManyPanes)
{
    const QJsonObject layout
        = layoutObject(splitObject(paneObject("p", {"a"}),
                                   splitObject(paneObject("q", {"b"}), paneObject("r", {"c"}))),
                       QStringLiteral("q"));

    // An empty map drops all the tabs and, with them, their panes. What is left is the same as a
    // new controller: one empty pane-0.
    const auto none = WorkspaceLayoutController::fromSnapshot(layout, {});
    EXPECT_EQ(none->panes().size(), 1);
    EXPECT_EQ(none->focusedPaneId(), QStringLiteral("pane-0"));
    EXPECT_TRUE(none->tabIds().isEmpty());

    // The focused stored pane is dropped: the first pane takes the focus.
    const auto partial = WorkspaceLayoutController::fromSnapshot(layout, {{"a", "a"}, {"c", "c"}});
    EXPECT_EQ(partial->tabIds(), (QStringList {"a", "c"}));
    EXPECT_EQ(partial->focusedPaneId(), QStringLiteral("pane-1"));

    // Three panes exceed the limit of 2, so they are all joined into one; tabs are not dropped to
    // meet the limit. "b" is selected because its pane was the focused one.
    const auto merged
        = WorkspaceLayoutController::fromSnapshot(layout, {{"a", "a"}, {"b", "b"}, {"c", "c"}}, 2);
    EXPECT_EQ(merged->panes().size(), 1);
    EXPECT_EQ(merged->focusedPane()->tabIds(), (QStringList {"a", "b", "c"}));
    EXPECT_EQ(merged->focusedPane()->selectedTabId(), QStringLiteral("b"));
}

TEST_F(LayoutFixture, fromSnapshotRefusesMalformedLayouts)
{
    QStringList manyTabs;
    // One more than the 100 tabs a pane may hold; the accepted case below takes the first 100 of
    // the same list.
    for (int index = 0; index < 101; ++index)
        manyTabs.append(QString::number(index));
    QJsonArray panes;
    // The panes have no tabs, so only their number can be at fault. Empty panes count towards the
    // limit of 16.
    for (int index = 0; index < 17; ++index)
        panes.append(paneObject("p" + QString::number(index), {}));
    const QJsonValue seventeenPanes = balancedTree(panes);
    panes.removeLast();
    const QJsonValue sixteenPanes = balancedTree(panes);
    QJsonValue deep = paneObject("p", {"a"});
    // Wraps "p" in nine splits, each with a new sibling id, so the depth is wrong while the ids
    // stay unique and the panes stay below their limit.
    for (int depth = 0; depth < 9; ++depth)
        deep = splitObject(deep, paneObject("q" + QString::number(depth), {}));
    QJsonObject grid = paneObject("p", {"a"});
    grid["type"] = QStringLiteral("grid");
    QJsonObject badAxis = splitObject(paneObject("p", {}), paneObject("q", {}));
    badAxis["axis"] = QStringLiteral("diagonal");
    QJsonObject textRatio = splitObject(paneObject("p", {}), paneObject("q", {}));
    // The number is within range but written as text, so this row checks the type; the row with
    // 0.9 checks the range.
    textRatio["ratio"] = QStringLiteral("0.5");

    struct Case
    {
        const char *name;
        QJsonObject layout;
        QString message;
    };
    // Each row breaks one rule in a layout that is otherwise sound, so the message shows which
    // check caught it. A tab that is not text shares the message for repeated tabs. A ratio of 0.9
    // is refused here, although resizeSplit accepts the same number and limits it to 0.85.
    const Case cases[] = {
        {"root missing", QJsonObject {{"focused", "p"}}, "Invalid workspace layout."},
        {"root not an object", layoutObject(QJsonArray()), "Invalid workspace layout."},
        {"depth 9", layoutObject(deep), "Invalid workspace layout."},
        {"long pane id", layoutObject(paneObject(QString(129, 'x'), {"a"})),
         "Invalid workspace pane."},
        {"repeated pane id",
         layoutObject(splitObject(paneObject("p", {"a"}), paneObject("p", {"b"}))),
         "Invalid workspace pane."},
        {"101 tabs", layoutObject(paneObject("p", manyTabs)), "Invalid workspace pane."},
        {"tabs not a list", layoutObject(QJsonObject {{"type", "pane"}, {"id", "p"}}),
         "Invalid workspace pane."},
        {"17 pane objects", layoutObject(seventeenPanes), "Invalid workspace pane."},
        {"tab in two panes",
         layoutObject(splitObject(paneObject("p", {"a"}), paneObject("q", {"a"}))),
         "Duplicate workspace tab."},
        {"tab not text",
         layoutObject(QJsonObject {{"type", "pane"}, {"id", "p"}, {"tabs", QJsonArray {1}}}),
         "Duplicate workspace tab."},
        {"grid", layoutObject(grid), "Invalid workspace split."},
        {"bad axis", layoutObject(badAxis), "Invalid workspace split."},
        {"ratio as text", layoutObject(textRatio), "Invalid workspace split."},
        {"ratio 0.9", layoutObject(splitObject(paneObject("p", {}), paneObject("q", {}), 0.9)),
         "Invalid workspace split ratio."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatError(c.layout, {{"a", "a"}, {"b", "b"}}), c.message) << c.name;

    // The limits themselves are accepted.
    QStringList hundred = manyTabs.mid(0, 100);
    // The map is empty, so all the tabs are dropped in the end; the limits apply to what is
    // stored, before translation, and 128 characters with 100 tabs must still pass.
    EXPECT_EQ(formatError(layoutObject(paneObject(QString(128, 'x'), hundred)), {}),
              QStringLiteral("no error"));
    EXPECT_EQ(formatError(layoutObject(sixteenPanes), {}), QStringLiteral("no error"));
}
