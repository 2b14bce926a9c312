#pragma once

#include "toolkit/engine/method_channel.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <memory>

class MainWindow;

// The host side of the additional workspace windows. The library creates,
// shows, retitles and closes them over "corvessen/workspace_windows"; each
// is a MainWindow showing a further view of the one engine. The host is
// also every workspace window's delegate: an additional window closes only
// once the library has taken its tabs back, and the main window is never
// closed, only hidden while other windows are open.
//
// Library to host: getState, create, show, close, setTitle, prepareTransfer,
// locatePointer. Host to library (answers not awaited): closeRequested,
// closed, activated, pointerDown; "willTerminate" is the application's.
class WorkspaceWindowsHost : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kChannelName = "corvessen/workspace_windows";

    // `supported`: whether the engine takes additional views.
    WorkspaceWindowsHost(MainWindow &primary, UiEngine &engine, bool supported);
    ~WorkspaceWindowsHost() override;

    MainWindow *primary() const { return m_primary; }
    // The main window for its id, else an open additional window, else null.
    MainWindow *windowForViewId(ViewId viewId) const;
    // The open additional windows by view id.
    QList<MainWindow *> windows() const;
    QVariantMap windowState(const MainWindow &window) const;

    // Window delegate: whether `window` may close now; what follows its close;
    // its becoming the active window.
    bool windowShouldClose(MainWindow &window);
    void windowWillClose(MainWindow &window);
    void windowDidBecomeKey(MainWindow &window);

Q_SIGNALS:
    // The main window was asked to close with no other window open: the
    // application should quit (through its quit handshake).
    void applicationTerminationRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<QVariant> handleWorkspaceWindowsCall(QPointer<WorkspaceWindowsHost> self,
                                                            MethodCall call);
    QVariant dispatch(const MethodCall &call);
    QVariantMap getState() const;
    QVariantMap create(const QVariantMap &arguments);
    MainWindow &requireWindow(const QVariantMap &arguments) const;
    void show(MainWindow &window) const;
    void close(MainWindow &window);
    qint64 prepareTransfer(const QVariantMap &arguments) const;
    QVariantMap locatePointer(const QVariantMap &arguments) const;
    MainWindow *workspaceWindowOf(const QObject *windowHandle) const;
    void reportPointerDown(MainWindow &window, const QPointF &windowPosition) const;
    void send(const QString &method, ViewId viewId) const;

    QPointer<MainWindow> m_primary;
    QPointer<UiEngine> m_engine;
    std::unique_ptr<MethodChannel> m_channel;
    bool m_supported = false;
    // Owned: an additional window lives until it has closed.
    QMap<ViewId, MainWindow *> m_windows;
    QSet<ViewId> m_closing;
};
