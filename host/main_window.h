#pragma once

#include "toolkit/engine/ui_engine.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class EngineView;
class QMenu;
class QMenuBar;
class QMessageBox;
class WebTabMenu;
class WindowChrome;
class WorkspaceWindowsHost;

// A window of the workspace: frameless, showing one engine view under the
// title band of its chrome. The main window shows view 0, carries the menu
// bar, remembers its frame between runs and hosts the additional windows;
// the additional windows show further views and carry only their chrome.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The main window: creates the engine's first view, the menus and the
    // host channels, and restores the frame saved under the autosave name.
    explicit MainWindow(UiEngine &engine);
    // An additional workspace window for a new view of `engine`, hidden, with
    // the given content size (at least 640 x 420).
    MainWindow(UiEngine &engine, const QSize &contentSize);
    ~MainWindow() override;

    bool isPrimary() const { return m_workspaceWindows != nullptr; }
    ViewId workspaceViewIdentifier() const { return m_workspaceViewIdentifier; }
    EngineView *engineView() const;
    WindowChrome *windowChrome() const { return m_windowChrome; }

    // Main window only (null elsewhere).
    WorkspaceWindowsHost *workspaceWindows() const { return m_workspaceWindows; }
    WebTabMenu *webTabMenu() const { return m_webTabMenu; }
    // Builds the menus and their shortcuts, once. Start-up does it after the
    // first frame; until then the menus above are null.
    void installMenus(UiEngine &engine);
    // The menu where application-wide items go ("Check for Updates…").
    QMenu *applicationMenu() const { return m_applicationMenu; }
    // The About box, while it is open.
    QMessageBox *aboutBox() const;

    // The object that decides whether this window may close (the windows
    // host); without one the window closes like any other.
    void setWindowDelegate(WorkspaceWindowsHost *delegate);
    WorkspaceWindowsHost *windowDelegate() const;

    // Places the window, its content laid out at once even while hidden.
    void setWorkspaceFrame(const QRect &frame);

    // Lets go of the engine view once the window has closed.
    void releaseEngineView();

    void saveFrame() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

public Q_SLOTS:
    void showAbout();

private:
    void configureWindowStyle();
    void showEngineView(EngineView *view);
    void setUpWindowChrome(UiEngine &engine);
    void restoreFrame();
    void layOutContentNow();

    ViewId m_workspaceViewIdentifier = 0;
    QPointer<EngineView> m_engineView;
    WindowChrome *m_windowChrome = nullptr;
    QPointer<WorkspaceWindowsHost> m_windowDelegate;
    // Main window only.
    WorkspaceWindowsHost *m_workspaceWindows = nullptr;
    WebTabMenu *m_webTabMenu = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_applicationMenu = nullptr;
    QPointer<QMessageBox> m_about;
};
