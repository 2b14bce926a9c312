/*
 * Works out the tab row's geometry from plain numbers and rectangles, keeping no state between
 * calls. webviewTabWidths() turns a strip width into tab widths; these feed the row extent, scroll
 * limit, snapping and reveal offsets, which must agree on one running sum of widths and gaps. The
 * drop functions work instead on rectangles the caller has measured.
 */
#include "app/workspace/webview_tabs_bar_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Metrics = WebviewTabsBarMetrics;

// Shares the room evenly first, then raises the selected tab to its minimum and splits the rest
// among the others. At width 800 four tabs have 772 to share, 193 each; with one selected, that
// one takes 212 and the others about 186.7.
WebviewTabWidths webviewTabWidths(const QList<bool> &wide, qreal stripWidth,
                                  std::optional<qsizetype> selected)
{
    const bool bounded = std::isfinite(stripWidth);
    const qsizetype count = wide.size();
    // Bounded, the gaps after the tabs come out of the room too: else the
    // last tab would sit under the buttons that follow the strip.
    const qreal available = bounded ? stripWidth - 12 - Metrics::kTabGap * qreal(count)
                                    : Metrics::kUnboundedAvailable;
    // An empty list divides by one instead of zero.
    const qsizetype units = qMax<qsizetype>(1, count);
    const auto clampTab = [](qreal width) {
        return std::clamp(width, Metrics::kMinTabWidth, Metrics::kMaxTabWidth);
    };
    qreal base = clampTab(available / qreal(units));
    qreal selectedWidth = base;
    if (selected && *selected >= 0 && *selected < count && base < Metrics::kMinSelectedTabWidth) {
        selectedWidth = Metrics::kMinSelectedTabWidth;
        if (count > 1)
            base = clampTab((available - selectedWidth) / qreal(count - 1));
    }
    WebviewTabWidths result;
    // The 12 is kRowLeading plus kRowTrailing, also deducted from the available room above; these
    // must change together, or the widths no longer add up to webviewTabRowExtent().
    qreal used = 12;
    for (qsizetype i = 0; i < count; ++i)
        used += (selected == i ? selectedWidth : base) + Metrics::kTabGap;
    // Dock room goes to wide tabs from the left. At width 1000 two tabs of 220 use 460 and leave
    // 540, so both can dock and 64 stays as filler. An unbounded strip starts with room for
    // exactly one dock.
    qreal spare = bounded ? stripWidth - used : Metrics::kDockRoom;
    for (qsizetype i = 0; i < count; ++i) {
        const qreal width = selected == i ? selectedWidth : base;
        // Only in the room the tabs leave.
        const bool docked = wide[i] && spare >= Metrics::kDockRoom;
        if (docked)
            spare -= Metrics::kDockRoom;
        result.docked.append(docked);
        result.widths.append(docked ? width + Metrics::kDockRoom : width);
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

bool webviewTabsOverflow(const QList<bool> &wide, qreal stripWidth,
                         std::optional<qsizetype> selected)
{
    if (!std::isfinite(stripWidth))
        return false;
    // Docking cannot cause an overflow, as it takes only spare room. The half point keeps
    // fractional widths that just fill the strip from counting as one.
    return webviewTabRowExtent(webviewTabWidths(wide, stripWidth, selected).widths)
        > stripWidth + 0.5;
}

qreal webviewTabSnappedOffset(const QList<qreal> &widths, qreal offset, int direction, qreal least,
                              qreal most)
{
    // Tab i starts the view (its neighbour's gap the last of it) at the
    // sum of the widths and gaps before it, less the gap.
    QList<qreal> starts;
    qreal start = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        // The first start is 0, so that scrolling fully back also shows the leading margin; later
        // starts include that margin. Widths 212, 148, 148, 148 give 0, 220, 372, 524.
        if (i == 1)
            start += Metrics::kRowLeading - Metrics::kTabGap;
        if (start >= least - 0.5 && start <= most + 0.5)
            starts.append(std::clamp(start, least, most));
        start += widths[i] + Metrics::kTabGap;
    }
    const auto onward = std::find_if(starts.cbegin(), starts.cend(),
                                     [offset](qreal each) { return each >= offset - 0.5; });
    // Starts ascend, so the search from the rear finds the nearest one at or before the offset.
    const auto back = std::find_if(starts.crbegin(), starts.crend(),
                                   [offset](qreal each) { return each <= offset + 0.5; });
    // The way asked, else the other way: a sliver only when neither has a
    // start in range.
    if (direction > 0 && onward != starts.cend())
        return *onward;
    if (back != starts.crend())
        return *back;
    return onward != starts.cend() ? *onward : offset;
}

// The lower end puts the tab's right edge at the strip's right, the upper end its left edge at the
// strip's left. For the last of widths 212, 148, 148, 148 in a strip of 500 that is 176 and 528,
// or 176 to 220 once capped by a maxOffset of 220.
std::pair<qreal, qreal> webviewTabKeepInViewRange(const QList<qreal> &widths, qsizetype index,
                                                  qreal stripWidth, qreal maxOffset)
{
    const qreal most = qMax<qreal>(0, maxOffset);
    if (index < 0 || index >= widths.size())
        return {0, most};
    qreal left = Metrics::kRowLeading;
    for (qsizetype i = 0; i < index; ++i)
        left += widths[i] + Metrics::kTabGap;
    const qreal right = left + widths[index];
    const qreal from = widths[index] > stripWidth ? left : right - stripWidth;
    return {std::clamp(from, qreal(0), most), std::clamp(left, qreal(0), most)};
}

// Widths 212, 148, 148, 148 extend over 684, so a strip of 500 must scroll at least 184; the next
// tab start makes the limit 220.
qreal webviewTabScrollLimit(const QList<qreal> &widths, qreal stripWidth)
{
    const qreal extent = webviewTabRowExtent(widths);
    const qreal least = qMax<qreal>(0, extent - stripWidth);
    if (least <= 0)
        return 0;
    // The first start at or past the least offset that shows the row's end.
    const qreal limit
        = webviewTabSnappedOffset(widths, least, 1, least, std::numeric_limits<qreal>::max());
    // When no tab starts at or past the least offset, the snap hands back that offset itself, so
    // the row's end stays reachable.
    return limit >= least - 0.5 ? limit : least;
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
        // Clamping the current offset between the two alignments leaves a tab already in view
        // where it is, and otherwise stops at the nearer edge.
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
    // A point exactly on a tab's middle counts as past it.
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
    // Used when there are no tabs or the reference tab has no visible rectangle. Otherwise the
    // marker goes 2 outside the tab's edge: a strip at 100 and a tab at 268 give 166.
    qreal position = strip->left() + 6;
    if (reference)
        position = within ? reference->left() - 2 : reference->right() + 2;
    return std::clamp(position - strip->left(), qreal(0), qMax<qreal>(0, strip->width() - 4));
}

// Each button is tested against what the earlier ones left, and one that does not fit does not
// stop a narrower one after it: at 90 with both wanted, 42 remains after the new-tab button, too
// little for saved tabs but enough for reopen, leaving the strip 2.
WebviewTabsBarButtons webviewTabsBarButtons(qreal barWidth, bool savedTabs, bool reopen)
{
    WebviewTabsBarButtons buttons;
    qreal remaining = barWidth;
    if (remaining >= kWebviewNewTabButtonWidth) {
        buttons.newTab = true;
        remaining -= kWebviewNewTabButtonWidth;
    }
    if (savedTabs && remaining >= kWebviewSavedTabsButtonWidth) {
        buttons.savedTabs = true;
        remaining -= kWebviewSavedTabsButtonWidth;
    }
    if (reopen && remaining >= kWebviewReopenButtonWidth) {
        buttons.reopen = true;
        remaining -= kWebviewReopenButtonWidth;
    }
    buttons.stripWidth = qMax<qreal>(0, remaining);
    return buttons;
}

// Six tabs count as four: 212 + 3 * 148 plus gaps and margins is 684, the overflow controls add 88
// and the new-tab button 48, making 820.
qreal webviewTabsReadableWidth(qsizetype tabCount)
{
    const qsizetype shown = std::min(tabCount, Metrics::kReadableTabs);
    QList<qreal> widths(shown, Metrics::kMinTabWidth);
    if (shown > 0)
        widths.first() = Metrics::kMinSelectedTabWidth;
    qreal width = webviewTabRowExtent(widths);
    if (tabCount > shown)
        width += kWebviewTabOverflowControls;
    return width + kWebviewNewTabButtonWidth;
}
