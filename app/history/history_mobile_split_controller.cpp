/*
 * Holds the split fraction and notifies listeners only when it really changes.
 */
#include "app/history/history_mobile_split_controller.h"

#include <algorithm>
#include <cmath>

void HistoryMobileSplitController::resizeTo(double fraction)
{
    // NaN would pass through the clamp and, never equal to itself, notify every time.
    if (!std::isfinite(fraction))
        return;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    if (clamped == m_fraction)
        return;
    m_fraction = clamped;
    notifyListeners();
}

void HistoryMobileSplitController::ensureVisible(bool expanded)
{
    resizeTo(std::max(m_fraction, expanded ? 0.66 : 0.36));
}
