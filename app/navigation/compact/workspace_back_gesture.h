#pragma once

#include <QPointF>

#include <optional>

// The edge swipe that goes back in the workspace: a strip at the leading
// edge takes horizontal drags, and a drag that ends far or fast enough
// towards the trailing side runs the back action, one at a time. The
// workspace keeps it off on the desktop, where a swipe never goes back.
class WorkspaceBackGesture
{
public:
    // The strip along the leading edge that takes the drags.
    static constexpr qreal kEdgeWidth = 20;
    static constexpr qreal kDistance = 72;
    static constexpr qreal kFlingDistance = 20;
    static constexpr qreal kFlingVelocity = 600;

    WorkspaceBackGesture(bool enabled, bool rightToLeft);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool running() const { return m_running; }

    void dragStarted(const QPointF &position);
    void dragUpdated(const QPointF &position);
    void dragCancelled();
    // True when the drag asks to go back: the caller runs the back action
    // and calls backFinished() when it completes or fails.
    bool dragEnded(std::optional<qreal> primaryVelocity);
    void backFinished() { m_running = false; }

private:
    bool m_enabled = false;
    bool m_rightToLeft = false;
    bool m_running = false;
    std::optional<QPointF> m_start;
    QPointF m_displacement;
};
