/*
 * Ties together the channel, the scope and the regions of one window. Metrics go from the channel
 * to the scope and on to the widgets below; rectangles go the other way. Registrations, moves and
 * resizes all end in scheduleSync(), whose zero timer runs syncRegions() once, and the channel
 * drops a set equal to the last one.
 */
#include "app/desktop/macos_window_chrome.h"

#include "app/desktop/macos_chrome_channel.h"
#include "app/desktop/macos_chrome_scope_p.h"
#include "app/desktop/macos_hit_region.h"
#include "toolkit/engine/engine_view.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

MacosWindowChrome::MacosWindowChrome(QWidget *child, QWidget *parent, UiEngine *engine)
    : QWidget(parent)
    , m_child(child)
    , m_channel(new MacosChromeChannel(engine, this))
    , m_scope(new ChromeScope(this, MacosChromeMetrics(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the child reparents it, which makes regions already inside it look for a scope; the
    // one created above must exist by then.
    if (child)
        layout->addWidget(child);
    connect(m_channel, &MacosChromeChannel::metricsChanged, this, [this] {
        // The scope goes first, as scheduleSync() reads active() from it. The sync is asked for
        // even when the metrics are equal, since a notice from the host clears the record of sent
        // regions.
        m_scope->setMetrics(m_channel->metrics());
        scheduleSync();
    });
    // Comes after the connection, through which the answer to the metrics request made by bind()
    // arrives.
    bindToView();
}

MacosWindowChrome::~MacosWindowChrome()
{
    // The regions below go with the child; they must not call back into a
    // chrome half torn down.
    for (MacosHitRegion *region : std::as_const(m_regions))
        region->m_chrome = nullptr;
    m_regions.clear();
}

const MacosChromeMetrics &MacosWindowChrome::metrics() const
{
    return m_scope->metrics();
}

QWidget *MacosWindowChrome::coordinateRoot() const
{
    if (EngineView *view = EngineView::of(this))
        return view;
    return window();
}

void MacosWindowChrome::scheduleSync()
{
    if (!metrics().active() || m_syncScheduled)
        return;
    m_syncScheduled = true;
    // With this object as context, the timer does not fire once the chrome is destroyed.
    QTimer::singleShot(0, this, &MacosWindowChrome::syncRegions);
}

void MacosWindowChrome::registerRegion(MacosHitRegion *region)
{
    if (!m_regions.contains(region))
        m_regions.append(region);
    scheduleSync();
}

void MacosWindowChrome::unregisterRegion(MacosHitRegion *region)
{
    m_regions.removeOne(region);
    scheduleSync();
}

bool MacosWindowChrome::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        // The engine view may be found only after a move or on showing; binding to the same view
        // again does nothing.
        bindToView();
        scheduleSync();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        scheduleSync();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool MacosWindowChrome::eventFilter(QObject *watched, QEvent *event)
{
    // The content size goes out with the rectangles, so a resized root matters even if the chrome
    // keeps its own size.
    if (watched == m_watchedRoot && event->type() == QEvent::Resize)
        scheduleSync();
    return QWidget::eventFilter(watched, event);
}

void MacosWindowChrome::bindToView()
{
    QWidget *root = coordinateRoot();
    if (root != m_watchedRoot) {
        if (m_watchedRoot)
            m_watchedRoot->removeEventFilter(this);
        m_watchedRoot = root;
        // When the chrome is its own root, event() already sees the resize.
        if (root != this)
            root->installEventFilter(this);
    }
    if (const EngineView *view = EngineView::of(this))
        m_channel->bind(view->viewId());
}

void MacosWindowChrome::syncRegions()
{
    // Cleared first, so that a request made from here on starts a new timer.
    m_syncScheduled = false;
    const QWidget *root = coordinateRoot();
    QList<QRectF> drag;
    QList<QRectF> interactive;
    for (const MacosHitRegion *region : std::as_const(m_regions)) {
        const std::optional<QRectF> rect = region->visibleRect(root);
        if (!rect || rect->left() >= rect->right() || rect->top() >= rect->bottom())
            continue;
        (region->isInteractive() ? interactive : drag).append(*rect);
    }
    // Called with empty lists too, so the host learns when the last visible region has gone.
    m_channel->syncRegions(drag, interactive, QSizeF(root->size()));
}
