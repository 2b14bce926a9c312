#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <optional>

// The title-band rectangles the library last reported for one window, in
// content coordinates (top-left origin, y downwards). They hold only for the
// content size they were sent for: a resize makes them stale until the
// library sends fresh ones.
struct WindowChromeHitRegions
{
    // Pressing inside moves the window.
    QList<QRectF> drag;
    // Pressing inside belongs to the library's controls; wins over drag.
    QList<QRectF> interactive;
    // None: no valid regions at all.
    std::optional<QSizeF> contentSize;

    // The "setHitRegions" arguments checked against the current content size:
    // {"drag": [rect], "interactive": [rect], "contentWidth"?, "contentHeight"?},
    // each rect clipped to the band (0, 0, width, bandHeight). None when
    // anything is malformed or the reported size is off by more than half a
    // point.
    static std::optional<WindowChromeHitRegions>
    parse(const QVariant &arguments, const QSizeF &contentSize, double bandHeight);

    // Every element a rectangle map with finite numbers and a positive size,
    // else none; the rectangles are clipped to `band` and empty clips dropped.
    static std::optional<QList<QRectF>> parseRegionRects(const QVariant &list, const QRectF &band);

    // Whether the regions were accepted for (about) this content size.
    bool holdsFor(const QSizeF &currentSize) const;
};

// What a left press in a window's content should do.
enum class TitleBarPress {
    PassOn, // not the host's: the library or the system gets it
    Drag, // move the window
    DoubleClick, // the desktop's title-bar double-click action
};

// The band a press is tested against: presses between the leading inset
// and the trailing limit (where the host's own buttons begin) in the top
// `height` points of content.
struct TitleBand
{
    double height = 0;
    double leadingInset = 0;
    double trailingLimit = 0;
};

// Decides a left press at `p` (content coordinates). `secondClick` says the
// press completes a double click.
TitleBarPress classifyTitleBarPress(const WindowChromeHitRegions &regions,
                                    const QSizeF &currentSize, const TitleBand &band,
                                    const QPointF &p, bool secondClick);

// Half-open containment, as for pixels: the right and bottom edges are outside.
bool rectContains(const QRectF &rect, const QPointF &point);
