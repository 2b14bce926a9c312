/*
 * Holds one placement (owner, visibility, label) and turns bursts of changes into a single
 * notification. Publishing and clearing only fill the pending slot; a zero timer then moves it
 * into the current fields and tells listeners if something they draw differs or a reposition was
 * asked for. The target rectangle skips the slot: it is stored at once, and only its notification
 * waits. A free function at the end measures whether a widget shows in full inside an overlay.
 */
#include "app/workspace/native_map_tab_toolbar_controller.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QWidget>

#include <cmath>

NativeMapTabToolbarController::NativeMapTabToolbarController(QObject *parent)
    : ChangeNotifier(parent)
{ }

NativeMapTabToolbarController::Placement NativeMapTabToolbarController::comparedPlacement() const
{
    return m_pending.value_or(Placement {m_owner, m_visible, m_label});
}

void NativeMapTabToolbarController::publish(const void *owner, const std::optional<QString> &label,
                                            bool visible)
{
    if (m_disposed)
        return;
    const Placement placement {owner, visible, label};
    if (placement == comparedPlacement())
        return;
    // The last call before the timer wins. A visible placement that goes hidden and visible again
    // in that time ends equal to the current fields, so nobody is told.
    m_pending = placement;
    schedule();
}

void NativeMapTabToolbarController::clear(const void *owner)
{
    // The newest owner counts, even one still pending: if A holds the place and B has just
    // published, a late clear from A must not wipe B.
    if (m_disposed || comparedPlacement().owner != owner)
        return;
    m_pending = Placement {};
    schedule();
}

void NativeMapTabToolbarController::reposition()
{
    if (m_disposed)
        return;
    m_repositionRequested = true;
    schedule();
}

void NativeMapTabToolbarController::_updateTargetRect(const std::optional<QRectF> &rect,
                                                      QWidget *overlay)
{
    if (m_disposed || (rect == m_targetRect && overlay == m_targetOverlay))
        return;
    m_targetRect = rect;
    m_targetOverlay = overlay;
    reposition();
}

void NativeMapTabToolbarController::dispose()
{
    // A timer already queued still fires, and afterFrame() stops at this flag.
    m_disposed = true;
    m_pending.reset();
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

void NativeMapTabToolbarController::schedule()
{
    if (m_frameScheduled || m_disposed)
        return;
    m_frameScheduled = true;
    QTimer::singleShot(0, this, [this] { afterFrame(); });
}

void NativeMapTabToolbarController::afterFrame()
{
    // Reset before listeners run, so that a publish or reposition made from a listener queues
    // another pass instead of being lost.
    m_frameScheduled = false;
    if (m_disposed)
        return;
    const std::optional<Placement> pending = std::exchange(m_pending, std::nullopt);
    const bool reposition = std::exchange(m_repositionRequested, false);
    bool changed = reposition;
    if (pending) {
        // A new owner alone draws nothing new.
        changed = changed || pending->visible != m_visible || pending->label != m_label;
        m_owner = pending->owner;
        m_visible = pending->visible;
        m_label = pending->label;
    }
    if (changed)
        notifyListeners();
}

namespace {

bool covers(const QRectF &visible, const QRectF &rect)
{
    constexpr qreal tolerance = 0.01;
    return std::abs(visible.left() - rect.left()) <= tolerance
        && std::abs(visible.top() - rect.top()) <= tolerance
        && std::abs(visible.right() - rect.right()) <= tolerance
        && std::abs(visible.bottom() - rect.bottom()) <= tolerance;
}

bool transparent(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect && effect->isEnabled() && effect->opacity() == 0;
}

} // namespace

std::optional<QRectF> nativeMapTabToolbarTargetRect(const QWidget *target, const QWidget *overlay)
{
    // The ancestor test also bounds the walk below, which climbs parents until it meets the
    // overlay.
    if (!target || !overlay || overlay->size().isEmpty() || !overlay->isAncestorOf(target))
        return std::nullopt;
    const QRectF rect(target->mapTo(overlay, QPoint(0, 0)), QSizeF(target->size()));
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    QRectF visible = rect.intersected(QRectF(overlay->rect()));
    for (const QWidget *widget = target; widget != overlay; widget = widget->parentWidget()) {
        if (widget->isHidden() || transparent(widget))
            return std::nullopt;
        // Every widget clips its children to its own rectangle.
        const QWidget *parent = widget->parentWidget();
        const QRectF clip(parent->mapTo(overlay, QPoint(0, 0)), QSizeF(parent->size()));
        // Example: a target spanning x 100 to 324 under a parent that ends at 300 is cut to
        // 100..300, fails covers() and yields no rectangle.
        visible = visible.intersected(clip);
    }
    if (!covers(visible, rect))
        return std::nullopt;
    return rect;
}
