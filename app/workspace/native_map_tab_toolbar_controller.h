#pragma once

#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QWidget;

// Where a live-map tab's toolbar sits on the desktop: in the tab strip,
// inside the map tab's chip, over a placeholder the strip reserves there.
// One per workspace. A map screen publishes whether it wants its toolbar
// docked (and its scope label); the placeholder reports where it is. Changes
// are gathered and told to listeners once, after the current frame, and
// only when something the strip draws changed.
class NativeMapTabToolbarController : public ChangeNotifier
{
    Q_OBJECT
public:
    // The placeholder's size, and the toolbar's.
    static constexpr qreal kWidth = 224;
    static constexpr qreal kHeight = 36;

    explicit NativeMapTabToolbarController(QObject *parent = nullptr);

    // Ignored once disposed, and when it equals the placement to come (or,
    // with none to come, the current one).
    void publish(const void *owner, const std::optional<QString> &label, bool visible);
    // Takes the placement back, only for the owner that holds it.
    void clear(const void *owner);
    // The strip moved: listeners hear of it after the frame.
    void reposition();
    // The placeholder measured itself (none: it is gone or not fully shown)
    // in `overlay`, the window it stands in.
    void _updateTargetRect(const std::optional<QRectF> &rect, QWidget *overlay = nullptr);
    void dispose();

    const void *owner() const { return m_owner; }
    bool visible() const { return m_visible; }
    const std::optional<QString> &label() const { return m_label; }
    const std::optional<QRectF> &targetRect() const { return m_targetRect; }
    QWidget *targetOverlay() const { return m_targetOverlay; }
    bool disposed() const { return m_disposed; }

private:
    struct Placement
    {
        const void *owner = nullptr;
        bool visible = false;
        std::optional<QString> label;

        bool operator==(const Placement &) const = default;
    };

    Placement comparedPlacement() const;
    void schedule();
    void afterFrame();

    const void *m_owner = nullptr;
    bool m_visible = false;
    std::optional<QString> m_label;
    std::optional<Placement> m_pending;
    bool m_frameScheduled = false;
    bool m_repositionRequested = false;
    bool m_disposed = false;
    std::optional<QRectF> m_targetRect;
    QPointer<QWidget> m_targetOverlay;
};

// The rectangle of `target` in `overlay`'s coordinates when every part of
// it shows: none when it or an ancestor up to `overlay` is hidden, fully
// transparent, or clips any of it away.
std::optional<QRectF> nativeMapTabToolbarTargetRect(const QWidget *target, const QWidget *overlay);
