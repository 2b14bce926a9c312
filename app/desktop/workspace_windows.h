#pragma once

#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/notifier.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MethodChannel;
struct MethodCall;
class QTimer;
class QWidget;

// A window request that cannot go ahead for a reason of the library's own:
// the workspace closed meanwhile, a view did not become ready in time, or a
// caller named a window or point that cannot be one.
class WorkspaceWindowException : public AppException
{
public:
    using AppException::AppException;
};

// An additional workspace window the host made.
struct WorkspaceWindowInfo
{
    ViewId viewId = 0;
    QString title;
};

// Where the host found a point: on screen (the host's screen coordinates,
// handed back unchanged when a window is made there), and the workspace
// window under it with the point in that window's content, if any.
struct WorkspacePointerLocation
{
    QPointF screenPosition;
    std::optional<ViewId> viewId;
    std::optional<QPointF> localPosition;
};

// The library's side of the host channel "corvessen/workspace_windows": which
// view is the main window's, whether the host can make more windows, and the
// windows themselves: made, shown and closed on request, waited for until
// their view can draw, and told apart under the pointer. The host's window
// events go to the handlers the workspace sets. One per process in the
// application (instance()); tests make their own over their engine. Without a
// host answer the workspace runs in single-window mode. Its listeners hear of
// every window, content and view made or gone, and of every view resized or
// window moved.
class WorkspaceWindows : public ChangeNotifier
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kViewReadyLimit {10000};
    static constexpr std::chrono::milliseconds kQuitFlushLimit {2000};
    static constexpr QSizeF kDefaultSize {1100, 760};

    // What an additional view shows: made when its view exists.
    using Content = std::function<QWidget *()>;
    using CloseRequestedHandler = std::function<QCoro::Task<>(ViewId)>;
    using FlushHandler = std::function<QCoro::Task<>(bool failOnError)>;
    using ActivatedHandler = std::function<void(ViewId)>;
    using PointerDownHandler = std::function<void(ViewId, QPointF)>;

    static WorkspaceWindows &instance();
    explicit WorkspaceWindows(UiEngine *engine = UiEngine::instance(), QObject *parent = nullptr);
    ~WorkspaceWindows() override;

    // Asks the host for the window state once; every call shares that work.
    // Installs the answers to the host's window events.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    bool supported() const { return m_supported; }
    ViewId primaryViewId() const { return m_primaryViewId; }
    const QMap<ViewId, WorkspaceWindowInfo> &windows() const { return m_windows; }
    UiEngine *engine() const { return m_engine; }

    // A new hidden window. Throws PlatformException "windows_unavailable"
    // without host support and "window_missing" when the host made none.
    QCoro::Task<WorkspaceWindowInfo> create(std::optional<QPointF> position, QString title,
                                            QSizeF size = kDefaultSize);
    QCoro::Task<> show(ViewId viewId);
    // Closes an additional window; the main window's id is ignored.
    QCoro::Task<> close(ViewId viewId);

    // What an additional view shows, in the order registered. Throws
    // WorkspaceWindowException for the main view or a window not made here.
    void setContent(ViewId viewId, Content content);
    void removeContent(ViewId viewId);
    QList<ViewId> contentOrder() const { return m_contentOrder; }
    // Bumped whenever the content of the view is set again.
    int contentSerial(ViewId viewId) const { return m_contentSerials.value(viewId); }
    Content content(ViewId viewId) const { return m_contents.value(viewId); }

    // Completes once the view can draw; fails when the window closes, the
    // service is disposed, or after kViewReadyLimit.
    QCoro::Task<> waitForView(ViewId viewId);
    bool isViewReady(ViewId viewId) const;

    // The host takes the native views of the source window's platform views
    // out of it before their tab moves; the number it took.
    QCoro::Task<qint64> prepareTransfer(ViewId fromViewId, std::optional<QRectF> sourceRect,
                                        ViewId toViewId,
                                        std::optional<QList<qint64>> platformViewIds = {});
    // Where a point of the source window's content lies; none without host
    // support. Throws WorkspaceWindowException for a point that is not finite.
    QCoro::Task<std::optional<WorkspacePointerLocation>> locatePointer(QPointF sourcePosition,
                                                                       ViewId sourceViewId);
    // Each window's content area in the host's screen coordinates (top edge,
    // y upwards), only for areas at least 100 points wide and high.
    QCoro::Task<QMap<ViewId, QRectF>> captureGeometry();

    // The workspace's answers to the host's window events.
    CloseRequestedHandler onCloseRequested;
    FlushHandler onFlush;
    ActivatedHandler onActivated;
    PointerDownHandler onPointerDown;
    // Who set the handlers: only that workspace clears them again.
    QPointer<QObject> handlerOwner;

    // Stops answering the host and refuses further work.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    // Once, when the first initialize() has its answer.
    void initialized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ViewWaiter;

    QCoro::Task<> fetchState();
    QCoro::Task<QVariant> answerHost(MethodCall call);
    QCoro::Task<> handleCloseRequest(ViewId viewId);
    QCoro::Task<> flushForQuit();
    static QCoro::Task<> runQuitFlush(QPointer<WorkspaceWindows> self, FlushHandler flush,
                                      std::shared_ptr<QTimer> limit);
    void watchView(ViewId viewId);
    void watchWindowOf(QWidget *view);
    void viewMetricsChanged();
    void failWaiters(ViewId viewId, const QString &code, const QString &message);
    QCoro::Task<> afterFrame();

    QPointer<UiEngine> m_engine;
    std::unique_ptr<MethodChannel> m_channel;
    bool m_supported = false;
    ViewId m_primaryViewId = 0;
    QMap<ViewId, WorkspaceWindowInfo> m_windows;
    QMap<ViewId, Content> m_contents;
    QMap<ViewId, int> m_contentSerials;
    QList<ViewId> m_contentOrder;
    QSet<ViewId> m_closingViews;
    QSet<ViewId> m_closeRequests;
    QMap<ViewId, QList<std::shared_ptr<ViewWaiter>>> m_waiters;
    bool m_initializing = false;
    bool m_initialized = false;
    bool m_disposed = false;
    // The quit checkpoint in progress: its limit timer, and whether the
    // flush itself finished in time.
    std::shared_ptr<QTimer> m_quitFlush;
    bool m_quitFlushCompleted = false;
    int m_contentCounter = 0;
};
