/*
 * Checks, stores and places the floating panels of the map. Layouts read from JSON or changed
 * through copyWith() pass through the constructor, which holds the range checks, so resolve() can
 * count on finite shares and positive sizes. resolve() then turns the shares and sizes into a
 * rectangle for the area at hand, without changing the layout.
 */
#include "app/map_preferences/map_floating_panel_layout.h"

#include "app/map_preferences/map_view_format_exception.h"
#include "app/platform_data/map_json.h"
#include "app/storage/ordered_json.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

[[noreturn]] void fail()
{
    throw MapViewFormatException(QStringLiteral("Invalid saved map panel layout."));
}

// Kept in the order of the enum: mapFloatingPanelKindName() uses the kind's value as an index, so
// a kind added or moved there needs the same change here.
const std::array<std::pair<MapFloatingPanelKind, const char16_t *>, 6> kNames {{
    {MapFloatingPanelKind::fleet, u"fleet"},
    {MapFloatingPanelKind::details, u"details"},
    {MapFloatingPanelKind::layers, u"layers"},
    {MapFloatingPanelKind::legend, u"legend"},
    {MapFloatingPanelKind::measurement, u"measurement"},
    {MapFloatingPanelKind::controls, u"controls"},
}};

bool isShare(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

bool isSize(double value)
{
    return std::isfinite(value) && value > 0 && value <= MapFloatingPanelLayout::kMaxSize;
}

double requiredNumber(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    // A missing key reads as undefined and fails here too, as does a number saved as a string.
    if (!value.isDouble())
        fail();
    return value.toDouble();
}

bool optionalFlag(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    // Only an absent key means false; an explicit null is not undefined and fails the check below.
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        fail();
    return value.toBool();
}

// The largest a dimension may be: the area's, or a finite positive maximum
// kept to it.
double dimensionLimit(std::optional<double> maximum, double area)
{
    if (!maximum || !std::isfinite(*maximum) || *maximum <= 0)
        return area;
    // In an area 800 wide, a maximum of 300 gives 300 and one of 1000 gives 800.
    return std::clamp(*maximum, 0.0, area);
}

double dimensionFloor(double minimum, double limit)
{
    if (!std::isfinite(minimum) || minimum <= 0)
        return 0;
    // The floor never exceeds the limit. resolve() passes both to std::clamp, whose behaviour is
    // undefined when the lower bound is above the upper one.
    return std::clamp(minimum, 0.0, limit);
}

} // namespace

bool mapPanelUsableRect(const QRectF &rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

MapPanelBodyFit mapPanelFittedToBody(const QRectF &initial, double headerHeight, double bodyHeight)
{
    // A height that is negative or not finite counts as 0, so one bad measurement does not spoil
    // the sum.
    const double header = std::isfinite(headerHeight) ? std::max(headerHeight, 0.0) : 0;
    const double body = std::isfinite(bodyHeight) ? std::max(bodyHeight, 0.0) : 0;
    // At least a pixel: a layout's sizes are above 0.
    const double height = std::clamp(header + body, 1.0, MapFloatingPanelLayout::kMaxSize);
    QRectF cut = initial;
    // With a header of 36 and a body of 200 the fit is 236: an initial height of 520 is cut to
    // 236, one of 150 stays. An unusable rectangle goes back unchanged.
    if (mapPanelUsableRect(initial))
        cut.setHeight(std::min(initial.height(), height));
    return {cut, QSizeF(MapFloatingPanelLayout::kMaxSize, height)};
}

QString mapFloatingPanelKindName(MapFloatingPanelKind kind)
{
    return QString::fromUtf16(kNames.at(std::size_t(kind)).second);
}

std::optional<MapFloatingPanelKind> mapFloatingPanelKindFromName(const QString &name)
{
    for (const auto &[kind, text] : kNames) {
        if (name == QStringView(text))
            return kind;
    }
    return std::nullopt;
}

MapFloatingPanelLayout::MapFloatingPanelLayout(double horizontal, double vertical, double width,
                                               double height, bool collapsed, bool locked,
                                               int order)
    : m_horizontal(horizontal)
    , m_vertical(vertical)
    , m_width(width)
    , m_height(height)
    , m_collapsed(collapsed)
    , m_locked(locked)
    , m_order(order)
{
    // The checks are written so that NaN fails them. A share may be exactly 0 or 1, while a size
    // of 0 is refused.
    if (!isShare(horizontal) || !isShare(vertical) || !isSize(width) || !isSize(height) || order < 0
        || order > kMaxOrder)
        fail();
}

MapFloatingPanelLayout MapFloatingPanelLayout::fromJson(const QJsonObject &json)
{
    const double horizontal = requiredNumber(json, u"horizontal");
    const double vertical = requiredNumber(json, u"vertical");
    const double width = requiredNumber(json, u"width");
    const double height = requiredNumber(json, u"height");
    const bool collapsed = optionalFlag(json, u"collapsed");
    const bool locked = optionalFlag(json, u"locked");
    const QJsonValue order = json.value(u"order");
    // The integer check must come before the range check: toInteger() gives 0 for a value such as
    // 1.5, which would pass as a valid order.
    if (!order.isUndefined()
        && (!detail::isJsonInteger(order) || order.toInteger() < 0
            || order.toInteger() > kMaxOrder))
        fail();
    // An absent order becomes 0 here, the default of toInteger(). The cast cannot overflow, as the
    // value is at most kMaxOrder.
    return MapFloatingPanelLayout(horizontal, vertical, width, height, collapsed, locked,
                                  int(order.toInteger()));
}

QJsonObject MapFloatingPanelLayout::toJson() const
{
    return {{QStringLiteral("horizontal"), m_horizontal},
            {QStringLiteral("vertical"), m_vertical},
            {QStringLiteral("width"), m_width},
            {QStringLiteral("height"), m_height},
            {QStringLiteral("collapsed"), m_collapsed},
            {QStringLiteral("locked"), m_locked},
            {QStringLiteral("order"), m_order}};
}

QByteArray MapFloatingPanelLayout::toJsonText() const
{
    // Built from a list because QJsonObject sorts its keys, which would lose this order.
    return orderedJsonObject({
        {QStringLiteral("horizontal"), compactJson(m_horizontal)},
        {QStringLiteral("vertical"), compactJson(m_vertical)},
        {QStringLiteral("width"), compactJson(m_width)},
        {QStringLiteral("height"), compactJson(m_height)},
        {QStringLiteral("collapsed"), compactJson(m_collapsed)},
        {QStringLiteral("locked"), compactJson(m_locked)},
        {QStringLiteral("order"), compactJson(m_order)},
    });
}

MapFloatingPanelLayout MapFloatingPanelLayout::withCollapsed(bool collapsed) const
{
    // A plain copy skips the constructor's checks, which is enough here: the other fields were
    // checked before and either flag value is valid.
    MapFloatingPanelLayout changed = *this;
    changed.m_collapsed = collapsed;
    return changed;
}

MapFloatingPanelLayout
MapFloatingPanelLayout::copyWith(const MapFloatingPanelLayoutChange &change) const
{
    // Goes through the constructor, so a change to a width of 0, say, throws and leaves this
    // layout as it was.
    return MapFloatingPanelLayout(change.horizontal.value_or(m_horizontal),
                                  change.vertical.value_or(m_vertical),
                                  change.width.value_or(m_width), change.height.value_or(m_height),
                                  change.collapsed.value_or(m_collapsed),
                                  change.locked.value_or(m_locked), change.order.value_or(m_order));
}

QRectF MapFloatingPanelLayout::resolve(const QRectF &area, const std::optional<QSizeF> &maximum,
                                       const QSizeF &minimum, double collapsedHeight) const
{
    if (!mapPanelUsableRect(area))
        return QRectF(0, 0, 0, 0);
    // The limits come first, since the floors below are capped by them.
    const double widthLimit = dimensionLimit(
        maximum ? std::optional<double>(maximum->width()) : std::nullopt, area.width());
    const double heightLimit = dimensionLimit(
        maximum ? std::optional<double>(maximum->height()) : std::nullopt, area.height());
    const double width
        = std::clamp(m_width, dimensionFloor(minimum.width(), widthLimit), widthLimit);
    // Stays 0 for a collapsed panel whose given height is not finite or not above 0. A collapsed
    // height is kept to the area but not to `maximum` or `minimum`.
    double height = 0;
    if (!m_collapsed)
        height = std::clamp(m_height, dimensionFloor(minimum.height(), heightLimit), heightLimit);
    else if (std::isfinite(collapsedHeight) && collapsedHeight > 0)
        height = std::clamp(collapsedHeight, 0.0, area.height());
    // In an area from 100 to 1100, a panel 360 wide with share 0.5 starts at 100 + 640 * 0.5 =
    // 420; share 1 puts its right edge at 1100. The room depends on the current height, so
    // collapsing can move the top: at share 0.5 in a height of 600, a panel 520 high sits 40 down,
    // and 36 high it sits 282 down.
    return QRectF(area.left() + (area.width() - width) * m_horizontal,
                  area.top() + (area.height() - height) * m_vertical, width, height);
}
