#include "host/main_window.h"
#include "toolkit/engine/engine_view.h"

#include <gtest/gtest.h>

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
