/*
 * Drives the workspace windows channel as the library does and compares the replies with the real
 * windows and views. An additional window is made hidden, shown by a separate call and closed in
 * two steps: the window asks, and a later call from the library does it. The main window has view
 * id 0 and its own rules: closing it hides it or asks for termination. Vertical screen positions
 * on the channel count upwards from the bottom of the primary screen while Qt counts downwards, so
 * several checks convert between them. The last tests detach native views from a window by id or
 * by area.
 */
#include "host/workspace_geometry.h"
#include "tests/host/workspace_fixture.h"
#include "toolkit/engine/platform_view.h"
#include "toolkit/engine/platform_view_registry.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

using WorkspaceWindowsTest = WorkspaceFixture;

const QString kWindowMissing = QStringLiteral("window_missing");

QRect availableScreen()
{
    // Leaves out space reserved by the desktop, such as panels, so its top may be lower than the
    // screen's.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The error a host call fails with, as the library sees it.
std::pair<QString, QString> errorOf(const LibrarySide &side, const QString &method,
                                    const QVariant &arguments)
{
    try {
        side.call(method, arguments);
    } catch (const PlatformException &error) {
        return {error.code(), error.message()};
    }
    // An empty pair stands for success, so comparing it with an expected error fails the test.
    return {};
}

} // namespace

TEST_F(WorkspaceWindowsTest, stateDescribesTheMainWindowInBottomLeftScreenCoordinates)
{
    const QVariantMap state = windows.call(QStringLiteral("getState")).toMap();

    EXPECT_EQ(state.value(QStringLiteral("supported")), true);
    EXPECT_EQ(state.value(QStringLiteral("primaryViewId")).toLongLong(), 0);
    // The main window is reported under its own key and not among the additional ones listed here.
    EXPECT_TRUE(state.value(QStringLiteral("windows")).toList().isEmpty());
    const QVariantMap primary = state.value(QStringLiteral("primaryWindow")).toMap();
    EXPECT_EQ(primary.value(QStringLiteral("viewId")).toLongLong(), 0);
    EXPECT_EQ(primary.value(QStringLiteral("title")), QStringLiteral("Corvessen"));
    EXPECT_EQ(primary.value(QStringLiteral("isVisible")), true);
    EXPECT_EQ(primary.value(QStringLiteral("windowId")).toLongLong(), qint64(mainWindow->winId()));

    // With a screen top of 0 and a height of 1000, content that starts 150 down has screenY 0 +
    // 1000 - 150 = 850. A greater value lies higher.
    const QVariantMap bounds = primary.value(QStringLiteral("contentBounds")).toMap();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint contentTopLeft = mainWindow->engineView()->mapToGlobal(QPoint(0, 0));
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("screenX")).toDouble(),
                     contentTopLeft.x() - screen.left());
    // The top edge, measured upwards from the primary screen's bottom.
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("screenY")).toDouble(),
                     screen.top() + screen.height() - contentTopLeft.y());
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("width")).toDouble(), 1200);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("height")).toDouble(), 800);
}

TEST_F(WorkspaceWindowsTest, createMakesAHiddenWindowForANewViewOfTheEngine)
{
    const QVariantMap state = windows.call(QStringLiteral("create")).toMap();

    const ViewId viewId = state.value(QStringLiteral("viewId")).toLongLong();
    // 0 belongs to the main window, so a new window must get another id.
    EXPECT_NE(viewId, 0);
    MainWindow *window = host().windowForViewId(viewId);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->engineView(), engine.view(viewId));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(state.value(QStringLiteral("isVisible")), false);
    EXPECT_EQ(state.value(QStringLiteral("title")), QStringLiteral("Corvessen"));
    // No arguments were given, so this is the default size. The minimum below it is smaller than
    // the main window's.
    EXPECT_EQ(window->engineView()->size(), QSize(1100, 760));
    EXPECT_EQ(window->minimumSize(), QSize(640, 420));
    EXPECT_EQ(mainWindow->minimumSize(), QSize(800, 600));

    const QVariantList listed = windows.call(QStringLiteral("getState"))
                                    .toMap()
                                    .value(QStringLiteral("windows"))
                                    .toList();
    // This has to be an ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().toMap().value(QStringLiteral("viewId")).toLongLong(), viewId);
}

// Arguments for create and the content size they must lead to, which stays within 640 to 2400 wide
// and 420 to 1600 high.
struct SizeCase
{
    const char *name;
    QVariantMap arguments;
    QSize expected;
};

class CreateSizeTest : public WorkspaceFixture, public testing::WithParamInterface<SizeCase>
{
};

TEST_P(CreateSizeTest, clampsTheContentSize)
{
    MainWindow *window = createWindow(GetParam().arguments);
    // Measured on the view, since the limits apply to the content and not to a frame around it.
    EXPECT_EQ(window->engineView()->size(), GetParam().expected);
}

// A number out of range moves to the nearest limit: 300 becomes 640 and 5000 becomes 1600. NaN has
// the type of a number and ends at the lower limit, 640. Text and a bool do not count as numbers
// and leave the default, even though 900 would be in range.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CreateSizeTest,
    testing::Values(
        SizeCase {"tooNarrowAndTooTall", {{"width", 300}, {"height", 5000}}, QSize(640, 1600)},
        SizeCase {"tooWideAndTooShort", {{"width", 9000.0}, {"height", 10.5}}, QSize(2400, 420)},
        SizeCase {"notANumber",
                  {{"width", std::numeric_limits<double>::quiet_NaN()}, {"height", 500}},
                  QSize(640, 500)},
        SizeCase {"wrongKindsTakeTheDefaults",
                  {{"width", QStringLiteral("900")}, {"height", true}},
                  QSize(1100, 760)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkspaceWindowsTest, titlesAreCutToTwoHundredCharactersAsTheUserSeesThem)
{
    // Each a base and a modifier: two code points, one character.
    QString title;
    // Both code points lie above U+FFFF and take two UTF-16 units each, so a character has 4 units
    // and the title 1000.
    for (int i = 0; i < 250; ++i)
        title += QStringLiteral("\U0001F44D\U0001F3FD");

    MainWindow *window = createWindow({{QStringLiteral("title"), title}});
    // Keeps 1000 * 200 / 250 = 800 units, which are 200 characters. Counting code points would
    // leave 100 characters, and counting units just 50. The multiplication has to come first,
    // because 200 / 250 is 0 in integers.
    EXPECT_EQ(window->windowTitle(), title.left(title.size() * 200 / 250));

    // A title that is not text brings back the default; the number is not turned into "42".
    windows.call(QStringLiteral("setTitle"),
                 QVariantMap {{QStringLiteral("viewId"), window->workspaceViewIdentifier()},
                              {QStringLiteral("title"), 42}});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvessen"));
}

TEST_F(WorkspaceWindowsTest, aNewWindowCascadesFromTheActiveWindow)
{
    MainWindow *window = createWindow();
    // SetUp left the main window active, so the offset starts from it.
    EXPECT_EQ(window->geometry().topLeft(), mainWindow->geometry().topLeft() + QPoint(40, 40));
}

TEST_F(WorkspaceWindowsTest, aGivenPositionPlacesTheTopLeftCornerInScreenCoordinates)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    MainWindow *window = createWindow(
        {{QStringLiteral("width"), 700},
         {QStringLiteral("height"), 500},
         {QStringLiteral("position"),
          QVariantMap {{QStringLiteral("x"), 30}, {QStringLiteral("y"), screen.height() - 20}}}});
    // A y of height - 20, counted from the bottom, is 20 below the top edge in Qt's coordinates.
    EXPECT_EQ(window->geometry().topLeft(), screen.topLeft() + QPoint(30, 20));
}

TEST_F(WorkspaceWindowsTest, aPositionThatIsNotFiniteKeepsTheCascade)
{
    MainWindow *window = createWindow(
        {{QStringLiteral("position"),
          QVariantMap {{QStringLiteral("x"), 10},
                       {QStringLiteral("y"), std::numeric_limits<double>::infinity()}}}});
    // x alone would be usable, but one bad coordinate discards the whole position.
    EXPECT_EQ(window->geometry().topLeft(), mainWindow->geometry().topLeft() + QPoint(40, 40));
}

TEST_F(WorkspaceWindowsTest, aPositionOnNoScreenMovesToTheTopCentreShrunkToFit)
{
    const QRect available = availableScreen();
    MainWindow *window = createWindow(
        {{QStringLiteral("width"), 2400},
         {QStringLiteral("height"), 500},
         {QStringLiteral("position"),
          QVariantMap {{QStringLiteral("x"), -50000}, {QStringLiteral("y"), -50000}}}});

    const QRect frame = window->geometry();
    EXPECT_EQ(frame.top(), available.top());
    // 2400 is the widest content allowed, so the size limits let it through and the screen's width
    // is what cuts it.
    EXPECT_EQ(frame.width(), std::min(available.width(), 2400));
    EXPECT_EQ(frame.height(), 500);
    // Centres are whole pixels, so they can differ by 1 when one width is odd and the other even.
    EXPECT_LE(std::abs(frame.center().x() - available.center().x()), 1);
}

TEST_F(WorkspaceWindowsTest, showBringsAWindowForwardAndReportsItsActivation)
{
    MainWindow *window = createWindow();
    // Drops what was recorded so far, so that the activation awaited below comes from the show
    // call.
    windows.clear();

    // An invalid QVariant is a reply without a value; a failed call would have thrown.
    EXPECT_FALSE(windows.call(QStringLiteral("show"), viewIdMap(window->workspaceViewIdentifier()))
                     .isValid());

    ASSERT_TRUE(awaitCondition([window] { return window->isActiveWindow(); }));
    ASSERT_TRUE(windows.waitFor(QStringLiteral("activated")));
    EXPECT_EQ(windows.argumentsOf(QStringLiteral("activated")).last(),
              QVariant(viewIdMap(window->workspaceViewIdentifier())));
}

TEST_F(WorkspaceWindowsTest, callsNamingNoOpenWindowFailAsMissing)
{
    const std::pair<QString, QString> missing {kWindowMissing,
                                               QStringLiteral("This workspace window has closed.")};
    EXPECT_EQ(errorOf(windows, QStringLiteral("show"), viewIdMap(99)), missing);
    // A missing id must not be read as 0, nor the text "0" as the number, or the call would act on
    // the main window.
    EXPECT_EQ(errorOf(windows, QStringLiteral("close"), QVariantMap()), missing);
    EXPECT_EQ(errorOf(windows, QStringLiteral("setTitle"),
                      QVariantMap {{QStringLiteral("viewId"), QStringLiteral("0")}}),
              missing);
    // An unknown method is told apart from a missing window, even though view 0 exists.
    EXPECT_THROW(windows.call(QStringLiteral("maximize"), viewIdMap(0)), MissingPluginException);
}

TEST_F(WorkspaceWindowsTest, anAdditionalWindowClosesOnlyAfterTheLibraryConfirms)
{
    MainWindow *window = openWindow();
    const ViewId viewId = window->workspaceViewIdentifier();
    // The plain pointer dangles once the window is deleted, while QPointer turns null and can
    // still be checked at the end.
    QPointer<MainWindow> watched(window);

    window->close();
    ASSERT_TRUE(windows.waitFor(QStringLiteral("closeRequested")));
    EXPECT_EQ(windows.argumentsOf(QStringLiteral("closeRequested")).first(),
              QVariant(viewIdMap(viewId)));
    EXPECT_TRUE(window->isVisible());
    // An unanswered request must not block later ones, so a second attempt asks again. The 2 in
    // the wait is the total number of requests.
    window->close();
    ASSERT_TRUE(windows.waitFor(QStringLiteral("closeRequested"), 2));

    windows.call(QStringLiteral("close"), viewIdMap(viewId));
    ASSERT_TRUE(windows.waitFor(QStringLiteral("closed")));
    EXPECT_EQ(windows.argumentsOf(QStringLiteral("closed")).first(), QVariant(viewIdMap(viewId)));
    // Still 2: a close that the library has confirmed does not raise another request.
    EXPECT_EQ(windows.argumentsOf(QStringLiteral("closeRequested")).size(), 2);
    EXPECT_EQ(host().windowForViewId(viewId), nullptr);
    EXPECT_EQ(engine.view(viewId), nullptr);
    // The host and the engine have already let go of the window and its view, but the object may
    // be deleted later, hence the wait.
    EXPECT_TRUE(awaitCondition([&watched] { return watched.isNull(); }));
    EXPECT_THROW(windows.call(QStringLiteral("show"), viewIdMap(viewId)), PlatformException);
}

TEST_F(WorkspaceWindowsTest, theMainWindowIsNeverClosedOnlyHiddenOrQuit)
{
    QSignalSpy termination(&host(), &WorkspaceWindowsHost::applicationTerminationRequested);
    // For the main window the call succeeds and does nothing; it does not fail as a missing window
    // would.
    EXPECT_FALSE(windows.call(QStringLiteral("close"), viewIdMap(0)).isValid());
    EXPECT_TRUE(mainWindow->isVisible());

    // With no other window open, closing turns into a request to quit, and the window stays
    // visible meanwhile.
    mainWindow->close();
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(termination.size(), 1);

    // With another window open, the same close hides the main window instead and the count of quit
    // requests stays at 1.
    openWindow();
    mainWindow->close();
    EXPECT_TRUE(mainWindow->isHidden());
    EXPECT_EQ(termination.size(), 1);

    windows.call(QStringLiteral("show"), viewIdMap(0));
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(awaitCondition([this] { return mainWindow->isActiveWindow(); }));
}

TEST_F(WorkspaceWindowsTest, closingTheLastWindowWhileTheMainWindowIsHiddenShowsItAgain)
{
    MainWindow *first = openWindow();
    MainWindow *second = openWindow();
    mainWindow->close();
    ASSERT_TRUE(mainWindow->isHidden());

    windows.call(QStringLiteral("close"), viewIdMap(first->workspaceViewIdentifier()));
    // The second window is still open, so the main window may stay hidden. After the next close
    // there would be no window left on the screen.
    EXPECT_TRUE(mainWindow->isHidden());
    windows.call(QStringLiteral("close"), viewIdMap(second->workspaceViewIdentifier()));
    EXPECT_TRUE(mainWindow->isVisible());
}

TEST_F(WorkspaceWindowsTest, windowsAreUnavailableWhenTheEngineTakesNoFurtherViews)
{
    // A second host on the same engine, told by its last argument that no further views can be
    // added. From here on it is the one that answers the channel.
    WorkspaceWindowsHost singleView(*mainWindow, engine, false);
    const qsizetype views = engine.views().size();

    EXPECT_EQ(errorOf(windows, QStringLiteral("create"), {}).first,
              QStringLiteral("windows_unavailable"));
    // A refused call must not leave a view behind in the engine.
    EXPECT_EQ(engine.views().size(), views);
    EXPECT_EQ(windows.call(QStringLiteral("getState")).toMap().value(QStringLiteral("supported")),
              false);
}

TEST_F(WorkspaceWindowsTest, pressesInAnyWorkspaceWindowAreReportedInContentCoordinates)
{
    MainWindow *window = openWindow();
    windows.clear();

    // The points are given in the native window and expected unchanged, as the content starts at
    // the window's top left corner. One press uses the right button to show that reports are not
    // limited to the left one.
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, QPoint(30, 70));
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, QPoint(30, 70));
    QTest::mousePress(mainWindow->windowHandle(), Qt::LeftButton, {}, QPoint(300, 400));
    QTest::mouseRelease(mainWindow->windowHandle(), Qt::LeftButton, {}, QPoint(300, 400));

    ASSERT_TRUE(windows.waitFor(QStringLiteral("pointerDown"), 2));
    const QVariantList reports = windows.argumentsOf(QStringLiteral("pointerDown"));
    EXPECT_EQ(reports.at(0),
              QVariant(QVariantMap {{QStringLiteral("viewId"), window->workspaceViewIdentifier()},
                                    {QStringLiteral("x"), 30.0},
                                    {QStringLiteral("y"), 70.0}}));
    // Finding the second press at index 1 also shows that the release before it sent no report.
    EXPECT_EQ(reports.at(1),
              QVariant(QVariantMap {{QStringLiteral("viewId"), qint64(0)},
                                    {QStringLiteral("x"), 300.0},
                                    {QStringLiteral("y"), 400.0}}));
}

TEST_F(WorkspaceWindowsTest, locatePointerFindsTheWorkspaceWindowUnderAPoint)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // This is the smallest size allowed, so it is not clamped, and y puts the top edge 50 below
    // the top of the screen.
    MainWindow *window = openWindow(
        {{QStringLiteral("width"), 640},
         {QStringLiteral("height"), 420},
         {QStringLiteral("position"),
          QVariantMap {{QStringLiteral("x"), 50}, {QStringLiteral("y"), screen.height() - 50}}}});
    // The offscreen screen is small: with the main window hidden, only the
    // new window can be under the point.
    mainWindow->hide();

    const QVariantMap answer
        = windows
              .call(QStringLiteral("locatePointer"),
                    QVariantMap {
                        {QStringLiteral("sourceViewId"), window->workspaceViewIdentifier()},
                        {QStringLiteral("sourcePosition"),
                         QVariantMap {{QStringLiteral("x"), 25.5}, {QStringLiteral("y"), 40}}}})
              .toMap();

    // The half in 25.5 shows that fractions survive the way to the screen and back into the
    // window.
    const QPointF global = window->engineView()->mapToGlobal(QPointF(25.5, 40));
    const QPointF onScreen = WorkspaceGeometry::toChannelScreen(global);
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("screenX")).toDouble(), onScreen.x());
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("screenY")).toDouble(), onScreen.y());
    EXPECT_EQ(answer.value(QStringLiteral("viewId")).toLongLong(),
              window->workspaceViewIdentifier());
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("x")).toDouble(), 25.5);
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("y")).toDouble(), 40);
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("width")).toDouble(), 640);
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("height")).toDouble(), 420);

    const QVariantMap outside
        = windows
              .call(QStringLiteral("locatePointer"),
                    QVariantMap {
                        {QStringLiteral("sourceViewId"), window->workspaceViewIdentifier()},
                        {QStringLiteral("sourcePosition"),
                         QVariantMap {{QStringLiteral("x"), -3000}, {QStringLiteral("y"), 40}}}})
              .toMap();
    // x = -3000 lies far left of the window, so the reply has no view id, local position or size.
    // A QVariantMap returns its keys sorted, which makes the order comparable.
    EXPECT_EQ(outside.keys(), (QStringList {QStringLiteral("screenX"), QStringLiteral("screenY")}));

    // Without arguments the cursor's own position is used. The test does not know whether a window
    // is under it, so it compares the screen coordinates alone.
    const QVariantMap cursor = windows.call(QStringLiteral("locatePointer")).toMap();
    const QPointF cursorScreen = WorkspaceGeometry::toChannelScreen(QCursor::pos());
    EXPECT_DOUBLE_EQ(cursor.value(QStringLiteral("screenX")).toDouble(), cursorScreen.x());
    EXPECT_DOUBLE_EQ(cursor.value(QStringLiteral("screenY")).toDouble(), cursorScreen.y());
}

namespace {

// Two native views in the source window, left and right half of its content.
class PlatformViewTransferTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        // The type has to be registered before the platform views that name it are made below.
        engine.platformViews().registerViewFactory(
            QStringLiteral("test/native"),
            [](qint64, const QVariant &, QWidget *parent) { return new QWidget(parent); });
        source = openWindow({{QStringLiteral("width"), 800}, {QStringLiteral("height"), 500}});
        auto *content = new QWidget;
        auto *layout = new QHBoxLayout(content);
        // Without margins and spacing the width of 800 splits evenly, left from 0 to 400 and right
        // from 400 to 800. The areas in the tests rely on this.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        left = new PlatformView(QStringLiteral("test/native"), {}, content);
        right = new PlatformView(QStringLiteral("test/native"), {}, content);
        layout->addWidget(left);
        layout->addWidget(right);
        source->engineView()->setContent(content);
        // The hosted widgets become visible with a delay. Without the wait a test could start
        // before there is anything to detach.
        ASSERT_TRUE(awaitCondition([this] { return right->hostedWidget()->isVisible(); }));
    }

    qint64 transfer(const QVariantMap &arguments)
    {
        QVariantMap full = arguments;
        // insert() replaces an existing entry, so the source is fixed. The target, by contrast, is
        // the main window only if the test names none.
        full.insert(QStringLiteral("fromViewId"), source->workspaceViewIdentifier());
        if (!full.contains(QStringLiteral("toViewId")))
            full.insert(QStringLiteral("toViewId"), qint64(0));
        return windows.call(QStringLiteral("prepareTransfer"), full).toLongLong();
    }

    static QVariantMap rect(double left, double top, double width, double height)
    {
        return {{QStringLiteral("left"), left},
                {QStringLiteral("top"), top},
                {QStringLiteral("width"), width},
                {QStringLiteral("height"), height}};
    }

    MainWindow *source = nullptr;
    PlatformView *left = nullptr;
    PlatformView *right = nullptr;
};

} // namespace

TEST_F(PlatformViewTransferTest, nothingIsDetachedWithoutATargetOrAnArea)
{
    // Four calls that must detach nothing: the source as its own target, a target that does not
    // exist, neither ids nor an area, and an area of no width.
    EXPECT_EQ(transfer({{QStringLiteral("toViewId"), source->workspaceViewIdentifier()},
                        {QStringLiteral("sourceRect"), rect(0, 0, 800, 500)}}),
              0);
    EXPECT_EQ(transfer({{QStringLiteral("toViewId"), 12345}}), 0);
    EXPECT_EQ(transfer({}), 0);
    EXPECT_EQ(transfer({{QStringLiteral("sourceRect"), rect(0, 0, 0, 500)}}), 0);
    // A hosted widget whose parent is still its platform view has not been detached.
    EXPECT_EQ(left->hostedWidget()->parentWidget(), left);
    EXPECT_EQ(right->hostedWidget()->parentWidget(), right);
}

TEST_F(PlatformViewTransferTest, anAreaDetachesThePlatformViewsItOverlaps)
{
    // An empty list of ids does not mean "no views"; the area decides instead. It ends at x = 100,
    // well inside the left half, so the right view is untouched.
    EXPECT_EQ(transfer({{QStringLiteral("platformViewIds"), QVariantList()},
                        {QStringLiteral("sourceRect"), rect(0, 0, 100, 500)}}),
              1);
    EXPECT_EQ(left->hostedWidget()->parentWidget(), nullptr);
    // In Qt a widget without a parent is a window of its own, so a detached one left visible would
    // appear on the desktop.
    EXPECT_FALSE(left->hostedWidget()->isVisible());
    EXPECT_EQ(right->hostedWidget()->parentWidget(), right);

    // The area covers both halves, but the left widget is detached already and does not count
    // again, so the reply is 1 and not 2.
    EXPECT_EQ(transfer({{QStringLiteral("sourceRect"), rect(0, 0, 800, 500)}}), 1);
    EXPECT_EQ(right->hostedWidget()->parentWidget(), nullptr);
}

TEST_F(PlatformViewTransferTest, idsDetachOnlyViewsOfTheSourceWindow)
{
    auto *elsewhere = new PlatformView(QStringLiteral("test/native"), {});
    mainWindow->engineView()->setContent(elsewhere);

    // Of the three ids one belongs to the main window and 777 matches no view of the source, which
    // leaves one. Ids that do not fit are passed over and do not fail the call.
    EXPECT_EQ(transfer({{QStringLiteral("platformViewIds"),
                         QVariantList {elsewhere->viewId(), right->viewId(), 777}}}),
              1);
    EXPECT_EQ(elsewhere->hostedWidget()->parentWidget(), elsewhere);
    EXPECT_EQ(right->hostedWidget()->parentWidget(), nullptr);
    EXPECT_EQ(left->hostedWidget()->parentWidget(), left);
}
