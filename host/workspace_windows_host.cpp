/*
 * Serves the channel through which the library creates, shows, titles, closes and queries
 * workspace windows, and reports window and pointer events back to it. Calls arrive in dispatch,
 * which looks windows up by view id among the primary window and the additional ones in m_windows.
 * Closing an additional window takes two rounds: the first attempt is refused and sent on as
 * "closeRequested", and the library's "close" then marks the id in m_closing so that the next
 * attempt goes through. An application-wide event filter reports presses and hands web-tab
 * shortcuts of additional windows to the primary window's menu.
 */
#include "host/workspace_windows_host.h"

#include "host/channel_arguments.h"
#include "host/main_window.h"
#include "host/platform_view_transfer.h"
#include "host/web_tab_menu.h"
#include "host/workspace_geometry.h"
#include "toolkit/engine/engine_view.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

const auto kDefaultTitle = QStringLiteral("Corvessen");
// Counted in user-perceived characters, not UTF-16 units.
constexpr int kTitleLimit = 200;
constexpr int kCascadeOffset = 40;

const QString kViewId = QStringLiteral("viewId");

QVariantMap viewIdArgument(ViewId viewId)
{
    return {{kViewId, viewId}};
}

QString titleFrom(const QVariantMap &arguments)
{
    const QVariant title = arguments.value(QStringLiteral("title"));
    // A title that is missing or not a string gives the default one; an empty string is still a
    // string and stays empty.
    const QString text = title.typeId() == QMetaType::QString ? title.toString() : kDefaultTitle;
    return WorkspaceGeometry::truncateGraphemes(text, kTitleLimit);
}

// A finite point under "x" and "y" of a map holding nothing but numbers.
std::optional<QPointF> pointFrom(const QVariant &value)
{
    const auto numbers = ChannelArguments::readNumberMap(value);
    if (!numbers || !numbers->contains(QStringLiteral("x"))
        || !numbers->contains(QStringLiteral("y")))
        return std::nullopt;
    const QPointF point(numbers->value(QStringLiteral("x")), numbers->value(QStringLiteral("y")));
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    return point;
}

// One unreadable id rejects the whole list. An empty list is valid here, and prepareTransfer then
// treats it like an absent one.
std::optional<QList<qint64>> viewIdListFrom(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<qint64> ids;
    for (const QVariant &element : value.toList()) {
        const auto id = ChannelArguments::readViewId(element);
        if (!id)
            return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

// The screen the user is working on: that of the active window if the application has one, else
// the primary screen. It may be null when there is no screen.
QScreen *mainScreen()
{
    if (const QWidget *active = QApplication::activeWindow(); active && active->screen())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

WorkspaceWindowsHost::WorkspaceWindowsHost(MainWindow &primary, UiEngine &engine, bool supported)
    : m_primary(&primary)
    , m_engine(&engine)
    , m_channel(std::make_unique<MethodChannel>(QString::fromLatin1(kChannelName),
                                                MethodChannel::Side::Host, &engine))
    , m_supported(supported)
{
    primary.setWindowDelegate(this);
    // The handler holds a guarded pointer, so a call that arrives after the host is gone is
    // answered as a missing plugin instead of touching a dead object.
    m_channel->setMethodCallHandler([self = QPointer(this)](MethodCall call) {
        return handleWorkspaceWindowsCall(self, std::move(call));
    });
    // Queued, so that quitting starts from the event loop after windowShouldClose has returned its
    // answer, not in the middle of the window's close handling.
    connect(this, &WorkspaceWindowsHost::applicationTerminationRequested, qApp,
            &QCoreApplication::quit, Qt::QueuedConnection);
    // The web-tab keys of additional windows and every press in a workspace
    // window, seen before any widget of the window.
    qApp->installEventFilter(this);
}

WorkspaceWindowsHost::~WorkspaceWindowsHost()
{
    // The map is emptied before any window is deleted, so code that runs during the deletions
    // finds no half-destroyed window through it. Clearing the delegate first keeps a dying window
    // from calling back into this host.
    const auto windows = std::exchange(m_windows, {});
    for (MainWindow *window : windows) {
        window->setWindowDelegate(nullptr);
        delete window;
    }
}

MainWindow *WorkspaceWindowsHost::windowForViewId(ViewId viewId) const
{
    if (m_primary && m_primary->workspaceViewIdentifier() == viewId)
        return m_primary;
    // Gives null for an unknown id; callers must check.
    return m_windows.value(viewId);
}

QList<MainWindow *> WorkspaceWindowsHost::windows() const
{
    return m_windows.values();
}

// Describes one window for the library, in the same shape for getState and create. A window
// without an engine view has no "contentBounds" entry at all.
QVariantMap WorkspaceWindowsHost::windowState(const MainWindow &window) const
{
    // winId() makes Qt create the native window if there is none yet, so even asking for the state
    // of a window that was not shown has that effect.
    QVariantMap state {
        {kViewId, window.workspaceViewIdentifier()},
        {QStringLiteral("windowId"), qint64(window.winId())},
        {QStringLiteral("title"), window.windowTitle()},
        {QStringLiteral("isVisible"), window.isVisible()},
    };
    if (const QWidget *content = window.engineView()) {
        // The bounds give the top-left corner of the content, not of the frame, with y counted
        // upwards. On a 1080-high primary screen, content whose top is at global y = 100 reports
        // screenY 980.
        const QPointF topLeft
            = WorkspaceGeometry::toChannelScreen(content->mapToGlobal(QPointF(0, 0)));
        state.insert(QStringLiteral("contentBounds"),
                     QVariantMap {
                         {QStringLiteral("screenX"), topLeft.x()},
                         {QStringLiteral("screenY"), topLeft.y()},
                         {QStringLiteral("width"), double(content->width())},
                         {QStringLiteral("height"), double(content->height())},
                     });
    }
    return state;
}

QCoro::Task<QVariant>
WorkspaceWindowsHost::handleWorkspaceWindowsCall(QPointer<WorkspaceWindowsHost> self,
                                                 MethodCall call)
{
    // As this is a coroutine, exceptions thrown here or in dispatch end up in the returned task.
    // Nothing is awaited between this check and the dispatch, so the host cannot vanish in between
    // through the event loop.
    if (!self)
        throw MissingPluginException(QString::fromLatin1(kChannelName), call.method);
    co_return self->dispatch(call);
}

QVariant WorkspaceWindowsHost::dispatch(const MethodCall &call)
{
    const QVariantMap arguments = ChannelArguments::argumentMap(call.arguments);
    const QString &method = call.method;
    if (method == u"prepareTransfer")
        return prepareTransfer(arguments);
    if (method == u"locatePointer")
        return locatePointer(arguments);
    if (method == u"getState")
        return getState();
    if (method == u"create")
        return create(arguments);
    if (method == u"show") {
        // The window lookup also accepts the primary window, so it can be shown and titled through
        // these calls; close() ignores it.
        show(requireWindow(arguments));
        return {};
    }
    if (method == u"close") {
        close(requireWindow(arguments));
        return {};
    }
    if (method == u"setTitle") {
        requireWindow(arguments).setWindowTitle(titleFrom(arguments));
        return {};
    }
    throw MissingPluginException(QString::fromLatin1(kChannelName), method);
}

QVariantMap WorkspaceWindowsHost::getState() const
{
    QVariantList states;
    for (const MainWindow *window : m_windows)
        states.append(windowState(*window));
    // "windows" lists the additional windows only. The primary one has its own entry, which is
    // left out when that window is gone, and its id then reads 0.
    QVariantMap state {
        {QStringLiteral("supported"), m_supported},
        {QStringLiteral("primaryViewId"), m_primary ? m_primary->workspaceViewIdentifier() : 0},
        {QStringLiteral("windows"), states},
    };
    if (m_primary)
        state.insert(QStringLiteral("primaryWindow"), windowState(*m_primary));
    return state;
}

QVariantMap WorkspaceWindowsHost::create(const QVariantMap &arguments)
{
    if (!m_supported || !m_engine) {
        throw PlatformException(QStringLiteral("windows_unavailable"),
                                QStringLiteral("This engine does not support additional windows."));
    }
    // A width of 300 becomes 640, one of 5000 becomes 2400, and a missing one 1100.
    const double width = WorkspaceGeometry::clampDimension(
        ChannelArguments::readNumber(arguments.value(QStringLiteral("width"))), 1100, 640, 2400);
    const double height = WorkspaceGeometry::clampDimension(
        ChannelArguments::readNumber(arguments.value(QStringLiteral("height"))), 760, 420, 1600);

    auto *window = new MainWindow(*m_engine, QSize(qRound(width), qRound(height)));
    window->setWindowTitle(titleFrom(arguments));
    window->setWindowDelegate(this);
    // Additional windows share the shortcuts of the primary window's menu instead of having a menu
    // of their own made here.
    if (m_primary && m_primary->webTabMenu())
        m_primary->webTabMenu()->attachShortcutsTo(*window);

    // Three placements follow, each overriding the one before: centred on the primary screen, then
    // offset from the active or primary window, then at the requested position. A malformed
    // position is ignored and leaves the cascaded place.
    QRect frame = window->geometry();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    const QWidget *reference = QApplication::activeWindow();
    if (!reference)
        reference = m_primary;
    if (reference)
        frame.moveTopLeft(reference->geometry().topLeft() + QPoint(kCascadeOffset, kCascadeOffset));
    // The position is the top-left corner in channel coordinates. On a 1080-high primary screen at
    // the origin, (200, 900) becomes global (200, 180).
    if (const auto position = pointFrom(arguments.value(QStringLiteral("position"))))
        frame.moveTopLeft(WorkspaceGeometry::fromChannelScreen(*position).toPoint());

    QList<QRectF> visibleFrames;
    for (const QScreen *screen : QGuiApplication::screens())
        visibleFrames.append(QRectF(screen->availableGeometry()));
    std::optional<QRectF> mainVisible;
    if (const QScreen *screen = mainScreen())
        mainVisible = QRectF(screen->availableGeometry());
    // Done last, because the cascade or a requested position may have put the frame where no
    // screen shows it.
    window->setWorkspaceFrame(
        WorkspaceGeometry::fitFrameToScreens(QRectF(frame), visibleFrames, mainVisible).toRect());

    // From here on the map answers for the window's lifetime: it goes either in windowWillClose or
    // in the destructor. Lookups by view id find the window only after this line.
    m_windows.insert(window->workspaceViewIdentifier(), window);
    return windowState(*window);
}

// Turns an unreadable id and an id with no window into the same error, so callers get a valid
// reference or an exception.
MainWindow &WorkspaceWindowsHost::requireWindow(const QVariantMap &arguments) const
{
    const auto viewId = ChannelArguments::readViewId(arguments.value(kViewId));
    MainWindow *window = viewId ? windowForViewId(*viewId) : nullptr;
    if (!window) {
        throw PlatformException(QStringLiteral("window_missing"),
                                QStringLiteral("This workspace window has closed."));
    }
    return *window;
}

void WorkspaceWindowsHost::show(MainWindow &window) const
{
    // Only the minimized flag is cleared, so a maximized or full-screen window comes back in that
    // state.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void WorkspaceWindowsHost::close(MainWindow &window)
{
    if (&window == m_primary)
        return;
    // Must come before close(): windowShouldClose lets an additional window go only when it finds
    // its id here. windowWillClose takes the id out again.
    m_closing.insert(window.workspaceViewIdentifier());
    window.close();
}

// Answers whether a window may close now. The primary window gets a refusal in both cases: it
// hides while additional windows remain, and otherwise the application is asked to quit.
bool WorkspaceWindowsHost::windowShouldClose(MainWindow &window)
{
    if (&window == m_primary) {
        if (!m_windows.isEmpty())
            window.hide();
        else
            Q_EMIT applicationTerminationRequested();
        return false;
    }
    const ViewId viewId = window.workspaceViewIdentifier();
    if (m_closing.contains(viewId))
        return true;
    // The library first docks the window's tabs into the main window, then
    // answers with "close"; until then the window stays.
    send(QStringLiteral("closeRequested"), viewId);
    return false;
}

void WorkspaceWindowsHost::windowWillClose(MainWindow &window)
{
    if (&window == m_primary)
        return;
    // Read up front, since the id is still needed after the engine view has been released.
    const ViewId viewId = window.workspaceViewIdentifier();
    m_closing.remove(viewId);
    window.releaseEngineView();
    // Removed before "closed" is sent and before the emptiness test below, so both see the window
    // as gone.
    m_windows.remove(viewId);
    window.setWindowDelegate(nullptr);
    // Deferred deletion keeps the reference valid for the rest of this method and for the caller.
    window.deleteLater();
    send(QStringLiteral("closed"), viewId);
    // Nothing else would bring the hidden main window back.
    if (m_windows.isEmpty() && m_primary && m_primary->isHidden())
        show(*m_primary);
}

void WorkspaceWindowsHost::windowDidBecomeKey(MainWindow &window)
{
    send(QStringLiteral("activated"), window.workspaceViewIdentifier());
}

void WorkspaceWindowsHost::send(const QString &method, ViewId viewId) const
{
    ChannelArguments::sendWithoutWaiting(*m_channel, method, viewIdArgument(viewId));
}

// Detaches platform views from the source window and returns the result of the detaching, or 0
// when there is nothing to do. The destination must be an open window other than the source, but
// it is not touched here.
qint64 WorkspaceWindowsHost::prepareTransfer(const QVariantMap &arguments) const
{
    const auto fromId = ChannelArguments::readViewId(arguments.value(QStringLiteral("fromViewId")));
    const auto toId = ChannelArguments::readViewId(arguments.value(QStringLiteral("toViewId")));
    const MainWindow *source = fromId ? windowForViewId(*fromId) : nullptr;
    const MainWindow *destination = toId ? windowForViewId(*toId) : nullptr;
    // Both ids can be dereferenced at the end of this test because a window was found for each of
    // them by then.
    if (!source || !source->engineView() || !destination || *fromId == *toId)
        return 0;
    const QWidget &content = *source->engineView();

    const auto ids = viewIdListFrom(arguments.value(QStringLiteral("platformViewIds")));
    const auto rect
        = PlatformViewTransfer::parseSourceRect(arguments.value(QStringLiteral("sourceRect")));
    QList<QWidget *> views;
    // Explicit ids take precedence. Without any, a valid source rectangle is required, and all
    // platform views of the content become candidates. The rectangle is passed on in either case.
    if (ids && !ids->isEmpty())
        views = PlatformViewTransfer::platformViewsForIds(*ids);
    else if (!rect)
        return 0;
    else
        views = PlatformViewTransfer::collectPlatformViews(content);
    return PlatformViewTransfer::detachPlatformViews(views, content, rect);
}

QVariantMap WorkspaceWindowsHost::locatePointer(const QVariantMap &arguments) const
{
    std::optional<QPointF> global;
    const auto sourceId
        = ChannelArguments::readViewId(arguments.value(QStringLiteral("sourceViewId")));
    const MainWindow *source = sourceId ? windowForViewId(*sourceId) : nullptr;
    const auto position = pointFrom(arguments.value(QStringLiteral("sourcePosition")));
    // A position in a known source window is used if it can be mapped; a missing window, engine
    // view or valid position falls back to the current cursor position.
    if (source && source->engineView() && position)
        global = source->engineView()->mapToGlobal(*position);
    if (!global)
        global = QPointF(QCursor::pos());

    const QPointF screen = WorkspaceGeometry::toChannelScreen(*global);
    QVariantMap answer {
        {QStringLiteral("screenX"), screen.x()},
        {QStringLiteral("screenY"), screen.y()},
    };
    // Only the window on top at the point counts: a point over any other
    // window, ours or not, has no workspace window under it.
    auto *target = qobject_cast<MainWindow *>(QApplication::topLevelAt(global->toPoint()));
    // The lookup by id confirms that the window found is still one of this host's. The frame test
    // uses the exact point, while topLevelAt got a rounded one: at x = 99.6 it is asked about 100
    // and can find a window whose frame starts there, though the point lies outside.
    if (!target || target != windowForViewId(target->workspaceViewIdentifier())
        || !target->isVisible() || target->isMinimized() || !target->engineView()
        || !QRectF(target->frameGeometry()).contains(*global))
        return answer;
    const QWidget *content = target->engineView();
    const QPointF local = content->mapFromGlobal(*global);
    answer.insert(kViewId, target->workspaceViewIdentifier());
    answer.insert(QStringLiteral("x"), local.x());
    answer.insert(QStringLiteral("y"), local.y());
    answer.insert(QStringLiteral("width"), double(content->width()));
    answer.insert(QStringLiteral("height"), double(content->height()));
    return answer;
}

MainWindow *WorkspaceWindowsHost::workspaceWindowOf(const QObject *windowHandle) const
{
    // A widget without a native window has a null windowHandle(), so a null argument would
    // otherwise match it.
    if (!windowHandle)
        return nullptr;
    if (m_primary && m_primary->windowHandle() == windowHandle)
        return m_primary;
    for (MainWindow *window : m_windows) {
        if (window->windowHandle() == windowHandle)
            return window;
    }
    return nullptr;
}

void WorkspaceWindowsHost::reportPointerDown(MainWindow &window,
                                             const QPointF &windowPosition) const
{
    const QWidget *content = window.engineView();
    if (!content)
        return;
    // The press position is relative to the whole window; the library expects it relative to its
    // own content, so anything above or left of the view is subtracted.
    const QPointF local = content->mapFrom(&window, windowPosition);
    ChannelArguments::sendWithoutWaiting(*m_channel, QStringLiteral("pointerDown"),
                                         QVariantMap {
                                             {kViewId, window.workspaceViewIdentifier()},
                                             {QStringLiteral("x"), local.x()},
                                             {QStringLiteral("y"), local.y()},
                                         });
}

bool WorkspaceWindowsHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto &press = static_cast<const QMouseEvent &>(*event);
        // Matches native window handles only. Qt sends the same press on to widgets, and those
        // deliveries pass this filter too but find no window here, so they are not reported again.
        MainWindow *window = workspaceWindowOf(watched);
        if (window && (press.button() == Qt::LeftButton || press.button() == Qt::RightButton))
            reportPointerDown(*window, press.position());
        // The press is observed, not consumed, and goes on to its usual receiver.
        return false;
    }
    case QEvent::KeyPress: {
        MainWindow *window = workspaceWindowOf(watched);
        // The primary window is left out here and below; its shortcuts are not handled by this
        // filter.
        if (!window || window == m_primary || !m_primary || !m_primary->webTabMenu())
            return false;
        return m_primary->webTabMenu()->handleShortcutEvent(*window, *event);
    }
    case QEvent::ShortcutOverride: {
        // Unlike the two cases above, this one looks at events sent to widgets, so the window is
        // found through the widget's top-level window instead of a native handle.
        if (!watched->isWidgetType() || !m_primary || !m_primary->webTabMenu())
            return false;
        auto *window = qobject_cast<MainWindow *>(static_cast<QWidget *>(watched)->window());
        // The lookup in m_windows skips a window that is already closing and waits for its
        // deferred deletion.
        if (!window || window == m_primary
            || !m_windows.contains(window->workspaceViewIdentifier()))
            return false;
        return m_primary->webTabMenu()->handleShortcutEvent(*window, *event);
    }
    default:
        return false;
    }
}
