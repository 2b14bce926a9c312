#pragma once

#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/notifier.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class MethodChannel;

// An additional workspace window the host made.
struct WorkspaceWindowInfo
{
    ViewId viewId = 0;
    QString title;
};

// The library's side of the host channel "corvessen/workspace_windows": which
// view is the main window's and whether the host can make more windows. One
// per process. Without a host answer the workspace runs in single-window mode.
class WorkspaceWindows : public ChangeNotifier
{
    Q_OBJECT
public:
    static WorkspaceWindows &instance();
    ~WorkspaceWindows() override;

    // Asks the host for the window state once; every call shares that work.
    // Installs the answers to the host's window events.
    QCoro::Task<> initialize();

    bool supported() const { return m_supported; }
    ViewId primaryViewId() const { return m_primaryViewId; }
    const QMap<ViewId, WorkspaceWindowInfo> &windows() const { return m_windows; }

Q_SIGNALS:
    // Once, when the first initialize() has its answer.
    void initialized();

private:
    WorkspaceWindows();
    QCoro::Task<> fetchState();

    std::unique_ptr<MethodChannel> m_channel;
    bool m_supported = false;
    ViewId m_primaryViewId = 0;
    QMap<ViewId, WorkspaceWindowInfo> m_windows;
    bool m_initializing = false;
    bool m_initialized = false;
};
