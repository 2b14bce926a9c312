#include "app/workspace/webview_tabs_bar_metrics.h"

#include <algorithm>
#include <cmath>

using Metrics = WebviewTabsBarMetrics;

WebviewTabWidths webviewTabWidths(const QList<bool> &wide, qreal stripWidth)
{
    const bool bounded = std::isfinite(stripWidth);
    const qreal available = bounded ? stripWidth - 12 : Metrics::kUnboundedAvailable;
    const qsizetype units = qMax<qsizetype>(1, wide.size());
    const qreal base
        = std::clamp(available / qreal(units), Metrics::kMinTabWidth, Metrics::kMaxTabWidth);
    WebviewTabWidths result;
    qreal spare = bounded ? stripWidth - (qreal(wide.size()) * (base + Metrics::kTabGap) + 12)
                          : Metrics::kDockRoom;
    for (bool wantsDock : wide) {
        // Only in the room the tabs leave.
        const bool docked = wantsDock && spare >= Metrics::kDockRoom;
        if (docked)
            spare -= Metrics::kDockRoom;
        result.docked.append(docked);
        result.widths.append(docked ? base + Metrics::kDockRoom : base);
    }
    if (bounded)
        result.filler = qMax<qreal>(0, spare);
    return result;
}

qreal webviewTabRowExtent(const QList<qreal> &widths)
{
    qreal extent = Metrics::kRowLeading + Metrics::kRowTrailing;
    for (qreal width : widths)
        extent += width + Metrics::kTabGap;
    return extent;
}

std::optional<qreal> webviewTabRevealOffset(const QList<qreal> &widths, qsizetype index,
                                            qreal stripWidth, qreal currentOffset, qreal maxOffset)
{
    if (index < 0 || index >= widths.size())
        return std::nullopt;
    qreal left = Metrics::kRowLeading;
    for (qsizetype i = 0; i < index; ++i)
        left += widths[i] + Metrics::kTabGap;
    const qreal right = left + widths[index];
    qreal target = left;
    if (widths[index] <= stripWidth) {
        const qreal lowest = qMin(qMax<qreal>(0, right - stripWidth), left);
        target = std::clamp(currentOffset, lowest, left);
    }
    target = std::clamp(target, qreal(0), qMax<qreal>(0, maxOffset));
    if (std::abs(target - currentOffset) <= 0.5)
        return std::nullopt;
    return target;
}

std::optional<int> webviewTabInsertionIndex(const std::optional<QRectF> &strip,
                                            const QList<std::optional<QRectF>> &tabs,
                                            const QPointF &point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    if (!strip || !strip->contains(point))
        return std::nullopt;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i] && point.x() < tabs[i]->center().x())
            return int(i);
    }
    return int(tabs.size());
}

qreal webviewTabInsertionMarkerX(const std::optional<QRectF> &strip,
                                 const QList<std::optional<QRectF>> &tabs, int index)
{
    if (!strip)
        return 4;
    const bool within = index >= 0 && index < tabs.size();
    std::optional<QRectF> reference;
    if (within)
        reference = tabs[index];
    else if (!tabs.isEmpty())
        reference = tabs.last();
    qreal position = strip->left() + 6;
    if (reference)
        position = within ? reference->left() - 2 : reference->right() + 2;
    return std::clamp(position - strip->left(), qreal(0), qMax<qreal>(0, strip->width() - 4));
}

WebviewTabsBarButtons webviewTabsBarButtons(qreal barWidth, bool showControls,
                                            bool hasSavedTabsActions)
{
    WebviewTabsBarButtons buttons;
    qreal remaining = barWidth;
    if (remaining >= 48) {
        buttons.newTab = true;
        remaining -= 48;
    }
    if (showControls && hasSavedTabsActions && remaining >= 44) {
        buttons.savedTabs = true;
        remaining -= 44;
    }
    if (showControls && remaining >= 40) {
        buttons.reopen = true;
        remaining -= 40;
    }
    buttons.stripWidth = qMax<qreal>(0, remaining);
    return buttons;
}
