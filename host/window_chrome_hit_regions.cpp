/*
 * Turns the arguments of a setHitRegions call into drag and interactive rectangles clipped to the
 * title band, then decides from them what a left press should do. Parsing is all or nothing: one
 * malformed part yields no regions at all. Accepted regions carry the content size they were
 * checked against, and classification compares it with the current size first, so after a resize
 * presses pass on until fresh regions arrive.
 */
#include "host/window_chrome_hit_regions.h"

#include "host/channel_arguments.h"

#include <cmath>

namespace {

constexpr double kSizeTolerance = 0.5;

// A reported dimension sets a condition only when it is there at all.
bool reportedDimensionMatches(const QVariantMap &arguments, const QString &key, double actual)
{
    // A missing key and an explicit null both count as a match. A value that is there but is not a
    // finite number fails instead of passing for an absent one.
    const QVariant value = arguments.value(key);
    if (value.isNull())
        return true;
    const auto reported = ChannelArguments::readFiniteNumber(value);
    return reported && std::abs(*reported - actual) <= kSizeTolerance;
}

bool isListOfMaps(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(), [](const QVariant &element) {
        return element.typeId() == QMetaType::QVariantMap;
    });
}

} // namespace

std::optional<WindowChromeHitRegions> WindowChromeHitRegions::parse(const QVariant &arguments,
                                                                    const QSizeF &contentSize,
                                                                    double bandHeight)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const QVariant drag = map.value(QStringLiteral("drag"));
    const QVariant interactive = map.value(QStringLiteral("interactive"));
    if (!isListOfMaps(drag) || !isListOfMaps(interactive))
        return std::nullopt;

    const double width = contentSize.width();
    const double height = contentSize.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    if (!reportedDimensionMatches(map, QStringLiteral("contentWidth"), width)
        || !reportedDimensionMatches(map, QStringLiteral("contentHeight"), height))
        return std::nullopt;

    const QRectF band(0, 0, width, bandHeight);
    auto dragRects = parseRegionRects(drag, band);
    auto interactiveRects = parseRegionRects(interactive, band);
    if (!dragRects || !interactiveRects)
        return std::nullopt;
    return WindowChromeHitRegions {std::move(*dragRects), std::move(*interactiveRects),
                                   contentSize};
}

std::optional<QList<QRectF>> WindowChromeHitRegions::parseRegionRects(const QVariant &list,
                                                                      const QRectF &band)
{
    if (list.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QRectF> clipped;
    for (const QVariant &element : list.toList()) {
        const auto rect = ChannelArguments::readRectangle(element);
        // One bad rectangle rejects the whole list, while a good one that lies outside the band is
        // merely dropped. In a band 1000 wide and 52 high, a rectangle at (900, 40) of size 200 x
        // 30 is kept as 100 x 12, and one that starts at y = 60 disappears.
        if (!rect || rect->width() <= 0 || rect->height() <= 0)
            return std::nullopt;
        const QRectF inside = rect->intersected(band);
        if (!inside.isEmpty())
            clipped.append(inside);
    }
    return clipped;
}

bool WindowChromeHitRegions::holdsFor(const QSizeF &currentSize) const
{
    // Regions accepted at a width of 1000 still hold at 1000.5 but not at 1001.
    // Default-constructed regions carry no size and so hold for nothing.
    return contentSize && std::abs(contentSize->width() - currentSize.width()) <= kSizeTolerance
        && std::abs(contentSize->height() - currentSize.height()) <= kSizeTolerance;
}

bool rectContains(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

TitleBarPress classifyTitleBarPress(const WindowChromeHitRegions &regions,
                                    const QSizeF &currentSize, const TitleBand &band,
                                    const QPointF &p, bool secondClick)
{
    if (!regions.holdsFor(currentSize))
        return TitleBarPress::PassOn;
    // Comparisons with NaN are false, so the band test below would not turn such a point away.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return TitleBarPress::PassOn;
    if (p.y() < 0 || p.y() >= band.height || p.x() < band.leadingInset
        || p.x() >= band.trailingLimit)
        return TitleBarPress::PassOn;
    const auto contains = [&p](const QRectF &rect) { return rectContains(rect, p); };
    // Tested before the drag rectangles, so a control lying inside a drag area keeps its own
    // presses.
    if (std::any_of(regions.interactive.cbegin(), regions.interactive.cend(), contains))
        return TitleBarPress::PassOn;
    if (std::any_of(regions.drag.cbegin(), regions.drag.cend(), contains))
        return secondClick ? TitleBarPress::DoubleClick : TitleBarPress::Drag;
    return TitleBarPress::PassOn;
}
