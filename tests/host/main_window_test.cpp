#include "host/first_frame.h"
#include "host/main_window.h"
#include "tests/support/async.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/widgets/window_palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().remove(QStringLiteral("CorvessenMainWindow")); }
    void TearDown() override { QSettings().remove(QStringLiteral("CorvessenMainWindow")); }

    UiEngine engine;
};

} // namespace

TEST_F(MainWindowTest, showsTheEnginesFirstViewCentredAtItsDefaultSize)
{
    MainWindow window(engine);

    EXPECT_EQ(window.workspaceViewIdentifier(), 0);
    EXPECT_EQ(window.engineView(), engine.view(0));
    EXPECT_EQ(window.centralWidget(), window.engineView());
    EXPECT_EQ(window.size(), QSize(1200, 800));
    EXPECT_EQ(window.minimumSize(), QSize(800, 600));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - available.center()).manhattanLength(), 2);
}

TEST_F(MainWindowTest, remembersItsFrameForTheNextRun)
{
    const QRect moved(QPoint(40, 50), QSize(1000, 700));
    {
        MainWindow first(engine);
        first.setGeometry(moved);
        first.show();
        first.close();
    }
    UiEngine nextRun;
    MainWindow second(nextRun);
    EXPECT_EQ(second.geometry(), moved);
}

TEST_F(MainWindowTest, theAboutBoxTakesTheAppsWindowPalette)
{
    MainWindow window(engine);
    window.show();
    QPalette themed;
    themed.setColor(QPalette::Window, QColor(0x23, 0x23, 0x23));
    windowPalette().setValue(themed);

    window.showAbout();
    ASSERT_TRUE(window.aboutBox());
    EXPECT_EQ(window.aboutBox()->palette().color(QPalette::Window), QColor(0x23, 0x23, 0x23));
    EXPECT_TRUE(window.aboutBox()->text().startsWith(u"Corvessen "));
    // More than a version: what the program is, and whose.
    const QString about = window.aboutBox()->informativeText();
    EXPECT_TRUE(about.contains(u"desktop client for the Corvessen fleet platform"))
        << about.toStdString();
    EXPECT_TRUE(about.contains(u"Corvessen developers")) << about.toStdString();
    themed.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf8));
    windowPalette().setValue(themed);
    EXPECT_EQ(window.aboutBox()->palette().color(QPalette::Window), QColor(0xf4, 0xf6, 0xf8));
    windowPalette().setValue(std::nullopt);
}

// The library's theme reaches the host through the application's palette:
// the floating menu bar is drawn in it.
TEST_F(MainWindowTest, theFloatingMenuBarFollowsTheApplicationPalette)
{
    MainWindow window(engine);
    window.installMenus(engine);
    window.show();
    auto *bar = window.findChild<QMenuBar *>(QStringLiteral("WorkspaceMenuBar"));
    ASSERT_TRUE(bar);
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    dark.setColor(QPalette::Window, QColor(0x23, 0x23, 0x23));
    QApplication::setPalette(dark);
    EXPECT_TRUE(awaitCondition([&] { return bar->styleSheet().contains(u"#e0232323"); }))
        << bar->styleSheet().toStdString();
    // Restyled, a menu bar stretches to its parent's width: this one keeps
    // to its corner of the title band.
    EXPECT_EQ(bar->size(), bar->sizeHint());
    EXPECT_LT(bar->geometry().right(), window.width() / 4);
    QApplication::setPalette(desktop);
}

namespace {

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

TEST_F(MainWindowTest, startUpWorkWaitsForTheFirstFrame)
{
    PaintCounter shown;
    shown.resize(200, 100);
    shown.show();
    std::optional<int> paintsWhenRun;
    afterFirstFrame(shown, [&] { paintsWhenRun = shown.paints; });
    EXPECT_FALSE(paintsWhenRun);
    ASSERT_TRUE(awaitCondition([&] { return paintsWhenRun.has_value(); }));
    EXPECT_GE(*paintsWhenRun, 1);

    // A window that never shows holds nothing up for longer than the limit.
    PaintCounter hidden;
    bool ran = false;
    afterFirstFrame(
        hidden, [&] { ran = true; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(awaitCondition([&] { return ran; }, std::chrono::seconds(2)));
    EXPECT_EQ(hidden.paints, 0);
}
