// The inspector's frame: pages built on a tab's first visit and kept,
// dropped with their tab, muted while hidden; the split and scrolling
// layouts and the strip's height.
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <chrono>

using Tab = NativeAssetInspectorTab;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kInspectorWait = 5s;

// A header of a chosen height.
class TallHeader : public QWidget
{
public:
    explicit TallHeader(int height)
        : m_height(height)
    {
        // As a header laid out of labels and buttons asks at least this.
        setMinimumHeight(height);
    }
    QSize sizeHint() const override { return {200, m_height}; }

private:
    int m_height;
};

// An inspector whose page factory counts its calls per tab, so a test can tell a kept page from
// one built anew. The factory writes to builds and states, which are declared after inspector and
// do not exist yet while its constructor runs, so it must not be called that early.
struct Fixture
{
    explicit Fixture(int headerHeight = 60, int pageHeight = 80)
        : inspector(new TallHeader(headerHeight),
                    [this, pageHeight](Tab tab, AssetInspectorPageState *state) {
                        ++builds[tab];
                        states[tab] = state;
                        auto *page = new QLabel(nativeAssetInspectorTabLabel(tab));
                        page->setMinimumHeight(pageHeight);
                        return page;
                    })
    {
        // A 14 pixel font is text scale 1, which keeps the expected heights independent of the
        // system's font.
        QFont font = inspector.font();
        font.setPixelSize(14);
        inspector.setFont(font);
        inspector.resize(360, 600);
    }

    NativeAssetInspector inspector;
    QMap<Tab, int> builds;
    QMap<Tab, AssetInspectorPageState *> states;
};

} // namespace

TEST(NativeAssetInspectorTest, PagesAreBuiltOnTheirFirstVisitKeptWhileListedAndRemadeAfterADrop)
{
    Fixture f;
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity, Tab::insights});
    int buttons = 0;
    // Bluetooth and cameras are not in the list given to setTabs, and an unlisted tab has to yield
    // a null button.
    for (const Tab tab :
         {Tab::overview, Tab::bluetooth, Tab::activity, Tab::insights, Tab::cameras})
        buttons += f.inspector.tabButton(tab) ? 1 : 0;
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(f.inspector.tabButton(Tab::insights)->objectName(), u"asset-inspector-insights");
    // setTabs itself builds the page of the first tab, without a click. Comparing the whole map
    // also rules out a build for the other tabs.
    EXPECT_EQ(f.builds, (QMap<Tab, int> {{Tab::overview, 1}}));
    EXPECT_EQ(f.inspector.currentTab(), Tab::overview);

    QWidget *overview = f.inspector.page(Tab::overview);
    f.inspector.tabButton(Tab::insights)->click();
    EXPECT_EQ(f.inspector.currentTab(), Tab::insights);
    EXPECT_TRUE(f.inspector.tabButton(Tab::insights)->isChecked());
    EXPECT_FALSE(f.inspector.tabButton(Tab::overview)->isChecked());
    ASSERT_TRUE(f.inspector.page(Tab::insights));
    EXPECT_TRUE(f.inspector.page(Tab::overview)->isHidden());
    f.inspector.tabButton(Tab::overview)->click();
    EXPECT_EQ(f.inspector.page(Tab::overview), overview) << "the overview keeps its page";
    EXPECT_EQ(f.builds.value(Tab::overview), 1);
    EXPECT_EQ(f.builds.value(Tab::activity), 0) << "an unvisited tab has no page";

    // The capability probe adds cameras: the current tab and pages stay.
    f.inspector.tabButton(Tab::insights)->click();
    QWidget *insights = f.inspector.page(Tab::insights);
    // Cameras slips in before insights, which moves from third to fourth place. The current tab
    // therefore has to be followed by its identity, not by its index.
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity, Tab::cameras, Tab::insights});
    EXPECT_EQ(f.inspector.currentTab(), Tab::insights);
    EXPECT_EQ(f.inspector.page(Tab::insights), insights);
    EXPECT_EQ(f.inspector.page(Tab::overview), overview);
    EXPECT_FALSE(f.inspector.page(Tab::cameras));
    f.inspector.tabButton(Tab::cameras)->click();
    EXPECT_EQ(f.builds.value(Tab::cameras), 1);

    // The current tab leaves: the first tab shows and the page is gone;
    // listed again, the tab gets a fresh page on its next visit.
    QPointer<QWidget> cameras = f.inspector.page(Tab::cameras);
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity, Tab::insights});
    EXPECT_EQ(f.inspector.currentTab(), Tab::overview);
    // The test runs no event loop between setTabs and this check, so the page must be gone when
    // setTabs returns; a deletion left for later would fail here.
    EXPECT_FALSE(cameras) << "a dropped tab's page is deleted";
    EXPECT_FALSE(f.inspector.tabButton(Tab::cameras));
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity, Tab::cameras, Tab::insights});
    f.inspector.setCurrentTab(Tab::cameras);
    EXPECT_EQ(f.builds.value(Tab::cameras), 2);

    // Another asset starts afresh on its first tab.
    QPointer<QWidget> keptInsights = f.inspector.page(Tab::insights);
    // Insights is listed for both assets, so its page goes because the asset id changed, not
    // because the tab left the list.
    f.inspector.setTabs(u"asset-2"_s, {Tab::overview, Tab::activity, Tab::insights});
    EXPECT_EQ(f.inspector.currentTab(), Tab::overview);
    EXPECT_FALSE(keptInsights);
    EXPECT_EQ(f.builds.value(Tab::overview), 2);
}

TEST(NativeAssetInspectorTest, OnlyTheCurrentPageOfAShownInspectorOnAnActiveScreenIsActive)
{
    // A page is active when three things hold at once: its tab is current, the inspector is shown
    // and the screen is active. The steps below take these away one at a time and give them back.
    Fixture f;
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity, Tab::insights});
    f.inspector.show();
    f.inspector.setCurrentTab(Tab::activity);
    AssetInspectorPageState *overview = f.inspector.pageState(Tab::overview);
    AssetInspectorPageState *activity = f.inspector.pageState(Tab::activity);
    EXPECT_FALSE(overview->active()) << "a hidden tab's page is muted";
    EXPECT_TRUE(activity->active());

    QList<bool> changes;
    // Connected when activity is already active, so the list starts with a loss: false from hide,
    // true from show, false and true from the screen, false from the switch to overview. A signal
    // sent without a change would break the comparison too.
    QObject::connect(activity, &AssetInspectorPageState::activeChanged,
                     [&](bool active) { changes.append(active); });
    f.inspector.hide();
    EXPECT_FALSE(activity->active());
    f.inspector.show();
    f.inspector.setScreenActive(false);
    EXPECT_FALSE(activity->active());
    f.inspector.setScreenActive(true);
    f.inspector.setCurrentTab(Tab::overview);
    EXPECT_TRUE(overview->active());
    EXPECT_EQ(changes, (QList<bool> {false, true, false, true, false}));
}

TEST(NativeAssetInspectorTest, TheLayoutSplitsFrom240PixelsAndClampsTheHeader)
{
    // The header asks for 1000 pixels, more than any height below can give, so the measured area
    // is the limit and not the header's wish.
    Fixture f(1000);
    f.inspector.setCompact(false);
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity});
    f.inspector.show();
    // The sums below count on a strip of 44, so the test stops here when that does not hold.
    ASSERT_EQ(f.inspector.tabBarHeight(), 44);

    struct Case
    {
        int height;
        bool split;
        int headerArea;
    };
    // The header leaves 64 pixels under the strip: 240 - 44 - 64 = 132 and 300 - 44 - 64 = 192. At
    // 400 the same sum would give 292, but the area stops at 220. The 0 at 239 is not compared,
    // since that height does not split.
    for (const Case c : {Case {239, false, 0}, Case {240, true, 240 - 44 - 64},
                         Case {300, true, 192}, Case {400, true, 220}}) {
        f.inspector.resize(360, c.height);
        EXPECT_EQ(f.inspector.splitLayout(), c.split) << c.height;
        if (c.split) {
            EXPECT_EQ(f.inspector.headerAreaHeight(), c.headerArea) << c.height;
        }
    }

    // A short header takes only its own height.
    Fixture small(60);
    small.inspector.setTabs(u"asset-1"_s, {Tab::overview});
    small.inspector.show();
    small.inspector.resize(360, 400);
    EXPECT_EQ(small.inspector.headerAreaHeight(), 60);

    // The host's sheet scrolls the whole panel, whatever its height; the
    // strip stays pinned at the top of the list once its place scrolls away.
    Fixture sheet(200, 800);
    // The page of 800 is taller than the panel of 400, which leaves enough to scroll by 400
    // further down. A height of 400 splits in the cases above; sheet scrolling overrules that.
    sheet.inspector.setTabs(u"asset-1"_s, {Tab::overview});
    sheet.inspector.show();
    sheet.inspector.resize(360, 400);
    sheet.inspector.setSheetScrolling(true);
    EXPECT_FALSE(sheet.inspector.splitLayout());
    auto *list = sheet.inspector.findChild<QScrollArea *>(u"asset-inspector-list"_s);
    ASSERT_TRUE(list);
    // Measured against the viewport, so the value moves with the scroll. The strip rests below the
    // header at 200, and after scrolling by 400 an unpinned strip would stand at 200 - 400 = -200
    // instead of 0.
    const auto stripTop
        = [&] { return sheet.inspector.tabStrip()->mapTo(list->viewport(), QPoint(0, 0)).y(); };
    ASSERT_TRUE(awaitCondition([&] { return stripTop() == 200; }, kInspectorWait)) << stripTop();
    list->verticalScrollBar()->setValue(400);
    ASSERT_TRUE(awaitCondition([&] { return stripTop() == 0; }, kInspectorWait)) << stripTop();
}

TEST(NativeAssetInspectorTest, TheStripGrowsWithTheTextScaleAboveItsMinimum)
{
    namespace sizes = nativeAssetInspectorSizes;
    // At label size 10 the minimums apply: 36 when compact, 44 otherwise, and 48 for touch, even
    // when compact. Size 14 already lifts the compact strip to 41. At 20 the text alone decides:
    // 50 exceeds both 44 and 48, so touch makes no difference.
    struct Case
    {
        qreal label;
        bool touch;
        bool compact;
        int height;
    };
    for (const Case c :
         {Case {10, false, true, 36}, Case {10, false, false, 44}, Case {10, true, true, 48},
          Case {14, false, true, 41}, Case {20, false, false, 50}, Case {20, true, false, 50}})
        EXPECT_EQ(sizes::tabBarHeight(c.label, c.touch, c.compact), c.height)
            << c.label << " " << c.touch << " " << c.compact;

    // The text scale is the font's pixel size over 14.
    Fixture f;
    QFont large = f.inspector.font();
    large.setPixelSize(20);
    f.inspector.setFont(large);
    f.inspector.setTabs(u"asset-1"_s, {Tab::overview, Tab::activity});
    EXPECT_EQ(f.inspector.tabBarHeight(), 50);
    // The strip widget itself must have the computed height, or larger labels would be cut from
    // above or below.
    EXPECT_EQ(f.inspector.tabStrip()->height(), 50);
}

// Five tabs in a 360 px panel: each label reads whole and the strip
// scrolls, rather than every tab cut to "Overv…".
TEST(NativeAssetInspectorTest, ACrowdedStripScrollsAndCutsNoLabel)
{
    Fixture f;
    f.inspector.setTabs(u"asset-1"_s, nativeAssetInspectorTabs(true, true));
    f.inspector.show();
    ASSERT_TRUE(awaitCondition([&] { return f.inspector.tabStrip()->isVisible(); }));
    // Lets pending layout events run, since the widths read below are right only once the buttons
    // have been laid out.
    QCoreApplication::processEvents();
    int total = 0;
    for (const Tab tab : nativeAssetInspectorTabs(true, true)) {
        QAbstractButton *button = f.inspector.tabButton(tab);
        ASSERT_TRUE(button);
        // A button narrower than its size hint would have to cut its label.
        EXPECT_GE(button->width(), button->sizeHint().width())
            << nativeAssetInspectorTabLabel(tab).toStdString();
        total += button->width();
    }
    QScrollArea *strip = f.inspector.tabStrip();
    EXPECT_GT(total, strip->viewport()->width()) << "the case needs a crowded strip";
    EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the rest is reached by scrolling";
    // A mouse's wheel over the strip scrolls it sideways.
    const QPointF at(10, 10);
    // One notch down on a plain mouse: the pixel delta is empty and the angle delta is purely
    // vertical, -120 eighths of a degree or 15 degrees. The strip has to turn that into a sideways
    // move. The event goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &wheel);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
    // Back to the start, or the wheel's scroll might already have the last tab in view and the
    // next check would prove nothing.
    strip->horizontalScrollBar()->setValue(0);
    // Choosing the last tab brings it into view.
    f.inspector.tabButton(Tab::insights)->click();
    QAbstractButton *last = f.inspector.tabButton(Tab::insights);
    EXPECT_TRUE(awaitCondition([&] {
        // In viewport coordinates, and tested with contains: the whole button has to be visible,
        // not just its edge.
        const QRect shown(last->mapTo(strip->viewport(), QPoint()), last->size());
        return strip->viewport()->rect().contains(shown);
    }));
}
