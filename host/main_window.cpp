#include "host/main_window.h"

#include "app/branding/brand.h"
#include "app/branding/demo_build.h"

#include "host/web_tab_menu.h"
#include "host/window_chrome.h"
#include "host/workspace_windows_host.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/widgets/window_palette.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

namespace {

const QSize kMainContentSize(1200, 800);
const QSize kMainMinimumSize(800, 600);
const QSize kWorkspaceMinimumSize(640, 420);
const auto kFrameAutosaveName = QStringLiteral("CorvessenMainWindow");

// A pill of the desktop's window colour: legible over any title-bar colour
// the library paints beneath it.
QString floatingMenuBarStyle(const QPalette &palette)
{
    QColor background = palette.color(QPalette::Window);
    background.setAlphaF(0.88);
    return QStringLiteral("QMenuBar { background: %1; border-radius: 8px; padding: 1px 4px; }"
                          "QMenuBar::item { background: transparent; padding: 3px 8px;"
                          " border-radius: 6px; }"
                          "QMenuBar::item:selected { background: %2; }")
        .arg(background.name(QColor::HexArgb), palette.color(QPalette::Midlight).name());
}

} // namespace

MainWindow::MainWindow(UiEngine &engine)
{
    configureWindowStyle();
    showEngineView(engine.createView(this));
    setMinimumSize(kMainMinimumSize);
    restoreFrame();
    setUpWindowChrome(engine);
    m_workspaceWindows = new WorkspaceWindowsHost(*this, engine, true);
    m_windowChrome->layoutTitleBarButtons(false);
    m_windowChrome->scheduleChromeUpdate();
    // A quit from the session or a signal closes no window, so save then too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
}

MainWindow::MainWindow(UiEngine &engine, const QSize &contentSize)
{
    configureWindowStyle();
    showEngineView(engine.createView(this));
    setMinimumSize(kWorkspaceMinimumSize);
    setWorkspaceFrame(QRect(QPoint(), contentSize.expandedTo(kWorkspaceMinimumSize)));
    setUpWindowChrome(engine);
    m_windowChrome->layoutTitleBarButtons(false);
    m_windowChrome->scheduleChromeUpdate();
}

MainWindow::~MainWindow()
{
    // The host closes the additional windows, which must go while this
    // window, their reference, is still whole.
    delete std::exchange(m_workspaceWindows, nullptr);
}

EngineView *MainWindow::engineView() const
{
    return m_engineView;
}

void MainWindow::setWindowDelegate(WorkspaceWindowsHost *delegate)
{
    m_windowDelegate = delegate;
}

WorkspaceWindowsHost *MainWindow::windowDelegate() const
{
    return m_windowDelegate;
}

void MainWindow::configureWindowStyle()
{
    // The library draws the title bar; the chrome moves and resizes the window.
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Corvessen"));
}

void MainWindow::showEngineView(EngineView *view)
{
    m_engineView = view;
    m_workspaceViewIdentifier = view->viewId();
    setCentralWidget(view);
}

void MainWindow::installMenus(UiEngine &engine)
{
    m_webTabMenu = new WebTabMenu(*this, engine);
    QMenu *file = m_webTabMenu->menu();
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_applicationMenu = new QMenu(QStringLiteral("&Help"), this);
    QAction *about
        = m_applicationMenu->addAction(QStringLiteral("About ") + Brand::current().displayName);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);

    // Not the main window's own menu bar, which would push the content down:
    // this one floats at the leading end of the title band.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("WorkspaceMenuBar"));
    m_menuBar->setStyleSheet(floatingMenuBarStyle(palette()));
    m_menuBar->addMenu(file);
    m_menuBar->addMenu(m_applicationMenu);
    // Shortcuts follow the window, not the menu bar, which hides in full screen.
    addActions(file->actions());
    m_windowChrome->setLeadingWidget(m_menuBar);
    m_menuBar->show();
}

QMessageBox *MainWindow::aboutBox() const
{
    return m_about;
}

void MainWindow::showAbout()
{
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    const QString name = Brand::current().displayName;
    QString version = name + QStringLiteral(" " CORVESSEN_VERSION);
    if (isDemoPlatformBuild())
        version += QStringLiteral(" (demo platform build)");
    m_about = new QMessageBox(QMessageBox::Information, QStringLiteral("About ") + name, version,
                              QMessageBox::Ok, this);
    m_about->setInformativeText(
        QStringLiteral("The desktop client for the %1 fleet platform: its pages in tabs and "
                       "windows, with the live map, location history, asset control, "
                       "maintenance, pre-starts and notifications as screens of their own.\n\n"
                       "Built with Qt %2.\n\u00A9 Corvessen developers. All rights reserved.")
            .arg(name, QString::fromLatin1(qVersion())));
    m_about->setIconPixmap(windowIcon().pixmap(64));
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    followWindowPalette(m_about);
    m_about->open();
}

void MainWindow::setUpWindowChrome(UiEngine &engine)
{
    m_windowChrome = new WindowChrome(*this, *m_engineView, m_workspaceViewIdentifier, engine);
}

void MainWindow::setWorkspaceFrame(const QRect &frame)
{
    setGeometry(frame);
    layOutContentNow();
}

void MainWindow::layOutContentNow()
{
    // A hidden window lays out only when shown, but the library may ask for
    // the content size of a window it has not shown yet.
    if (isVisible())
        return;
    layout()->invalidate();
    layout()->activate();
}

void MainWindow::releaseEngineView()
{
    if (m_engineView)
        delete takeCentralWidget();
    m_engineView = nullptr;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Asked to close is the last sure moment: the main window only hides.
    if (isPrimary())
        saveFrame();
    if (m_windowDelegate && !m_windowDelegate->windowShouldClose(*this))
        return event->ignore();
    if (m_windowDelegate)
        m_windowDelegate->windowWillClose(*this);
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_windowDelegate)
        m_windowDelegate->windowDidBecomeKey(*this);
    // The library's theme reaches the host through the application's
    // palette: the floating menu bar follows it.
    if (event->type() == QEvent::PaletteChange && m_menuBar)
        m_menuBar->setStyleSheet(floatingMenuBarStyle(palette()));
}

void MainWindow::restoreFrame()
{
    const QByteArray saved = QSettings().value(kFrameAutosaveName).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved)) {
        layOutContentNow();
        return;
    }
    QRect frame(QPoint(), kMainContentSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    setWorkspaceFrame(frame);
}

void MainWindow::saveFrame() const
{
    QSettings().setValue(kFrameAutosaveName, saveGeometry());
}
