#include "host/main_window.h"

#include "toolkit/engine/engine_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace {

const QSize kMainContentSize(1200, 800);
const QSize kMainMinimumSize(800, 600);
const auto kFrameAutosaveName = QStringLiteral("CorvessenMainWindow");

} // namespace

MainWindow::MainWindow(UiEngine &engine)
{
    m_engineView = engine.createView(this);
    m_workspaceViewIdentifier = m_engineView->viewId();
    setCentralWidget(m_engineView);
    setMinimumSize(kMainMinimumSize);
    restoreFrame();
    // A quit from the session or a signal closes no window, so save then too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

void MainWindow::restoreFrame()
{
    const QByteArray saved = QSettings().value(kFrameAutosaveName).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved))
        return;
    resize(kMainContentSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), kMainContentSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::saveFrame() const
{
    QSettings().setValue(kFrameAutosaveName, saveGeometry());
}
