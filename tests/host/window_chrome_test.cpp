/*
 * Tests the title band of a window from both ends: calls go in over the window chrome channel as
 * the library would send them, and results are read from the replies, from the stored hit regions
 * or from simulated clicks on the native window. A press in the band is either taken by the window
 * or reaches the content widget, and the recorder's count tells which. Regions belong to the
 * content size they were sent with, so the tests build them from the current size and resize to
 * make them stale. The last test needs no window and checks how desktop settings map to
 * double-click actions.
 */
#include "host/title_bar_double_click.h"
#include "host/window_buttons.h"
#include "host/window_chrome.h"
#include "tests/host/workspace_fixture.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <limits>

namespace {

// Content that records the presses that reach the library.
class PressRecorder : public QWidget
{
public:
    int presses = 0;

protected:
    // The base handler is not called: it would ignore the event, and Qt would then offer the press
    // to the parent widget.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

QVariantMap rect(double left, double top, double width, double height)
{
    return {{QStringLiteral("left"), left},
            {QStringLiteral("top"), top},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), height}};
}

class WindowChromeTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        recorder = new PressRecorder;
        mainWindow->engineView()->setContent(recorder);
        // The first metrics update is awaited here, so that a test does not mistake it for one it
        // caused itself.
        ASSERT_TRUE(chrome.waitFor(QStringLiteral("metricsChanged")));
    }

    QVariantMap hitRegions(const QVariantList &drag, const QVariantList &interactive = {}) const
    {
        // The regions carry the size the content has now. The host refuses a size that differs
        // from its own, so fixed numbers would fail after a resize.
        const QSize size = mainWindow->engineView()->size();
        return {{QStringLiteral("drag"), drag},
                {QStringLiteral("interactive"), interactive},
                {QStringLiteral("contentWidth"), double(size.width())},
                {QStringLiteral("contentHeight"), double(size.height())}};
    }

    // A left press and release at a content point, delivered as the
    // windowing system delivers it.
    void click(const QPoint &point) const
    {
        QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, {}, point);
    }

    const WindowChromeHitRegions &regions() const
    {
        return mainWindow->windowChrome()->hitRegions();
    }

    LibrarySide chrome {QStringLiteral("corvessen/window_chrome"), engine};
    PressRecorder *recorder = nullptr;
};

} // namespace

TEST_F(WindowChromeTest, metricsLeaveRoomForTheMenuBarAndTheWindowButtons)
{
    const QVariantMap metrics = chrome.call(QStringLiteral("getMetrics")).toMap();

    const QWidget *menuBar = mainWindow->findChild<QMenuBar *>();
    const QRect buttons = mainWindow->windowChrome()->buttons()->geometry();
    EXPECT_EQ(metrics.value(QStringLiteral("height")).toDouble(), 52.0);
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the edge, and
    // 12 is the gap after it. A menu bar ending in column 211 gives 211 + 1 + 12 = 224.
    EXPECT_EQ(metrics.value(QStringLiteral("leadingInset")).toDouble(),
              menuBar->geometry().right() + 1 + 12);
    EXPECT_EQ(metrics.value(QStringLiteral("trailingInset")).toDouble(),
              mainWindow->width() - buttons.left() + 12);
    EXPECT_EQ(metrics.value(QStringLiteral("fullScreen")), false);
    // Both float in the band, centred on its middle line.
    EXPECT_EQ(buttons.center().y(), 25);
    // QRect::center() rounds to whole pixels, so the menu bar may be one pixel off either way.
    EXPECT_LE(std::abs(menuBar->geometry().center().y() - 26), 1);
    EXPECT_EQ(buttons.right() + 1, mainWindow->width() - 12);
}

TEST_F(WindowChromeTest, anAdditionalWindowHasAChannelOfItsOwnAndNoMenuBar)
{
    MainWindow *window = openWindow();
    const LibrarySide itsChrome(
        QStringLiteral("corvessen/window_chrome/%1").arg(window->workspaceViewIdentifier()),
        engine);

    const QVariantMap metrics = itsChrome.call(QStringLiteral("getMetrics")).toMap();
    // With no menu bar to clear, just the gap of 12 remains.
    EXPECT_EQ(metrics.value(QStringLiteral("leadingInset")).toDouble(), 12.0);
    EXPECT_EQ(window->findChild<QMenuBar *>(), nullptr);
}

TEST_F(WindowChromeTest, aBurstOfResizesSendsOneMetricsUpdate)
{
    chrome.clear();
    // The widths 1000 to 1019 are set in one go, without the test running the event loop between
    // them.
    for (int step = 0; step < 20; ++step)
        mainWindow->resize(1000 + step, 700);
    ASSERT_TRUE(chrome.waitFor(QStringLiteral("metricsChanged")));
    // waitFor() is met by the first update. Settling gives a second one time to arrive; without it
    // the count of 1 would prove little.
    LibrarySide::settle();
    EXPECT_EQ(chrome.argumentsOf(QStringLiteral("metricsChanged")).size(), 1);
}

TEST_F(WindowChromeTest, regionsAreClippedToTheBandAndStaleAfterAResize)
{
    chrome.call(
        QStringLiteral("setHitRegions"),
        hitRegions({rect(100, 10, 200, 80), rect(400, 60, 50, 20)}, {rect(150, 0, 20, 52)}));

    // The band is 52 high. The first rectangle spans 10 to 90 and is cut to 52 - 10 = 42, the
    // second starts at 60 and is dropped, and the interactive one fits exactly.
    EXPECT_EQ(regions().drag, QList<QRectF> {QRectF(100, 10, 200, 42)});
    EXPECT_EQ(regions().interactive, QList<QRectF> {QRectF(150, 0, 20, 52)});

    mainWindow->resize(1000, 700);
    // Checked without a wait: the regions must be gone as soon as resize() returns, because a
    // press could come before the library sends new ones.
    EXPECT_FALSE(regions().contentSize.has_value());
    EXPECT_TRUE(regions().drag.isEmpty());
}

// One bad argument, made by spoiling a valid map so that a single fault explains the refusal. The
// name becomes part of the test's name, where GoogleTest accepts just letters, digits and
// underscores.
struct RegionCase
{
    const char *name;
    std::function<QVariant(QVariantMap)> arguments; // from valid arguments
};

class InvalidRegionsTest : public WindowChromeTest, public testing::WithParamInterface<RegionCase>
{
};

TEST_P(InvalidRegionsTest, failsAndLeavesNoRegions)
{
    // Valid regions go in first; otherwise the empty result at the end would also hold if a
    // refused call left the old regions in place.
    chrome.call(QStringLiteral("setHitRegions"), hitRegions({rect(100, 0, 200, 52)}));
    ASSERT_FALSE(regions().drag.isEmpty());

    try {
        chrome.call(QStringLiteral("setHitRegions"),
                    GetParam().arguments(hitRegions({rect(100, 0, 200, 52)})));
        // FAIL() returns from the test, so the checks after the catch block run only once the call
        // has thrown.
        FAIL() << "accepted";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("invalid_regions"));
        EXPECT_EQ(error.message(), QStringLiteral("Expected window hit rectangles"));
    }
    EXPECT_TRUE(regions().drag.isEmpty());
    EXPECT_FALSE(regions().contentSize.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, InvalidRegionsTest,
    testing::Values(
        RegionCase {"widthOffByMoreThanHalfAPoint",
                    [](QVariantMap map) {
                        // 0.6 is just over the half point of difference that the case's name gives
                        // as the limit.
                        map[QStringLiteral("contentWidth")]
                            = map.value(QStringLiteral("contentWidth")).toDouble() + 0.6;
                        return QVariant(map);
                    }},
        RegionCase {"heightNotANumber",
                    [](QVariantMap map) {
                        // Text is not converted, even though its digits equal the content height
                        // of a fresh main window.
                        map[QStringLiteral("contentHeight")] = QStringLiteral("800");
                        return QVariant(map);
                    }},
        RegionCase {"rectangleWithoutWidth",
                    [](QVariantMap map) {
                        // The third number is the width. One empty rectangle makes the whole call
                        // fail; it is not skipped.
                        map[QStringLiteral("interactive")] = QVariantList {rect(10, 0, 0, 20)};
                        return QVariant(map);
                    }},
        RegionCase {"rectangleNotFinite",
                    [](QVariantMap map) {
                        map[QStringLiteral("drag")] = QVariantList {
                            rect(10, 0, std::numeric_limits<double>::infinity(), 20)};
                        return QVariant(map);
                    }},
        RegionCase {"elementNotAMap",
                    [](QVariantMap map) {
                        map[QStringLiteral("drag")] = QVariantList {42};
                        return QVariant(map);
                    }},
        RegionCase {"interactiveMissing",
                    [](QVariantMap map) {
                        // Both lists are required: having no interactive rectangles must be said
                        // with an empty list.
                        map.remove(QStringLiteral("interactive"));
                        return QVariant(map);
                    }},
        RegionCase {"notAMap", [](QVariantMap map) { return map.value(QStringLiteral("drag")); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowChromeTest, dragRectanglesTakePressesThatInteractiveOnesLeaveToTheLibrary)
{
    chrome.call(QStringLiteral("setHitRegions"),
                hitRegions({rect(0, 0, 1200, 52)}, {rect(300, 10, 40, 30)}));

    click(QPoint(500, 20)); // drag
    EXPECT_EQ(recorder->presses, 0);
    // The point lies in both rectangles, as the interactive one covers x 300 to 340 and y 10 to
    // 40, and the interactive one wins.
    click(QPoint(310, 20)); // interactive over drag
    EXPECT_EQ(recorder->presses, 1);
    click(QPoint(500, 60)); // below the band
    EXPECT_EQ(recorder->presses, 2);
    const int leading = int(mainWindow->windowChrome()->titleBarLeadingInset());
    // Just right of the leading inset the drag rectangle applies again, so the count stays at 2.
    click(QPoint(leading + 1, 20));
    EXPECT_EQ(recorder->presses, 2);
}

TEST_F(WindowChromeTest, staleRegionsDragNothing)
{
    chrome.call(QStringLiteral("setHitRegions"), hitRegions({rect(0, 0, 1200, 52)}));
    mainWindow->resize(1100, 700);

    // Before the resize this press would have been taken as a drag; now it reaches the content.
    click(QPoint(500, 20));
    EXPECT_EQ(recorder->presses, 1);
}

TEST_F(WindowChromeTest, aDoubleClickInADragRectangleRunsTheDesktopsAction)
{
    // The outcome depends on the desktop the test runs on, so the test stops here if another
    // action is set.
    ASSERT_EQ(TitleBarDoubleClick::current(), TitleBarDoubleClickAction::ToggleMaximize);
    chrome.call(QStringLiteral("setDragRegions"), QVariantList {rect(400, 0, 300, 52)});

    QTest::mouseDClick(mainWindow->windowHandle(), Qt::LeftButton, {}, QPoint(500, 20));
    EXPECT_TRUE(mainWindow->isMaximized());
    EXPECT_EQ(recorder->presses, 0);
}

TEST_F(WindowChromeTest, inFullScreenTheBandBelongsToTheLibrary)
{
    mainWindow->showFullScreen();
    ASSERT_TRUE(awaitCondition([this] { return mainWindow->isFullScreen(); }));
    // Cleared once the window reports full screen, so that an update recorded earlier cannot
    // satisfy the wait.
    chrome.clear();
    ASSERT_TRUE(chrome.waitFor(QStringLiteral("metricsChanged")));

    const QVariantMap metrics = chrome.call(QStringLiteral("getMetrics")).toMap();
    EXPECT_EQ(metrics.value(QStringLiteral("fullScreen")), true);
    EXPECT_EQ(metrics.value(QStringLiteral("leadingInset")).toDouble(), 12.0);
    EXPECT_EQ(metrics.value(QStringLiteral("trailingInset")).toDouble(), 12.0);
    EXPECT_FALSE(mainWindow->windowChrome()->buttons()->isVisible());

    chrome.call(QStringLiteral("setDragRegions"), QVariantList {rect(0, 0, 400, 52)});
    // In a normal window this rectangle would take the press; in full screen it goes to the
    // content.
    click(QPoint(200, 20));
    EXPECT_EQ(recorder->presses, 1);
}

TEST_F(WindowChromeTest, theWindowButtonsMinimiseMaximiseAndClose)
{
    MainWindow *window = openWindow();
    const WindowButtons *buttons = window->windowChrome()->buttons();
    const auto press = [&](WindowButtons::Button button) {
        // buttonRect() is relative to the buttons widget, so that widget's position in the window
        // is added. This is worked out anew at each press, because maximising moves the buttons.
        const QPoint centre = buttons->geometry().topLeft() + buttons->buttonRect(button).center();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
    };

    press(WindowButtons::Button::Maximize);
    EXPECT_TRUE(window->isMaximized());
    press(WindowButtons::Button::Close);
    ASSERT_TRUE(windows.waitFor(QStringLiteral("closeRequested")));
    // The button has merely asked the library to close. Without a confirmation the window stays,
    // so the next press still has a target.
    EXPECT_TRUE(window->isVisible());
    press(WindowButtons::Button::Minimize);
    EXPECT_TRUE(window->isMinimized());
}

TEST(TitleBarDoubleClickTest, followsTheDesktopsSetting)
{
    using Action = TitleBarDoubleClickAction;
    // The GNOME value comes in single quotes and may end in a line break; neither prevents the
    // match.
    EXPECT_EQ(TitleBarDoubleClick::fromGnomeSetting(QStringLiteral("'minimize'\n")),
              Action::Minimize);
    EXPECT_EQ(TitleBarDoubleClick::fromGnomeSetting(QStringLiteral("'none'")), Action::None);
    EXPECT_EQ(TitleBarDoubleClick::fromGnomeSetting(QStringLiteral("'toggle-maximize'")),
              Action::ToggleMaximize);
    // A value with no action of its own falls back to toggling, as "Shade" does below.
    EXPECT_EQ(TitleBarDoubleClick::fromGnomeSetting(QStringLiteral("'lower'")),
              Action::ToggleMaximize);
    EXPECT_EQ(TitleBarDoubleClick::fromKWinSetting(QStringLiteral("Minimize")), Action::Minimize);
    EXPECT_EQ(TitleBarDoubleClick::fromKWinSetting(QStringLiteral("Nothing")), Action::None);
    EXPECT_EQ(TitleBarDoubleClick::fromKWinSetting(QStringLiteral("Shade")),
              Action::ToggleMaximize);
}
