/*
 * Keeps a list of committed zoom windows with an index into it, plus an optional preview that
 * hides the current entry during a gesture. Requested windows pass through constrained() before
 * they are stored. Between beginGesture and its commit or cancel, previews replace one another
 * without touching the list.
 */
#include "app/history/graph/history_graph_window_controller.h"

#include <algorithm>

using std::chrono::microseconds;

// The list starts with the full window and is never emptied, so the index stays valid.
HistoryGraphWindowController::HistoryGraphWindowController(const AssetHistoryWindow &fullWindow,
                                                           QObject *parent)
    : QObject(parent)
    , m_fullWindow(fullWindow)
    , m_windows {fullWindow}
{ }

// The reference points into the preview or the list, so it must not be kept across a call that
// changes either.
const AssetHistoryWindow &HistoryGraphWindowController::visibleWindow() const
{
    return m_preview ? *m_preview : currentWindow();
}

qint64 HistoryGraphWindowController::minimumSpanMicroseconds() const
{
    return std::min<qint64>((m_fullWindow.end() - m_fullWindow.start()).count(), 1'000'000);
}

// A window that overruns is moved, not cut: with a full window of 0 to 100 s, 90 to 120 s becomes
// 70 to 100 s.
AssetHistoryWindow HistoryGraphWindowController::constrained(const AssetHistoryWindow &window) const
{
    const qint64 full = (m_fullWindow.end() - m_fullWindow.start()).count();
    const qint64 span = std::clamp<qint64>((window.end() - window.start()).count(),
                                           minimumSpanMicroseconds(), full);
    HistoryInstant start = std::max(window.start(), m_fullWindow.start());
    if (start + microseconds(span) > m_fullWindow.end())
        start = m_fullWindow.end() - microseconds(span);
    return AssetHistoryWindow::range(start, start + microseconds(span));
}

// Leaves the signal to the caller, which can then emit once for the drop and its own change
// together.
bool HistoryGraphWindowController::dropPreview()
{
    const bool dropped = m_preview.has_value();
    m_preview.reset();
    m_gestureActive = false;
    return dropped;
}

void HistoryGraphWindowController::setWindow(const AssetHistoryWindow &window)
{
    const AssetHistoryWindow constrainedWindow = constrained(window);
    const bool dropped = dropPreview();
    if (same(constrainedWindow, currentWindow())) {
        if (dropped)
            Q_EMIT changed();
        return;
    }
    // A new window discards the redo entries: with A, B, C and the index on B, setting D leaves A,
    // B, D.
    m_windows.erase(m_windows.begin() + qsizetype(m_index) + 1, m_windows.end());
    m_windows.push_back(constrainedWindow);
    // Past the limit the oldest entry goes, so the full window may no longer be reachable by going
    // back.
    if (m_windows.size() > std::size_t(historyLimit))
        m_windows.erase(m_windows.begin());
    m_index = m_windows.size() - 1;
    Q_EMIT changed();
}

void HistoryGraphWindowController::previewWindow(const AssetHistoryWindow &window)
{
    // Outside a gesture there is nothing to commit later, so the window is set directly.
    if (!m_gestureActive) {
        setWindow(window);
        return;
    }
    const AssetHistoryWindow constrainedWindow = constrained(window);
    if (same(constrainedWindow, visibleWindow()))
        return;
    m_preview = constrainedWindow;
    Q_EMIT changed();
}

void HistoryGraphWindowController::beginGesture()
{
    m_gestureActive = true;
    m_preview.reset();
}

void HistoryGraphWindowController::commitGesture()
{
    // Without a preview this is the current window, and committing adds no entry.
    const AssetHistoryWindow window = visibleWindow();
    m_gestureActive = false;
    setWindow(window);
}

void HistoryGraphWindowController::cancelGesture()
{
    if (dropPreview())
        Q_EMIT changed();
}

void HistoryGraphWindowController::back()
{
    const bool dropped = dropPreview();
    if (m_index > 0) {
        --m_index;
        Q_EMIT changed();
        return;
    }
    if (dropped)
        Q_EMIT changed();
}

void HistoryGraphWindowController::forward()
{
    const bool dropped = dropPreview();
    if (m_index + 1 < m_windows.size()) {
        ++m_index;
        Q_EMIT changed();
        return;
    }
    if (dropped)
        Q_EMIT changed();
}
