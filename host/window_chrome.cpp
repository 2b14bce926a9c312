/*
 * Runs the title band of a window that draws its own: places the buttons and an optional leading
 * widget over the content, reports the space they take on a channel, and turns presses into moves,
 * resizes and double-click actions. Mouse events are filtered on the QWindow, while resizes and
 * state changes are filtered on the widget. A change of size or state drops the hit regions and
 * queues one metricsChanged message, after which setHitRegions can supply new ones. Positions come
 * in window coordinates and are mapped to the content's before they are compared with regions or
 * insets.
 */
#include "host/window_chrome.h"

#include "host/channel_arguments.h"
#include "host/title_bar_double_click.h"
#include "host/window_buttons.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

namespace {

const auto kChannelName = QStringLiteral("corvessen/window_chrome");
constexpr double kButtonsEndMargin = 12;
constexpr double kLeadingStart = 8;

// Expects at least one edge, since anything not horizontal falls through to the vertical cursor.
// Left with top, or right with bottom, gives the diagonal that runs from top left to bottom right.
Qt::CursorShape cursorForEdges(Qt::Edges edges)
{
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    return (left || right) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowChrome::WindowChrome(QWidget &window, QWidget &content, ViewId viewId, UiEngine &engine)
    : QObject(&window)
    , m_window(&window)
    , m_content(&content)
    , m_windowChromeChannel(
          std::make_unique<MethodChannel>(channelName(viewId), MethodChannel::Side::Host, &engine))
    , m_buttons(new WindowButtons(&window))
{
    m_windowChromeChannel->setMethodCallHandler([self = QPointer(this)](MethodCall call) {
        return handleWindowChromeCall(self, std::move(call));
    });
    connect(m_buttons, &WindowButtons::minimizeClicked, &window, &QWidget::showMinimized);
    connect(m_buttons, &WindowButtons::maximizeClicked, this, &WindowChrome::toggleMaximized);
    connect(m_buttons, &WindowButtons::closeClicked, &window, &QWidget::close);
    window.installEventFilter(this);
    // The native window may exist already, in which case no Show or WinIdChange is needed to start
    // watching it.
    watchWindowHandle();
}

WindowChrome::~WindowChrome() = default;

QString WindowChrome::channelName(ViewId viewId)
{
    // View 0 uses the bare name, while view 3 gets "corvessen/window_chrome/3", so each window has
    // a channel of its own.
    return viewId == 0 ? kChannelName : kChannelName + u'/' + QString::number(viewId);
}

void WindowChrome::setLeadingWidget(QWidget *widget)
{
    if (m_leading)
        m_leading->removeEventFilter(this);
    m_leading = widget;
    // A menu bar stretches itself to its parent's width whenever its style
    // changes (a new theme restyles it): it would then cover the band and
    // take every press meant for the library's tabs and buttons.
    if (widget)
        widget->installEventFilter(this);
    layoutTitleBarButtons(false);
}

bool WindowChrome::controlsShown() const
{
    // The inset methods test this before they touch the window, so it also serves as their null
    // check.
    return m_window && m_content && !m_window->isFullScreen();
}

QVariantMap WindowChrome::metrics() const
{
    return {
        {QStringLiteral("height"), kTitleBarHeight},
        {QStringLiteral("leadingInset"), titleBarLeadingInset()},
        {QStringLiteral("trailingInset"), titleBarTrailingInset()},
        {QStringLiteral("fullScreen"), m_window && m_window->isFullScreen()},
    };
}

double WindowChrome::titleBarLeadingInset() const
{
    // isHidden rather than isVisible: a child that was told to show counts even while its window
    // is not on screen yet, so the metrics are right before the first show.
    if (!controlsShown() || !m_leading || m_leading->isHidden())
        return kInsetMargin;
    const QPoint topRight = m_leading->mapTo(m_window, QPoint(m_leading->width(), 0));
    // The widget's right edge in content coordinates plus the margin, and never less than the
    // margin alone.
    return std::max(kInsetMargin, contentPoint(topRight).x() + kInsetMargin);
}

double WindowChrome::titleBarTrailingInset() const
{
    if (!controlsShown() || m_buttons->isHidden())
        return kInsetMargin;
    // With content 800 wide, the buttons start at 800 - 12 - 92 = 696, so the inset is 104 plus
    // kInsetMargin.
    return contentSize().width() - trailingLimit() + kInsetMargin;
}

// The x in content coordinates where the buttons begin, or the full width when they are not shown.
// Title-bar presses are classified against this limit, without the margin that the reported inset
// adds.
double WindowChrome::trailingLimit() const
{
    const double width = contentSize().width();
    if (!controlsShown() || m_buttons->isHidden())
        return width;
    return contentPoint(m_buttons->geometry().topLeft()).x();
}

QSizeF WindowChrome::contentSize() const
{
    return m_content ? QSizeF(m_content->size()) : QSizeF(0, 0);
}

QPointF WindowChrome::contentPoint(const QPointF &windowPosition) const
{
    return m_content ? m_content->mapFrom(m_window, windowPosition) : windowPosition;
}

// Places the buttons and the leading widget, or hides both in full screen. With `notify` it also
// sends the new metrics; callers that are about to return them, or that schedule an update anyway,
// pass false.
void WindowChrome::layoutTitleBarButtons(bool notify)
{
    if (m_window && m_content) {
        const bool shown = !m_window->isFullScreen();
        const QPoint origin = m_content->mapTo(m_window, QPoint(0, 0));
        const double centreLine = kTitleBarHeight / 2;

        m_buttons->setVisible(shown);
        if (shown) {
            const QSize size = m_buttons->sizeHint();
            m_buttons->setGeometry(
                origin.x() + m_content->width() - int(kButtonsEndMargin) - size.width(),
                origin.y() + int(centreLine - size.height() / 2.0), size.width(), size.height());
            // The buttons are siblings of the content in the window and would be covered if the
            // content were stacked above them.
            m_buttons->raise();
        }
        if (m_leading) {
            m_leading->setVisible(shown);
            if (shown)
                placeLeadingWidget();
        }
    }
    if (notify && m_windowChromeChannel)
        ChannelArguments::sendWithoutWaiting(*m_windowChromeChannel,
                                             QStringLiteral("metricsChanged"), metrics());
}

void WindowChrome::placeLeadingWidget()
{
    if (!m_window || !m_content || !m_leading || m_leading->isHidden())
        return;
    const QPoint origin = m_content->mapTo(m_window, QPoint(0, 0));
    const QSize size = m_leading->sizeHint();
    const QRect wanted(origin.x() + int(kLeadingStart),
                       origin.y() + int(kTitleBarHeight / 2 - size.height() / 2.0), size.width(),
                       size.height());
    // Setting the geometry can send a Resize, which the event filter answers by calling this
    // method again. The comparison ends that loop, because the second call finds the geometry
    // already as wanted.
    if (m_leading->geometry() != wanted)
        m_leading->setGeometry(wanted);
    m_leading->raise();
}

// Collapses a burst of changes into one layout and one message: the first call queues the work and
// the others return until it has run. With this object as context, Qt drops the queued call if the
// object is destroyed first.
void WindowChrome::scheduleChromeUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the layout, so that a change caused by the layout itself can queue
            // another update.
            m_updateScheduled = false;
            layoutTitleBarButtons(true);
        },
        Qt::QueuedConnection);
}

void WindowChrome::invalidateHitRegions()
{
    // The old rectangles were checked against a content size that may no longer hold, so they are
    // dropped at once, not when the queued update runs.
    m_hitRegions = {};
    scheduleChromeUpdate();
}

void WindowChrome::toggleMaximized()
{
    if (!m_window)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowChrome::performTitleBarDoubleClick()
{
    if (!m_window)
        return;
    switch (TitleBarDoubleClick::current()) {
    case TitleBarDoubleClickAction::Minimize:
        m_window->showMinimized();
        break;
    case TitleBarDoubleClickAction::None:
        break;
    case TitleBarDoubleClickAction::ToggleMaximize:
        toggleMaximized();
        break;
    }
}

QCoro::Task<QVariant> WindowChrome::handleWindowChromeCall(QPointer<WindowChrome> self,
                                                           MethodCall call)
{
    if (!self || !self->m_window)
        co_return QVariant();
    if (call.method == u"getMetrics") {
        // Laid out first, so that the reply describes the current geometry even if an update is
        // still queued.
        self->layoutTitleBarButtons(false);
        co_return self->metrics();
    }
    if (call.method == u"setHitRegions")
        co_return self->setHitRegions(call.arguments);
    if (call.method == u"setDragRegions") {
        // The short form carries only drag rectangles. It is wrapped as a full argument with no
        // interactive areas, and so gets the same parsing and errors.
        co_return self->setHitRegions(QVariantMap {
            {QStringLiteral("drag"), call.arguments},
            {QStringLiteral("interactive"), QVariantList()},
        });
    }
    throw MissingPluginException(self->m_windowChromeChannel->name(), call.method);
}

QVariant WindowChrome::setHitRegions(const QVariant &arguments)
{
    // A call that fails leaves no regions: better no title-bar drag than a
    // drag where the library now has a button.
    m_hitRegions = {};
    auto parsed = WindowChromeHitRegions::parse(arguments, contentSize(), kTitleBarHeight);
    if (!parsed)
        throw PlatformException(QStringLiteral("invalid_regions"),
                                QStringLiteral("Expected window hit rectangles"));
    m_hitRegions = std::move(*parsed);
    return {};
}

void WindowChrome::watchWindowHandle()
{
    // A widget has no handle until its native window is created, and may get another one later.
    // Hence the calls on Show and WinIdChange, and the move of the filter from the old handle to
    // the new.
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle == m_watchedHandle)
        return;
    if (m_watchedHandle)
        m_watchedHandle->removeEventFilter(this);
    m_watchedHandle = handle;
    // Presses are taken where they enter the window, before any widget
    // (the library's content included) sees them.
    if (handle)
        handle->installEventFilter(this);
}

bool WindowChrome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            // The buttons move at once to follow the edge, while the message to the library waits
            // for the queued update.
            layoutTitleBarButtons(false);
            invalidateHitRegions();
            break;
        case QEvent::WindowStateChange:
        case QEvent::ScreenChangeInternal:
            invalidateHitRegions();
            break;
        case QEvent::Show:
        case QEvent::WinIdChange:
            watchWindowHandle();
            break;
        default:
            break;
        }
        // The window's own events are only observed; returning false lets the window handle them
        // as usual.
        return false;
    }
    if (watched == m_leading && event->type() == QEvent::Resize) {
        placeLeadingWidget();
        return false;
    }
    if (watched == m_watchedHandle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return handleWindowMouseEvent(static_cast<QMouseEvent &>(*event));
        default:
            break;
        }
    }
    return false;
}

bool WindowChrome::handleWindowMouseEvent(QMouseEvent &event)
{
    if (!m_window)
        return false;
    const QPointF position = event.position();
    if (event.type() == QEvent::MouseMove) {
        // The cursor changes only while no button is held, so a drag that began inside the content
        // keeps its cursor at the edge. The move is passed on either way, since widgets need it
        // for hovering.
        if (event.buttons() == Qt::NoButton)
            updateResizeCursor(position);
        return false;
    }
    if (event.button() != Qt::LeftButton)
        return false;
    // The double-click event follows the second press and is swallowed only if that press was
    // taken. Otherwise a widget would get a double click whose press it never saw. The exchange
    // clears the flag for the next one.
    if (event.type() == QEvent::MouseButtonDblClick)
        return std::exchange(m_swallowDoubleClick, false);
    const Qt::Edges edges = resizeEdgesAt(position);
    // Edges come first, so the margin along the top of the band resizes instead of moving. If the
    // platform refuses the resize, the press is still tried as a title-bar press.
    m_swallowDoubleClick = (edges && m_watchedHandle && m_watchedHandle->startSystemResize(edges))
        || handleTitleBarPress(event);
    return m_swallowDoubleClick;
}

bool WindowChrome::handleTitleBarPress(QMouseEvent &event)
{
    if (!m_content || m_window->isFullScreen())
        return false;
    const TitleBarPress press = classifyTitleBarPress(
        m_hitRegions, contentSize(), {kTitleBarHeight, titleBarLeadingInset(), trailingLimit()},
        contentPoint(event.position()), false);
    if (press == TitleBarPress::PassOn)
        return false;
    // The first press of a pair starts a move, the second performs the configured action instead.
    // Both are consumed.
    if (completesDoubleClick(event))
        performTitleBarDoubleClick();
    else if (m_watchedHandle)
        m_watchedHandle->startSystemMove();
    return true;
}

bool WindowChrome::completesDoubleClick(const QMouseEvent &event)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const PressRecord current {event.timestamp(), event.globalPosition()};
    // This press is stored whatever the outcome, so one that comes too late or too far away
    // becomes the first of a new pair.
    const auto previous = std::exchange(m_lastDragPress, current);
    // Timestamps are unsigned, so an earlier one must be turned away before the subtraction, which
    // would wrap to a huge value. With an interval of 400, presses at 1000 and 1300 make a double,
    // and one at 1500 then starts over.
    if (!previous || current.timestamp < previous->timestamp)
        return false;
    const bool quick
        = current.timestamp - previous->timestamp < quint64(hints->mouseDoubleClickInterval());
    const bool near = (current.globalPosition - previous->globalPosition).manhattanLength()
        <= hints->mouseDoubleClickDistance();
    if (!quick || !near)
        return false;
    // A third quick press starts over rather than counting as another double.
    m_lastDragPress.reset();
    return true;
}

Qt::Edges WindowChrome::resizeEdgesAt(const QPointF &windowPosition) const
{
    // A maximized or full-screen window has no edges to drag, so its border pixels belong to the
    // content.
    if (!m_window || m_window->isMaximized() || m_window->isFullScreen())
        return {};
    Qt::Edges edges;
    const double x = windowPosition.x();
    const double y = windowPosition.y();
    if (x < kResizeMargin)
        edges |= Qt::LeftEdge;
    // Each side is tested on its own, so a corner yields two edges and resizes both ways.
    if (x >= m_window->width() - kResizeMargin)
        edges |= Qt::RightEdge;
    if (y < kResizeMargin)
        edges |= Qt::TopEdge;
    if (y >= m_window->height() - kResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowChrome::updateResizeCursor(const QPointF &windowPosition)
{
    if (!m_watchedHandle)
        return;
    if (const Qt::Edges edges = resizeEdgesAt(windowPosition)) {
        m_watchedHandle->setCursor(cursorForEdges(edges));
        m_resizeCursorShown = true;
        return;
    }
    // The cursor is restored once, on the first move off the edge. Later moves leave it alone, so
    // cursors set by widgets are not overwritten.
    if (!std::exchange(m_resizeCursorShown, false))
        return;
    // Back to whatever the widget under the pointer asked for.
    const QWidget *under = m_window->childAt(windowPosition.toPoint());
    m_watchedHandle->setCursor((under ? under : m_window.data())->cursor());
}
