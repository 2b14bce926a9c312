/*
 * Keeps a region registered with the chrome it belongs to and works out which part of it shows.
 * Events of the region and of its ancestors lead either to updateRegistration(), when a parent
 * changed, or to scheduleSync(), when something moved, showed or hid. The chrome later calls
 * visibleRect() on each registered region to collect the rectangles.
 */
#include "app/desktop/macos_hit_region.h"

#include "app/desktop/macos_chrome_scope_p.h"
#include "app/desktop/macos_window_chrome.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace {

// Only an enabled effect at exactly 0 counts; a region that is merely faint still takes part.
bool fullyTransparent(const QWidget &widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget.graphicsEffect());
    return effect && effect->isEnabled() && effect->opacity() == 0;
}

// Events after which a region may show elsewhere, or not at all.
bool movesRegions(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ZOrderChange:
        return true;
    default:
        return false;
    }
}

} // namespace

MacosHitRegion::MacosHitRegion(QWidget *child, bool interactive, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_interactive(interactive)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // While the base constructor sets the parent, this class's event() cannot be reached yet, so
    // the first registration is made here.
    updateRegistration();
}

MacosHitRegion::~MacosHitRegion()
{
    // The chrome lists its regions by plain pointer, so a region has to leave the list before it
    // dies.
    if (m_chrome)
        m_chrome->unregisterRegion(this);
}

std::optional<QRectF> MacosHitRegion::visibleRect(const QWidget *root) const
{
    if (!m_chrome || !root || !isVisible() || width() <= 0 || height() <= 0)
        return std::nullopt;
    // A region outside any route, or in a route without a navigator, is not hidden by this test.
    if (m_route && m_route->navigator() && !m_route->isCurrent())
        return std::nullopt;
    // mapTo() below needs `root` to be an ancestor, so this check has to come first.
    if (!root->isAncestorOf(this) || fullyTransparent(*this))
        return std::nullopt;
    QRectF rect(mapTo(root, QPoint(0, 0)), size());
    for (const QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (fullyTransparent(*ancestor))
            return std::nullopt;
        // A widget paints its children only within its own rectangle.
        const QRectF clip = ancestor == root
            ? QRectF(QPointF(0, 0), ancestor->size())
            : QRectF(ancestor->mapTo(root, QPoint(0, 0)), ancestor->size());
        // With an ancestor spanning x 0 to 200, a region 200 wide at x 80 is cut to 80 to 200,
        // while one at x 200 keeps no width and yields nothing.
        rect = rect.intersected(clip);
        if (rect.left() >= rect.right() || rect.top() >= rect.bottom())
            return std::nullopt;
        // The root itself still clips and counts for transparency; widgets above it do not.
        if (ancestor == root)
            break;
    }
    return rect;
}

bool MacosHitRegion::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        updateRegistration();
    else if (movesRegions(event->type()))
        scheduleSync();
    return QWidget::event(event);
}

bool MacosHitRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        updateRegistration();
    else if (movesRegions(event->type()))
        scheduleSync();
    // The base returns false, so the ancestor still receives its event: the region only listens.
    return QWidget::eventFilter(watched, event);
}

void MacosHitRegion::updateRegistration()
{
    const ChromeScope *scope = ChromeScope::of(this);
    MacosWindowChrome *chrome = scope ? scope->activeChrome() : nullptr;
    m_route = findScope<Route>(parentWidget());
    // Registering again with the same chrome would move the region to the end of its list, and the
    // changed order would count as a change to send.
    if (chrome != m_chrome) {
        if (m_chrome)
            m_chrome->unregisterRegion(this);
        m_chrome = chrome;
        if (chrome)
            chrome->registerRegion(this);
    }
    // Done even without a chrome, because a later move of an ancestor may bring the region under
    // one.
    watchAncestors();
    scheduleSync();
}

void MacosHitRegion::watchAncestors()
{
    // Scrolling, switching pages and pushing routes move or hide an ancestor
    // without telling the region; an ancestor moving elsewhere may take the
    // region to another chrome.
    QList<QPointer<QWidget>> ancestors;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        ancestors.append(ancestor);
    // Filters stay on the ancestors kept: this runs inside their event
    // dispatch, and installing a filter again there would run it twice.
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        // Ancestors deleted meanwhile have become null and need no removal.
        if (watched && !ancestors.contains(watched))
            watched->removeEventFilter(this);
    }
    for (const QPointer<QWidget> &ancestor : std::as_const(ancestors)) {
        if (!m_watched.contains(ancestor))
            ancestor->installEventFilter(this);
    }
    m_watched = ancestors;
}

void MacosHitRegion::scheduleSync() const
{
    if (m_chrome)
        m_chrome->scheduleSync();
}

// The false flag sends the rectangle to the chrome's drag list; the interactive region below
// passes true for the other list.
MacosDragRegion::MacosDragRegion(QWidget *child, QWidget *parent)
    : MacosHitRegion(child, false, parent)
{ }

MacosInteractiveRegion::MacosInteractiveRegion(QWidget *child, QWidget *parent)
    : MacosHitRegion(child, true, parent)
{ }
