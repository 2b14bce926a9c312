/*
 * Follows one drag from its start point and decides at its end whether to go back; after a yes it
 * refuses further drags until backFinished.
 */
#include "app/navigation/compact/workspace_back_gesture.h"

#include <cmath>

WorkspaceBackGesture::WorkspaceBackGesture(bool enabled, bool rightToLeft)
    : m_enabled(enabled)
    , m_rightToLeft(rightToLeft)
{ }

void WorkspaceBackGesture::dragStarted(const QPointF &position)
{
    m_start = position;
    m_displacement = {};
}

void WorkspaceBackGesture::dragUpdated(const QPointF &position)
{
    if (m_start)
        m_displacement = position - *m_start;
}

void WorkspaceBackGesture::dragCancelled()
{
    m_start.reset();
    m_displacement = {};
}

bool WorkspaceBackGesture::dragEnded(std::optional<qreal> primaryVelocity)
{
    const qreal forward = m_rightToLeft ? -1 : 1;
    const qreal dx = m_displacement.x() * forward;
    const qreal dy = std::abs(m_displacement.y());
    const qreal velocity = primaryVelocity.value_or(0) * forward;
    dragCancelled();
    if (!m_enabled || m_running || dx <= dy)
        return false;
    // A forward distance of 30 passes at velocity 700 but not at 500, and 72 passes at any speed.
    if (dx < kDistance && !(dx >= kFlingDistance && velocity >= kFlingVelocity))
        return false;
    m_running = true;
    return true;
}
