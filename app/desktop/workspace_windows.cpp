/*
 * Talks to the host over a method channel and mirrors its windows in maps keyed by view id.
 * initialize() must run first: it makes the channel, installs the event handler and fetches the
 * host's state, and create() and waitForView() await it themselves. Most requests are coroutines,
 * so the service may be disposed or destroyed while one is suspended; they check for that after
 * resuming. Waits for a view and for the quit flush both rest on a one-shot timer that is
 * restarted at zero to end the wait early.
 */
#include "app/desktop/workspace_windows.h"

#include "app/desktop/desktop_log.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/message_codec.h"
#include "toolkit/engine/method_channel.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

const QString kChannel = QStringLiteral("corvessen/workspace_windows");
const QString kDefaultTitle = QStringLiteral("Corvessen");
const QString kViewId = QStringLiteral("viewId");
const QString kWindowClosed = QStringLiteral("window_closed");
const QString kWindowClosedMessage = QStringLiteral("The destination window has closed.");
const QString kWorkspaceClosed = QStringLiteral("workspace_closed");
const QString kWorkspaceClosedMessage = QStringLiteral("The workspace has closed.");
// Applies to width and height separately: an area of 1100 by 100 is kept, one of 1100 by 99 is
// left out.
constexpr double kMinimumCapturedExtent = 100;

// Empty for a value that is not a number, for NaN and for infinity, so callers need only one test
// before using a coordinate.
std::optional<double> finiteNumber(const QVariant &value)
{
    if (!MessageCodec::isNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// A missing or unreadable id becomes 0, and a missing or empty title becomes the default one.
WorkspaceWindowInfo windowInfo(const QVariantMap &state)
{
    WorkspaceWindowInfo info;
    info.viewId = state.value(kViewId).toLongLong();
    info.title = state.value(QStringLiteral("title")).toString();
    if (info.title.isEmpty())
        info.title = kDefaultTitle;
    return info;
}

QVariantMap pointMap(const QPointF &point)
{
    return {{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
}

} // namespace

// One pending waitForView(): its timer fires once, either after the limit or
// at once when the wait is settled (result set first).
struct WorkspaceWindows::ViewWaiter
{
    QTimer timer;
    bool ready = false;
    std::optional<std::pair<QString, QString>> failure;

    // Restarting replaces the remaining limit. The waiting coroutine resumes from the event loop,
    // not inside the caller, which may still be going through a list of waiters.
    void settle() { timer.start(0); }
};

WorkspaceWindows &WorkspaceWindows::instance()
{
    // Never deleted, so no destructor runs during static destruction, when the Qt objects it
    // relies on may already be gone.
    static WorkspaceWindows *windows = new WorkspaceWindows;
    return *windows;
}

WorkspaceWindows::WorkspaceWindows(UiEngine *engine, QObject *parent)
    : ChangeNotifier(parent)
    , m_engine(engine)
{ }

// Defined here because destroying the members needs the full types of MethodChannel and
// ViewWaiter, which the header only declares.
WorkspaceWindows::~WorkspaceWindows() = default;

QCoro::Task<> WorkspaceWindows::initialize()
{
    if (m_initialized || m_disposed)
        co_return;
    // A call made while the first is still waiting for the host joins it through the signal and
    // does not send a second request.
    if (m_initializing) {
        co_await qCoro(this, &WorkspaceWindows::initialized);
        co_return;
    }
    m_initializing = true;
    // Made even when the host turns out not to answer. A null channel therefore means that
    // initialize() has not got this far, which is what the other requests test for.
    m_channel = std::make_unique<MethodChannel>(kChannel, MethodChannel::Side::Library, m_engine);
    // Installed before the state is requested, so window events that arrive during that wait
    // already have a handler.
    m_channel->setMethodCallHandler(
        [this](MethodCall call) { return answerHost(std::move(call)); });
    if (m_engine) {
        // Views made later are watched through the signal, those that already exist through the
        // loop below.
        connect(m_engine, &UiEngine::viewCreated, this, [this](ViewId id) {
            watchView(id);
            viewMetricsChanged();
        });
        connect(m_engine, &UiEngine::viewDestroyed, this, [this] { viewMetricsChanged(); });
        for (EngineView *view : m_engine->views())
            watchView(view->viewId());
    }
    co_await fetchState();
    m_initializing = false;
    // Both flags are set before the signal, so whoever it reaches sees a finished initialization.
    // This point is also reached when the host gave no usable answer; support then stays false.
    m_initialized = true;
    Q_EMIT initialized();
    notifyListeners();
}

QCoro::Task<> WorkspaceWindows::fetchState()
{
    QVariant state;
    try {
        state = co_await m_channel->invokeMethod(QStringLiteral("getState"));
    } catch (const MissingPluginException &) {
        // No host side is an ordinary case and is not logged; the defaults stay in place.
        co_return;
    } catch (const PlatformException &error) {
        debugPrint(lcDesktop(),
                   QStringLiteral("[CV-WORKSPACE] windows unavailable: ") + error.code());
        co_return;
    }
    const QVariantMap map = state.toMap();
    if (m_disposed || map.isEmpty())
        co_return;
    // The type is checked first because QVariant would also convert a number or a string to a
    // bool.
    m_supported = map.value(QStringLiteral("supported")).typeId() == QMetaType::Bool
        && map.value(QStringLiteral("supported")).toBool();
    m_primaryViewId = map.value(QStringLiteral("primaryViewId")).toLongLong();
    for (const QVariant &entry : map.value(QStringLiteral("windows")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const WorkspaceWindowInfo info = windowInfo(entry.toMap());
        m_windows.insert(info.viewId, info);
    }
}

QCoro::Task<WorkspaceWindowInfo> WorkspaceWindows::create(std::optional<QPointF> position,
                                                          QString title, QSizeF size)
{
    // Each co_await below can outlast this object, so self is tested before any member is read.
    QPointer<WorkspaceWindows> self(this);
    co_await initialize();
    if (!self || !m_supported || m_disposed) {
        throw PlatformException(
            QStringLiteral("windows_unavailable"),
            QStringLiteral("Additional windows are unavailable on this device."));
    }
    QVariantMap arguments {
        {QStringLiteral("title"), title},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
    };
    if (position)
        arguments.insert(QStringLiteral("position"), pointMap(*position));
    const QVariant result = co_await m_channel->invokeMethod(QStringLiteral("create"), arguments);
    if (!self)
        throw WorkspaceWindowException(kWorkspaceClosedMessage);
    if (result.isNull()) {
        throw PlatformException(QStringLiteral("window_missing"),
                                QStringLiteral("Could not create the workspace window."));
    }
    const WorkspaceWindowInfo info = windowInfo(result.toMap());
    // The service was disposed while the host was making the window. The window was never entered
    // in m_windows, so it is closed directly on the channel; otherwise nothing here would be left
    // to close it.
    if (m_disposed) {
        const QVariantMap closeArguments {{kViewId, info.viewId}};
        co_await m_channel->invokeMethod(QStringLiteral("close"), closeArguments);
        throw WorkspaceWindowException(kWorkspaceClosedMessage);
    }
    m_windows.insert(info.viewId, info);
    notifyListeners();
    co_return info;
}

QCoro::Task<> WorkspaceWindows::show(ViewId viewId)
{
    if (!m_channel)
        co_return;
    const QVariantMap arguments {{kViewId, viewId}};
    co_await m_channel->invokeMethod(QStringLiteral("show"), arguments);
}

QCoro::Task<> WorkspaceWindows::close(ViewId viewId)
{
    // A second close of the same view returns at once, without waiting for the first to finish.
    if (viewId == m_primaryViewId || m_closingViews.contains(viewId) || !m_channel)
        co_return;
    QPointer<WorkspaceWindows> self(this);
    m_closingViews.insert(viewId);
    try {
        // Waiters fail and the content is withdrawn before the host is asked to close, with one
        // turn of the event loop in between for listeners to react. The entry in m_windows goes
        // only after the host has answered, so a failed close leaves the window listed but without
        // content.
        failWaiters(viewId, kWindowClosed, kWindowClosedMessage);
        removeContent(viewId);
        co_await afterFrame();
        if (!self)
            co_return;
        const QVariantMap arguments {{kViewId, viewId}};
        co_await m_channel->invokeMethod(QStringLiteral("close"), arguments);
        if (!self)
            co_return;
        m_windows.remove(viewId);
        if (!m_disposed)
            notifyListeners();
    } catch (...) {
        // Unmarked on failure, so that a later close() can try again.
        if (self)
            m_closingViews.remove(viewId);
        throw;
    }
    m_closingViews.remove(viewId);
}

QCoro::Task<> WorkspaceWindows::afterFrame()
{
    // A sleep of zero still goes through the event loop, so the caller continues only after
    // control has returned there.
    co_await QCoro::sleepFor(0ms);
}

void WorkspaceWindows::setContent(ViewId viewId, Content content)
{
    if (m_disposed)
        return;
    // A window has to be in m_windows first, so content can be set only once create() has finished
    // or the host's state listed the window.
    if (viewId == m_primaryViewId || !m_windows.contains(viewId))
        throw WorkspaceWindowException(QStringLiteral("Unknown detached window"));
    m_contents.insert(viewId, std::move(content));
    // One counter serves all views and is never reset. If view 5 is set, then view 7, then view 5
    // again, the serials are 1, 2 and 3, so a renewed registration never repeats an older number.
    // Views without content read as 0.
    m_contentSerials.insert(viewId, ++m_contentCounter);
    // Setting content again moves the view to the end: the order 5, 7 becomes 7, 5.
    m_contentOrder.removeAll(viewId);
    m_contentOrder.append(viewId);
    notifyListeners();
}

void WorkspaceWindows::removeContent(ViewId viewId)
{
    m_contentOrder.removeAll(viewId);
    m_contentSerials.remove(viewId);
    // Listeners hear of it only if content was really there, so a repeated removal is silent.
    if (m_contents.remove(viewId) > 0 && !m_disposed)
        notifyListeners();
}

bool WorkspaceWindows::isViewReady(ViewId viewId) const
{
    const EngineView *view = m_engine ? m_engine->view(viewId) : nullptr;
    if (!view)
        return false;
    // A view can exist before it has been laid out; an empty size or an unusable pixel ratio
    // counts as not ready.
    const QSize size = view->size();
    const double ratio = view->devicePixelRatioF();
    return size.width() > 0 && size.height() > 0 && std::isfinite(ratio) && ratio > 0;
}

QCoro::Task<> WorkspaceWindows::waitForView(ViewId viewId)
{
    QPointer<WorkspaceWindows> self(this);
    co_await initialize();
    if (!self || m_disposed)
        throw PlatformException(kWorkspaceClosed, kWorkspaceClosedMessage);
    // An unknown id is reported as a closed window, since a window that has closed is no longer in
    // the map either.
    if (m_closingViews.contains(viewId)
        || (viewId != m_primaryViewId && !m_windows.contains(viewId)))
        throw PlatformException(kWindowClosed, kWindowClosedMessage);
    if (isViewReady(viewId))
        co_return;
    // Shared between this coroutine and m_waiters, so the timer stays alive when the waiter is
    // taken out of the map before this coroutine resumes.
    auto waiter = std::make_shared<ViewWaiter>();
    waiter->timer.setSingleShot(true);
    waiter->timer.start(kViewReadyLimit);
    m_waiters[viewId].append(waiter);
    co_await qCoro(&waiter->timer).waitForTimeout();
    // After a time-out the waiter is still listed and has to be removed here. When it was settled,
    // its list has already been taken out of the map and nothing is found.
    if (self) {
        auto found = m_waiters.find(viewId);
        if (found != m_waiters.end()) {
            found->removeAll(waiter);
            if (found->isEmpty())
                m_waiters.erase(found);
        }
    }
    // With neither a failure nor ready set, the limit ran out.
    if (waiter->failure)
        throw PlatformException(waiter->failure->first, waiter->failure->second);
    if (!waiter->ready)
        throw WorkspaceWindowException(
            QStringLiteral("The destination window did not become ready."));
}

void WorkspaceWindows::failWaiters(ViewId viewId, const QString &code, const QString &message)
{
    // Taken out of the map before settling, so no waiter can be settled a second time by a later
    // event.
    const QList<std::shared_ptr<ViewWaiter>> waiters = m_waiters.take(viewId);
    for (const auto &waiter : waiters) {
        waiter->failure = std::make_pair(code, message);
        waiter->settle();
    }
}

void WorkspaceWindows::watchView(ViewId viewId)
{
    EngineView *view = m_engine ? m_engine->view(viewId) : nullptr;
    if (!view)
        return;
    view->installEventFilter(this);
    watchWindowOf(view);
}

// A move of the window never reaches the view inside it: the window itself
// is watched, and again whenever the view changes windows.
void WorkspaceWindows::watchWindowOf(QWidget *view)
{
    // A view without a parent window is its own window and already has the filter.
    if (QWidget *window = view->window(); window != view)
        window->installEventFilter(this);
}

bool WorkspaceWindows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        viewMetricsChanged();
        break;
    case QEvent::Move:
        // A move of the view inside its window is ignored; only a move of the window itself
        // counts.
        if (const auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow())
            viewMetricsChanged();
        break;
    case QEvent::ParentChange:
        // The view now sits in another window, which needs the filter for its moves to be noticed.
        if (auto *view = qobject_cast<EngineView *>(watched))
            watchWindowOf(view);
        break;
    default:
        break;
    }
    // Events are only observed here; whether one is filtered out is left to the base class.
    return ChangeNotifier::eventFilter(watched, event);
}

void WorkspaceWindows::viewMetricsChanged()
{
    if (m_disposed)
        return;
    // A copy of the keys, because take() below changes the map during the loop.
    const QList<ViewId> waiting = m_waiters.keys();
    for (ViewId viewId : waiting) {
        if (!isViewReady(viewId))
            continue;
        const QList<std::shared_ptr<ViewWaiter>> waiters = m_waiters.take(viewId);
        for (const auto &waiter : waiters) {
            waiter->ready = true;
            waiter->settle();
        }
    }
    // Sent even when nobody was waiting, since listeners also follow sizes and positions.
    notifyListeners();
}

QCoro::Task<qint64> WorkspaceWindows::prepareTransfer(ViewId fromViewId,
                                                      std::optional<QRectF> sourceRect,
                                                      ViewId toViewId,
                                                      std::optional<QList<qint64>> platformViewIds)
{
    // Moving within one view needs no preparation, so the host is not asked and the answer is 0.
    if (!m_supported || m_disposed || fromViewId == toViewId || !m_channel)
        co_return 0;
    QVariantMap arguments {{QStringLiteral("fromViewId"), fromViewId},
                           {QStringLiteral("toViewId"), toViewId}};
    if (sourceRect) {
        arguments.insert(QStringLiteral("sourceRect"),
                         QVariantMap {{QStringLiteral("left"), sourceRect->left()},
                                      {QStringLiteral("top"), sourceRect->top()},
                                      {QStringLiteral("width"), sourceRect->width()},
                                      {QStringLiteral("height"), sourceRect->height()}});
    }
    // No list leaves the key out, while an empty list is sent as such, so the host receives two
    // different requests.
    if (platformViewIds) {
        QVariantList ids;
        for (qint64 id : *platformViewIds)
            ids.append(id);
        arguments.insert(QStringLiteral("platformViewIds"), ids);
    }
    const QVariant result
        = co_await m_channel->invokeMethod(QStringLiteral("prepareTransfer"), arguments);
    co_return result.isNull() ? 0 : result.toLongLong();
}

QCoro::Task<std::optional<WorkspacePointerLocation>>
WorkspaceWindows::locatePointer(QPointF sourcePosition, ViewId sourceViewId)
{
    // Tested before support is, so a bad point throws in single-window mode too.
    if (!std::isfinite(sourcePosition.x()) || !std::isfinite(sourcePosition.y()))
        throw WorkspaceWindowException(QStringLiteral("sourcePosition is not a finite point."));
    if (!m_supported || m_disposed || !m_channel)
        co_return std::nullopt;
    const QVariantMap arguments {{QStringLiteral("sourceViewId"), sourceViewId},
                                 {QStringLiteral("sourcePosition"), pointMap(sourcePosition)}};
    const QVariantMap answer
        = (co_await m_channel->invokeMethod(QStringLiteral("locatePointer"), arguments)).toMap();
    const auto screenX = finiteNumber(answer.value(QStringLiteral("screenX")));
    const auto screenY = finiteNumber(answer.value(QStringLiteral("screenY")));
    // The screen point is required; the view and the local point are filled in independently. An
    // answer with x but no y leaves the local point empty.
    if (!screenX || !screenY)
        co_return std::nullopt;
    WorkspacePointerLocation location;
    location.screenPosition = QPointF(*screenX, *screenY);
    if (MessageCodec::isNumber(answer.value(kViewId)))
        location.viewId = answer.value(kViewId).toLongLong();
    const auto x = finiteNumber(answer.value(QStringLiteral("x")));
    const auto y = finiteNumber(answer.value(QStringLiteral("y")));
    if (x && y)
        location.localPosition = QPointF(*x, *y);
    co_return location;
}

QCoro::Task<QMap<ViewId, QRectF>> WorkspaceWindows::captureGeometry()
{
    QMap<ViewId, QRectF> geometry;
    if (!m_channel)
        co_return geometry;
    // Asks the host afresh and leaves m_windows as it is. Support is not required, so the main
    // window can be captured in single-window mode.
    const QVariantMap state
        = (co_await m_channel->invokeMethod(QStringLiteral("getState"))).toMap();
    QVariantList entries;
    // The main window comes as a separate entry and passes the same tests as the others.
    if (state.contains(QStringLiteral("primaryWindow")))
        entries.append(state.value(QStringLiteral("primaryWindow")));
    entries += state.value(QStringLiteral("windows")).toList();
    for (const QVariant &entry : std::as_const(entries)) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap window = entry.toMap();
        const QVariant bounds = window.value(QStringLiteral("contentBounds"));
        if (!MessageCodec::isNumber(window.value(kViewId))
            || bounds.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap box = bounds.toMap();
        const auto left = finiteNumber(box.value(QStringLiteral("screenX")));
        const auto top = finiteNumber(box.value(QStringLiteral("screenY")));
        const auto width = finiteNumber(box.value(QStringLiteral("width")));
        const auto height = finiteNumber(box.value(QStringLiteral("height")));
        // One unusable number drops the whole window, so the result holds no partly filled
        // rectangles.
        if (!left || !top || !width || !height)
            continue;
        if (*width < kMinimumCapturedExtent || *height < kMinimumCapturedExtent)
            continue;
        geometry.insert(window.value(kViewId).toLongLong(), QRectF(*left, *top, *width, *height));
    }
    co_return geometry;
}

QCoro::Task<QVariant> WorkspaceWindows::answerHost(MethodCall call)
{
    if (m_disposed)
        co_return QVariant();
    // Handled before the arguments are examined, as it names no view. The host's answer waits
    // until the flush is done or its limit has passed.
    if (call.method == u"willTerminate") {
        co_await flushForQuit();
        co_return QVariant();
    }
    static const QStringList known = {QStringLiteral("closeRequested"), QStringLiteral("closed"),
                                      QStringLiteral("activated"), QStringLiteral("pointerDown")};
    if (!known.contains(call.method))
        throw MissingPluginException(kChannel, call.method);
    const QVariantMap arguments = call.arguments.toMap();
    // A known event without a usable view id is answered with an empty value and otherwise
    // ignored.
    if (call.arguments.typeId() != QMetaType::QVariantMap
        || !MessageCodec::isNumber(arguments.value(kViewId)))
        co_return QVariant();
    const ViewId viewId = arguments.value(kViewId).toLongLong();
    if (call.method == u"closeRequested") {
        co_await handleCloseRequest(viewId);
    } else if (call.method == u"closed") {
        // The window is already gone, so nothing is sent to the host. The content is removed here
        // and not through removeContent(), so listeners are told once, when both content and
        // window are out of the maps.
        failWaiters(viewId, kWindowClosed, kWindowClosedMessage);
        m_contents.remove(viewId);
        m_contentSerials.remove(viewId);
        m_contentOrder.removeAll(viewId);
        m_windows.remove(viewId);
        notifyListeners();
    } else if (call.method == u"activated") {
        if (onActivated)
            onActivated(viewId);
    } else {
        const auto x = finiteNumber(arguments.value(QStringLiteral("x")));
        const auto y = finiteNumber(arguments.value(QStringLiteral("y")));
        if (x && y && onPointerDown)
            onPointerDown(viewId, QPointF(*x, *y));
    }
    co_return QVariant();
}

QCoro::Task<> WorkspaceWindows::handleCloseRequest(ViewId viewId)
{
    // Repeated requests are dropped while one is pending, for instance while the handler waits for
    // the user.
    if (m_closeRequests.contains(viewId))
        co_return;
    QPointer<WorkspaceWindows> self(this);
    m_closeRequests.insert(viewId);
    try {
        if (onCloseRequested) {
            // A copy, because dispose() clears the member while the handler's coroutine may still
            // be using what it captured.
            const CloseRequestedHandler handler = onCloseRequested;
            co_await handler(viewId);
        } else {
            co_await close(viewId);
        }
    } catch (...) {
        if (self)
            m_closeRequests.remove(viewId);
        throw;
    }
    if (self)
        m_closeRequests.remove(viewId);
}

QCoro::Task<> WorkspaceWindows::flushForQuit()
{
    // Concurrent quit requests share the flush in progress: each waits for
    // the same limit timer, which fires once, early when the flush is done.
    std::shared_ptr<QTimer> limit = m_quitFlush;
    if (!limit) {
        // With no handler there is nothing to save, and the quit goes on at once.
        if (!onFlush)
            co_return;
        limit = std::make_shared<QTimer>();
        limit->setSingleShot(true);
        limit->start(kQuitFlushLimit);
        m_quitFlush = limit;
        m_quitFlushCompleted = false;
        // Not awaited: the flush runs beside the timer and may outlast the limit. It therefore
        // gets its own handler copy, a share of the timer and a guarded pointer.
        runQuitFlush(QPointer<WorkspaceWindows>(this), onFlush, limit);
    }
    QPointer<WorkspaceWindows> self(this);
    co_await qCoro(limit.get()).waitForTimeout();
    // The first request to resume resets m_quitFlush; the others find it changed and leave, so an
    // incomplete flush is logged once.
    if (!self || m_quitFlush != limit)
        co_return;
    m_quitFlush.reset();
    if (!m_quitFlushCompleted)
        debugPrint(lcDesktop(), QStringLiteral("[CV-WORKSPACE] quit checkpoint did not complete"));
}

QCoro::Task<> WorkspaceWindows::runQuitFlush(QPointer<WorkspaceWindows> self, FlushHandler flush,
                                             std::shared_ptr<QTimer> limit)
{
    bool completed = false;
    try {
        co_await flush(false);
        completed = true;
    } catch (const std::exception &) {
        // Reported below as an incomplete checkpoint, as a time-out is.
    }
    // Only the flush still in progress may report. One that finishes after 2500 ms finds that the
    // 2000 ms limit has ended its wait, and its result is dropped.
    if (self && self->m_quitFlush == limit)
        self->m_quitFlushCompleted = completed;
    // Skipped when the limit has already fired. If the flush finishes without suspending, the
    // timer is still active when flushForQuit() begins to wait, so that wait ends normally.
    if (limit->isActive())
        limit->start(0);
}

void WorkspaceWindows::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down, so coroutines that resume later and events that still
    // arrive see it.
    m_disposed = true;
    if (m_engine)
        m_engine->disconnect(this);
    // Only the handler is removed. The channel itself stays, because a suspended create() still
    // needs it to close the window it was given.
    if (m_channel)
        m_channel->setMethodCallHandler({});
    // The keys are copied because failWaiters() removes each entry from the map.
    const QList<ViewId> waiting = m_waiters.keys();
    for (ViewId viewId : waiting)
        failWaiters(viewId, kWorkspaceClosed, kWorkspaceClosedMessage);
    m_contents.clear();
    m_contentSerials.clear();
    m_contentOrder.clear();
    // Releases whatever the handlers captured. Listeners are not notified, and m_windows keeps its
    // last entries.
    onCloseRequested = {};
    onFlush = {};
    onActivated = {};
    onPointerDown = {};
}
