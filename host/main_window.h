#pragma once

#include "toolkit/engine/ui_engine.h"

#include <QMainWindow>

class EngineView;

// A window of the workspace. The main window shows the engine's view 0 and
// remembers its frame between runs; additional windows come later from the
// windows host.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The main window: creates the engine's first view and restores the
    // frame saved under the autosave name.
    explicit MainWindow(UiEngine &engine);
    ~MainWindow() override;

    ViewId workspaceViewIdentifier() const { return m_workspaceViewIdentifier; }
    EngineView *engineView() const { return m_engineView; }

    void saveFrame() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreFrame();

    ViewId m_workspaceViewIdentifier = 0;
    EngineView *m_engineView = nullptr;
};
