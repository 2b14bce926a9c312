/*
 * Wraps one child widget edge to edge and adapts to the chrome metrics around it. One wrapper sets
 * up its own scope, carrying over just the full-screen state; the other lays a drag band over the
 * child and places it again on metric, size, parent and show changes. Both run their update in the
 * constructor and repeat it later, so that step must stay repeatable.
 */
#include "app/desktop/macos_window_content.h"

#include "app/desktop/macos_chrome_scope_p.h"
#include "app/desktop/macos_hit_region.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

void fillWith(QWidget &host, QWidget *child)
{
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

} // namespace

MacosWindowContent::MacosWindowContent(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_scope(new ChromeScope(this, MacosChromeMetrics::contentForm(false), nullptr))
    , m_enclosing(std::make_unique<ChromeScopeDependency>())
{
    fillWith(*this, child);
    followEnclosing();
}

MacosWindowContent::~MacosWindowContent() = default;

bool MacosWindowContent::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followEnclosing();
    return QWidget::event(event);
}

void MacosWindowContent::followEnclosing()
{
    const auto update = [this] {
        const bool fullScreen = m_enclosing->metrics().fullScreen();
        m_scope->setMetrics(MacosChromeMetrics::contentForm(fullScreen));
    };
    // The lookup starts at the parent because this widget carries m_scope itself, which is what
    // the update writes to.
    m_enclosing->follow(parentWidget(), this, update);
    update();
}

MacosWindowBackground::MacosWindowBackground(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_dragRegion(new MacosDragRegion(nullptr, this))
    , m_dependency(std::make_unique<ChromeScopeDependency>())
{
    fillWith(*this, child);
    // The band only drags; presses that reach it belong to the card below.
    m_dragRegion->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeDragRegion();
}

MacosWindowBackground::~MacosWindowBackground() = default;

bool MacosWindowBackground::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Resize:
        placeDragRegion();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MacosWindowBackground::placeDragRegion()
{
    // Following again on each pass picks up a changed parent, and the callback leads back here
    // when metrics change.
    m_dependency->follow(this, this, &MacosWindowBackground::placeDragRegion);
    const MacosChromeMetrics metrics = m_dependency->metrics();
    if (!metrics.active()) {
        m_dragRegion->hide();
        return;
    }
    // Clamped at zero: a width of 100 with insets of 80 and 40 would give -20.
    const double width
        = std::max(0.0, this->width() - metrics.leadingInset() - metrics.trailingInset());
    m_dragRegion->setGeometry(QRectF(metrics.leadingInset(), 0, width, metrics.height()).toRect());
    m_dragRegion->show();
    // Child and band are siblings, so the band has to be raised to lie above the child.
    m_dragRegion->raise();
}
