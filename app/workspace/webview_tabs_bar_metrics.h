#pragma once

#include "app/workspace/webview_tab_info.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <utility>

// The tab strip's layout arithmetic, free of widgets.

struct WebviewTabsBarMetrics
{
    static constexpr qreal kIntegratedHeight = 52;
    static constexpr qreal kHeight = 44;
    static constexpr qreal kTabGap = 4;
    static constexpr qreal kRowLeading = 8;
    static constexpr qreal kRowTrailing = 4;
    // Room for a title of 16 characters at 12 px beside the status mark
    // (the close button of a narrow tab shows only under the pointer).
    static constexpr qreal kMinTabWidth = 148;
    static constexpr qreal kMaxTabWidth = 220;
    // The selected tab also holds its actions and close buttons, and its
    // title is bolder: never narrower than this, so that a title of 16
    // characters reads whole there too.
    static constexpr qreal kMinSelectedTabWidth = 212;
    // How many tabs the header keeps room for, titles whole, before the
    // strip scrolls (its actions fold into a menu first).
    static constexpr qsizetype kReadableTabs = 4;
    // Narrower than this, a tab that is not selected shows its close button
    // only while the pointer is over it, leaving the title its room.
    static constexpr qreal kCloseOnHoverBelow = 168;
    static constexpr qreal kMinWideTabWidth = 360;
    static constexpr qreal kMaxWideTabWidth = 440;
    static constexpr qreal kUnboundedAvailable = 220;
    static constexpr qreal kFillerHeight = 38;
    // What a docked map toolbar adds to its tab: the toolbar's 224 and the
    // divider before it.
    static constexpr qreal kDockRoom = 224 + 14;

    static qreal barHeight(bool integrated) { return integrated ? kIntegratedHeight : kHeight; }
    static qreal tabHeight(bool integrated) { return integrated ? 38 : 39; }
    static qreal rowTop(bool integrated) { return integrated ? 8 : 5; }
    static qreal rowBottom(bool integrated) { return integrated ? 6 : 0; }
};

struct WebviewTabWidths
{
    QList<qreal> widths;
    // Per tab: it holds the docked toolbar.
    QList<bool> docked;
    // The empty space after the last tab; 0 when the tabs fill the strip.
    qreal filler = 0;
};

// One width per tab for a strip `stripWidth` wide (infinite or NaN: unbounded).
// The tabs share the strip, gaps included, within the least and most width;
// the `selected` one is at least kMinSelectedTabWidth wide. `wide` marks
// tabs that would hold a docked toolbar. Every tab takes the same width as
// without a dock, so that titles stay as readable; a docking tab grows by
// the dock's room only where the strip can spare it (a filler at least that
// wide), and otherwise docks nothing.
WebviewTabWidths webviewTabWidths(const QList<bool> &wide, qreal stripWidth,
                                  std::optional<qsizetype> selected = std::nullopt);
inline WebviewTabWidths webviewTabWidths(const QList<WebviewTabInfo> &tabs, qreal stripWidth,
                                         const QString &selectedId = {})
{
    QList<bool> wide;
    std::optional<qsizetype> selected;
    wide.reserve(tabs.size());
    for (const WebviewTabInfo &tab : tabs) {
        if (!selectedId.isEmpty() && tab.id == selectedId)
            selected = wide.size();
        wide.append(tab.toolbarDocked);
    }
    return webviewTabWidths(wide, stripWidth, selected);
}

// The width of the tab row, margins included: what the strip scrolls over.
qreal webviewTabRowExtent(const QList<qreal> &widths);

// How far a strip `stripWidth` wide scrolls: to where the first tab of the
// last ones that fit starts the view, so that the end of the row shows whole
// tabs and room after them rather than a sliver of one at the left edge.
qreal webviewTabScrollLimit(const QList<qreal> &widths, qreal stripWidth);

// The overflow controls (scroll left, scroll right, all tabs) that end a
// strip whose tabs do not fit: three 28-point buttons and a gap.
inline constexpr qreal kWebviewTabOverflowControls = 3 * 28 + 4;

// The trailing buttons, 40 points each, with the gap before each.
inline constexpr int kWebviewNewTabButtonWidth = 40 + 8;
inline constexpr int kWebviewSavedTabsButtonWidth = 40 + 4;
inline constexpr int kWebviewReopenButtonWidth = 40;

// Whether the tabs do not fit a strip `stripWidth` wide even at their least
// width, so that the strip scrolls and shows its overflow controls.
bool webviewTabsOverflow(const QList<bool> &wide, qreal stripWidth,
                         std::optional<qsizetype> selected = std::nullopt);

// `offset` moved on (`direction` 1) or back (-1) to where a tab starts at the
// strip's left edge, so that no sliver of a tab shows there; as it is when no
// such offset lies within `least`..`most`.
qreal webviewTabSnappedOffset(const QList<qreal> &widths, qreal offset, int direction, qreal least,
                              qreal most);

// The scroll offsets of a strip `stripWidth` wide at which tab `index`
// shows whole (from, to), within 0..maxOffset; the whole range without
// such a tab. A tab wider than the strip shows its left edge.
std::pair<qreal, qreal> webviewTabKeepInViewRange(const QList<qreal> &widths, qsizetype index,
                                                  qreal stripWidth, qreal maxOffset);

// The scroll offset that brings tab `index` into a strip `stripWidth` wide,
// moving as little as possible; none when no jump is needed (the change would
// be half a point or less).
std::optional<qreal> webviewTabRevealOffset(const QList<qreal> &widths, qsizetype index,
                                            qreal stripWidth, qreal currentOffset, qreal maxOffset);

// Where a tab dropped at `point` goes: before the first visible tab whose
// horizontal middle lies right of the point, else at the end. None when the
// point is not finite or outside the visible strip. Rectangles are in one
// coordinate system; a tab without a visible rectangle is skipped.
std::optional<int> webviewTabInsertionIndex(const std::optional<QRectF> &strip,
                                            const QList<std::optional<QRectF>> &tabs,
                                            const QPointF &point);

// The x of the insertion marker for `index`, relative to the strip's left.
qreal webviewTabInsertionMarkerX(const std::optional<QRectF> &strip,
                                 const QList<std::optional<QRectF>> &tabs, int index);

// Which of the trailing buttons a bar `barWidth` wide shows: the new-tab
// button, then of the `savedTabs` and `reopen` buttons wanted those there is
// room for.
struct WebviewTabsBarButtons
{
    bool newTab = false;
    bool savedTabs = false;
    bool reopen = false;
    // What is left for the strip.
    qreal stripWidth = 0;
};
WebviewTabsBarButtons webviewTabsBarButtons(qreal barWidth, bool savedTabs, bool reopen);

// The least width of a bar with `tabCount` tabs (one of them selected) in
// which the first kReadableTabs titles read whole: those tabs at their least
// widths, the overflow controls when more tabs follow, and the new-tab button.
qreal webviewTabsReadableWidth(qsizetype tabCount);
