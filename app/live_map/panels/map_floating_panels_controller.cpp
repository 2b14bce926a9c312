/*
 * Converts between two forms of a panel's place: a layout, which holds shares of the area's free
 * space plus a size, and the rectangle to show. An owner calls `rectFor` first, because moving,
 * resizing, docking, locking, collapsing and raising do nothing for a kind without registered
 * geometry. Moving, resizing and collapsing resolve the effective layout to a rectangle, adjust it
 * and pass it through `capture`; `store` then saves the result and emits `changed`. A handler of
 * that signal can call `rectFor` again, which updates the geometry and emits nothing, so the
 * exchange ends there.
 */
#include "app/live_map/panels/map_floating_panels_controller.h"

#include "app/map_preferences/map_view_format_exception.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Kind = MapFloatingPanelKind;
using Edge = MapFloatingPanelResizeEdge;

constexpr double kMaxSize = MapFloatingPanelLayout::kMaxSize;
// The kinds `bringToFront` stacks and renumbers. A kind left out here would not count when the top
// order is looked up, and the size of the list is the order a raised panel gets after renumbering.
constexpr std::array<Kind, 6> kKinds {Kind::fleet,  Kind::details,     Kind::layers,
                                      Kind::legend, Kind::measurement, Kind::controls};

// Indexed by the enum's numeric value, so the names have to stay in the order in which
// `MapFloatingPanelResizeEdge` declares its edges.
const std::array<const char16_t *, 8> kEdgeNames {
    u"left", u"right", u"top", u"bottom", u"topLeft", u"topRight", u"bottomLeft", u"corner"};

// A corner counts for both of its sides: `topLeft` answers true here and in `movesTop`, which lets
// `resize` treat width and height separately.
bool movesLeft(Edge edge)
{
    return edge == Edge::left || edge == Edge::topLeft || edge == Edge::bottomLeft;
}

bool movesRight(Edge edge)
{
    return edge == Edge::right || edge == Edge::topRight || edge == Edge::corner;
}

bool movesTop(Edge edge)
{
    return edge == Edge::top || edge == Edge::topLeft || edge == Edge::topRight;
}

bool movesBottom(Edge edge)
{
    return edge == Edge::bottom || edge == Edge::bottomLeft || edge == Edge::corner;
}

// Keeps a stored dimension at 1 or more and within the layout's maximum, so a zero width becomes
// 1.
double sizeOf(double value)
{
    return std::clamp(value, 1.0, kMaxSize);
}

// A maximum dimension the owner gave, kept to what a layout may hold.
double dimensionLimit(const std::optional<QSizeF> &maximum, double value)
{
    // A missing, non-finite or non-positive maximum means no limit of its own, not a panel of size
    // zero.
    if (!maximum || !std::isfinite(value) || value <= 0)
        return kMaxSize;
    return std::clamp(value, 0.0, kMaxSize);
}

// A zero offset is refused as well, so a drag that goes nowhere does not give an unsaved panel a
// saved layout.
bool usableOffset(const QPointF &offset)
{
    return std::isfinite(offset.x()) && std::isfinite(offset.y()) && !offset.isNull();
}

// The share that snaps: 0 within the distance of the near edge (when it is
// not farther than the far one), 1 within it of the far edge.
double snapped(double share, double nearGap, double farGap)
{
    // The comparison of the gaps settles a panel close to both edges. Gaps of 5 and 12 give 0,
    // gaps of 12 and 5 fail here and give 1 below, and equal gaps go to the near edge.
    if (nearGap <= MapFloatingPanelsController::kSnapDistance && nearGap <= farGap)
        return 0;
    if (farGap <= MapFloatingPanelsController::kSnapDistance)
        return 1;
    return share;
}

} // namespace

QString mapFloatingPanelResizeEdgeName(MapFloatingPanelResizeEdge edge)
{
    // `at` throws `std::out_of_range` for a value outside the enum instead of reading past the
    // table.
    return QString::fromUtf16(kEdgeNames.at(std::size_t(edge)));
}

MapFloatingPanelsController::MapFloatingPanelsController(QObject *parent)
    : QObject(parent)
{ }

// The pointer leads into the `m_geometries` vector, and registering a further kind may move its
// entries. Since `store` emits `changed` and a handler may register a kind, the pointer must not
// be used after `store`.
const MapFloatingPanelsController::PanelGeometry *
MapFloatingPanelsController::geometryOf(Kind kind) const
{
    const auto found = std::find_if(m_geometries.cbegin(), m_geometries.cend(),
                                    [kind](const auto &entry) { return entry.first == kind; });
    return found == m_geometries.cend() ? nullptr : &found->second;
}

std::optional<MapFloatingPanelLayout> MapFloatingPanelsController::savedLayout(Kind kind) const
{
    const auto found = m_layouts.constFind(mapFloatingPanelKindName(kind));
    if (found == m_layouts.cend())
        return std::nullopt;
    return *found;
}

// A saved layout wins over the one derived from the initial rectangle. The result is empty only
// when the kind has neither, which is why callers that have found a geometry dereference it
// without a check.
std::optional<MapFloatingPanelLayout> MapFloatingPanelsController::effectiveLayout(Kind kind) const
{
    if (std::optional<MapFloatingPanelLayout> saved = savedLayout(kind))
        return saved;
    if (const PanelGeometry *geometry = geometryOf(kind))
        return initialLayout(kind, *geometry);
    return std::nullopt;
}

// Computed afresh on each call and not saved, so an unsaved panel keeps following its owner's
// initial rectangle. The order is the kind's number, the same value `stackKey` uses for unsaved
// panels. Without a usable area and initial rectangle no shares can be derived, and the defaults
// stay.
MapFloatingPanelLayout
MapFloatingPanelsController::initialLayout(Kind kind, const PanelGeometry &geometry) const
{
    MapFloatingPanelLayoutChange order;
    order.order = int(kind);
    const MapFloatingPanelLayout defaults = MapFloatingPanelLayout().copyWith(order);
    if (!mapPanelUsableRect(geometry.area) || !mapPanelUsableRect(geometry.initial))
        return defaults;
    MapFloatingPanelLayoutChange size;
    size.width = sizeOf(geometry.initial.width());
    size.height = sizeOf(geometry.initial.height());
    return capture(geometry.initial, defaults.copyWith(size), geometry);
}

QRectF MapFloatingPanelsController::resolve(const MapFloatingPanelLayout &layout,
                                            const PanelGeometry &geometry)
{
    const std::optional<QSizeF> &maximum = geometry.maximum;
    // With no maximum the zeros are placeholders: `dimensionLimit` sees the empty optional first
    // and answers `kMaxSize`.
    const QSizeF limits(dimensionLimit(maximum, maximum ? maximum->width() : 0),
                        dimensionLimit(maximum, maximum ? maximum->height() : 0));
    return layout.resolve(geometry.area, limits, geometry.minimum, geometry.collapsedHeight);
}

// Expresses a rectangle as a layout. Sizes are bounded first, because the shares are measured
// against the space left beside the bounded panel: in an area 1000 wide, a panel 200 wide whose
// left is 400 from the area's left gets 400 / 800 = 0.5. Order and lock pass through unchanged,
// and with an unusable area the whole layout does.
MapFloatingPanelLayout MapFloatingPanelsController::capture(const QRectF &rect,
                                                            const MapFloatingPanelLayout &layout,
                                                            const PanelGeometry &geometry)
{
    const QRectF &area = geometry.area;
    if (!mapPanelUsableRect(area))
        return layout;
    MapFloatingPanelLayoutChange size;
    size.width = sizeOf(rect.width());
    // A collapsed panel's rectangle has only the collapsed height, so the stored height is kept
    // for when it expands.
    size.height = layout.collapsed() ? layout.height() : sizeOf(rect.height());
    const QRectF resolved = resolve(layout.copyWith(size), geometry);
    const double freeWidth = area.width() - resolved.width();
    const double freeHeight = area.height() - resolved.height();
    MapFloatingPanelLayoutChange change;
    // A panel that fills the area leaves nothing to divide by and gets share 0. The clamp is what
    // stops a rectangle beyond the area at its edge.
    change.horizontal
        = freeWidth <= 0 ? 0 : std::clamp((rect.left() - area.left()) / freeWidth, 0.0, 1.0);
    change.vertical
        = freeHeight <= 0 ? 0 : std::clamp((rect.top() - area.top()) / freeHeight, 0.0, 1.0);
    change.width = resolved.width();
    change.height = layout.collapsed() ? layout.height() : resolved.height();
    return layout.copyWith(change);
}

void MapFloatingPanelsController::store(Kind kind, const MapFloatingPanelLayout &layout)
{
    // An unsaved kind compares unequal to every layout, so its first store saves and emits even
    // when the layout equals the initial one. From then on the panel no longer follows its owner's
    // initial rectangle.
    if (savedLayout(kind) == layout)
        return;
    // The change is made on a copy and the member is complete before the signal goes out, so
    // handlers read the new state.
    MapFloatingPanelLayouts layouts = m_layouts;
    layouts.insert(mapFloatingPanelKindName(kind), layout);
    m_layouts = std::move(layouts);
    Q_EMIT changed();
}

QRectF MapFloatingPanelsController::rectFor(Kind kind, const QRectF &area, const QRectF &initial,
                                            const QSizeF &minimum, double collapsedHeight,
                                            const std::optional<QSizeF> &maximumSize)
{
    const PanelGeometry geometry {area, initial, minimum, maximumSize, collapsedHeight};
    const auto found = std::find_if(m_geometries.begin(), m_geometries.end(),
                                    [kind](const auto &entry) { return entry.first == kind; });
    if (found == m_geometries.end())
        m_geometries.emplace_back(kind, geometry);
    else
        found->second = geometry;
    // The geometry has to be registered before this line: for an unsaved panel `effectiveLayout`
    // finds its layout only through that entry, and the dereference relies on it.
    return resolve(*effectiveLayout(kind), geometry);
}

std::optional<QRectF> MapFloatingPanelsController::currentRect(Kind kind) const
{
    const PanelGeometry *geometry = geometryOf(kind);
    if (!geometry)
        return std::nullopt;
    return resolve(*effectiveLayout(kind), *geometry);
}

bool MapFloatingPanelsController::isCollapsed(Kind kind) const
{
    // Only a saved layout can be collapsed or locked; a panel without one counts as neither.
    const std::optional<MapFloatingPanelLayout> saved = savedLayout(kind);
    return saved && saved->collapsed();
}

bool MapFloatingPanelsController::isLocked(Kind kind) const
{
    const std::optional<MapFloatingPanelLayout> saved = savedLayout(kind);
    return saved && saved->locked();
}

// Works on locked panels too. With an unusable area `capture` returns the layout as it is, so only
// the flag changes.
void MapFloatingPanelsController::setCollapsed(Kind kind, bool collapsed)
{
    const PanelGeometry *geometry = geometryOf(kind);
    if (!geometry)
        return;
    const MapFloatingPanelLayout layout = *effectiveLayout(kind);
    if (layout.collapsed() == collapsed)
        return;
    // The shares must be taken anew because the free space changes with the height. In an area 600
    // high, a panel of 300 at the bottom has its top at 300 and share 1; collapsed to 36 with that
    // share it would jump to 564, while 300 / 564, about 0.53, keeps its top.
    const QRectF shown = resolve(layout, *geometry);
    const MapFloatingPanelLayout changed = layout.withCollapsed(collapsed);
    const QSizeF size = resolve(changed, *geometry).size();
    store(kind, capture(QRectF(shown.topLeft(), size), changed, *geometry));
}

void MapFloatingPanelsController::setLocked(Kind kind, bool locked)
{
    if (!geometryOf(kind))
        return;
    MapFloatingPanelLayoutChange change;
    change.locked = locked;
    // Locking an unsaved panel also saves its present place and size, since the whole effective
    // layout is stored.
    store(kind, effectiveLayout(kind)->copyWith(change));
}

void MapFloatingPanelsController::move(Kind kind, const QPointF &offset)
{
    const PanelGeometry *geometry = geometryOf(kind);
    if (!usableOffset(offset) || !geometry || !mapPanelUsableRect(geometry->area))
        return;
    const MapFloatingPanelLayout layout = *effectiveLayout(kind);
    if (layout.locked())
        return;
    // Starts from the rectangle as shown, and `capture` cuts off what goes past the area. With 800
    // free and the left at 700, an offset of 200 gives 900 / 800, clamped to 1, so the left ends
    // at 800. The excess is not kept for the next move.
    store(kind, capture(resolve(layout, *geometry).translated(offset), layout, *geometry));
}

void MapFloatingPanelsController::followBody(Kind kind, double height)
{
    const PanelGeometry *geometry = geometryOf(kind);
    const std::optional<MapFloatingPanelLayout> saved = savedLayout(kind);
    // Differences below half a pixel count as none, which keeps rounding in the body's measured
    // height from causing a new layout each time.
    if (!geometry || !saved || saved->collapsed() || !mapPanelUsableRect(geometry->area)
        || std::abs(saved->height() - height) < 0.5)
        return;
    // Where the stored height puts the panel, before the body's height
    // bounds it: a body that shrank must not move the panel's top.
    PanelGeometry unbounded = *geometry;
    unbounded.maximum.reset();
    const QRectF at = resolve(*saved, unbounded);
    // Captured with the real geometry again, so the panel's maximum still bounds the new height.
    // For example, a stored height of 300 with share 0.5 in an area 600 high has its top at 150; a
    // body of 200 then gets share 150 / 400 = 0.375 and the same top.
    store(kind, capture(QRectF(at.topLeft(), QSizeF(at.width(), height)), *saved, *geometry));
}

void MapFloatingPanelsController::finishMove(Kind kind)
{
    const PanelGeometry *geometry = geometryOf(kind);
    if (!m_edgeSnapping || !geometry || !mapPanelUsableRect(geometry->area))
        return;
    const MapFloatingPanelLayout layout = *effectiveLayout(kind);
    if (layout.locked())
        return;
    const QRectF rect = resolve(layout, *geometry);
    const QRectF &area = geometry->area;
    MapFloatingPanelLayoutChange change;
    // The gaps come from the resolved rectangle, in pixels, while the result is a share. Each axis
    // snaps on its own, so a panel near a corner goes flush with both edges, and size stays
    // untouched.
    change.horizontal = snapped(layout.horizontal(), std::abs(rect.left() - area.left()),
                                std::abs(area.right() - rect.right()));
    change.vertical = snapped(layout.vertical(), std::abs(rect.top() - area.top()),
                              std::abs(area.bottom() - rect.bottom()));
    store(kind, layout.copyWith(change));
}

// Keeps the edge opposite the dragged one in place and limits the size by the layout's bounds and
// by the room up to the area's edge. An axis the edge does not move keeps its shown size.
void MapFloatingPanelsController::resize(Kind kind, const QPointF &offset, Edge edge)
{
    const PanelGeometry *geometry = geometryOf(kind);
    if (!usableOffset(offset) || !geometry || !mapPanelUsableRect(geometry->area))
        return;
    const MapFloatingPanelLayout layout = *effectiveLayout(kind);
    if (layout.locked() || layout.collapsed())
        return;
    const QRectF rect = resolve(layout, *geometry);
    const QRectF &area = geometry->area;
    MapFloatingPanelLayoutChange smallest;
    smallest.width = 1;
    smallest.height = 1;
    MapFloatingPanelLayoutChange largest;
    largest.width = kMaxSize;
    largest.height = kMaxSize;
    // Resolving the same layout at the smallest and the largest size shows which sizes the
    // geometry really allows, without repeating the rules of `resolve` here.
    const QSizeF least = resolve(layout.copyWith(smallest), *geometry).size();
    const QSizeF most = resolve(layout.copyWith(largest), *geometry).size();
    // Room runs from the fixed edge to the area's edge on the dragged side. It is clamped to at
    // least `least`, because the later `std::clamp` needs a lower bound no greater than its upper
    // one.
    const double roomWidth
        = std::clamp(movesLeft(edge) ? rect.right() - area.left() : area.right() - rect.left(),
                     least.width(), most.width());
    const double roomHeight
        = std::clamp(movesTop(edge) ? rect.bottom() - area.top() : area.bottom() - rect.top(),
                     least.height(), most.height());
    double width = rect.width();
    if (movesLeft(edge) || movesRight(edge)) {
        // Dragging the left edge leftwards is a negative offset that widens the panel. In an area
        // from 0 to 1000, a panel from 600 to 900 dragged by -700 wants 1000, but the room is 900.
        const double wanted
            = movesLeft(edge) ? rect.width() - offset.x() : rect.width() + offset.x();
        width = std::clamp(wanted, least.width(), roomWidth);
    }
    double height = rect.height();
    if (movesTop(edge) || movesBottom(edge)) {
        const double wanted
            = movesTop(edge) ? rect.height() - offset.y() : rect.height() + offset.y();
        height = std::clamp(wanted, least.height(), roomHeight);
    }
    // Derived from the clamped width, not from the offset; otherwise a drag beyond the limits
    // would push the whole panel along.
    const double left = movesLeft(edge) ? rect.right() - width : rect.left();
    const double top = movesTop(edge) ? rect.bottom() - height : rect.top();
    store(kind, capture(QRectF(left, top, width, height), layout, *geometry));
}

void MapFloatingPanelsController::dock(Kind kind, bool right)
{
    if (!geometryOf(kind))
        return;
    MapFloatingPanelLayoutChange change;
    change.horizontal = right ? 1 : 0;
    change.vertical = 0;
    // Changes nothing but the shares, so size, order, collapsed state and lock survive docking.
    store(kind, effectiveLayout(kind)->copyWith(change));
}

int MapFloatingPanelsController::stackKey(Kind kind) const
{
    const std::optional<MapFloatingPanelLayout> saved = savedLayout(kind);
    // The fallback matches the order `initialLayout` assigns, so saving a panel for the first time
    // does not change its depth.
    return saved ? saved->order() : int(kind);
}

QList<Kind> MapFloatingPanelsController::ordered(const QList<Kind> &kinds) const
{
    QList<Kind> sorted = kinds;
    std::stable_sort(sorted.begin(), sorted.end(), [this](Kind a, Kind b) {
        const int keyA = stackKey(a);
        const int keyB = stackKey(b);
        // Equal orders fall back to the kind's number, which makes the stack the same whatever
        // order `kinds` came in.
        return keyA != keyB ? keyA < keyB : int(a) < int(b);
    });
    return sorted;
}

// Usually only this panel changes: it gets one more than the highest order, so 8 above a top of 7.
// A panel already on top is left alone and not saved.
void MapFloatingPanelsController::bringToFront(Kind kind)
{
    if (!geometryOf(kind))
        return;
    const QList<Kind> stack = ordered(QList<Kind>(kKinds.cbegin(), kKinds.cend()));
    if (stack.last() == kind)
        return;
    const int top = stackKey(stack.last());
    MapFloatingPanelLayoutChange raised;
    if (top < MapFloatingPanelLayout::kMaxOrder) {
        raised.order = top + 1;
        store(kind, effectiveLayout(kind)->copyWith(raised));
        return;
    }
    // The orders ran out: every panel is numbered afresh from the bottom.
    MapFloatingPanelLayouts layouts = m_layouts;
    // Works on a copy instead of calling `store` for each panel, so listeners get one signal and
    // never see half-renumbered orders. Kinds with neither a saved layout nor a geometry are
    // skipped.
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const std::optional<MapFloatingPanelLayout> layout = effectiveLayout(stack.at(i));
        if (!layout)
            continue;
        MapFloatingPanelLayoutChange order;
        order.order = int(i);
        layouts.insert(mapFloatingPanelKindName(stack.at(i)), layout->copyWith(order));
    }
    raised.order = int(kKinds.size());
    // Replaces the entry the loop just wrote for this kind. The others hold their positions, 0 to
    // 5 for six kinds, so 6 puts it above them.
    layouts.insert(mapFloatingPanelKindName(kind), effectiveLayout(kind)->copyWith(raised));
    m_layouts = std::move(layouts);
    Q_EMIT changed();
}

// Drops the collapsed state, lock and order along with the place, and does so for a locked panel
// too. The geometry stays registered, so the panel can be resolved from its initial rectangle at
// once.
void MapFloatingPanelsController::reset(Kind kind)
{
    if (!m_layouts.contains(mapFloatingPanelKindName(kind)))
        return;
    MapFloatingPanelLayouts layouts = m_layouts;
    layouts.remove(mapFloatingPanelKindName(kind));
    m_layouts = std::move(layouts);
    Q_EMIT changed();
}

void MapFloatingPanelsController::resetAll()
{
    if (m_layouts.isEmpty())
        return;
    m_layouts = {};
    Q_EMIT changed();
}

void MapFloatingPanelsController::setMapFocused(bool focused)
{
    if (m_mapFocused == focused)
        return;
    m_mapFocused = focused;
    Q_EMIT changed();
}

void MapFloatingPanelsController::setEdgeSnapping(bool on)
{
    if (m_edgeSnapping == on)
        return;
    m_edgeSnapping = on;
    Q_EMIT changed();
}

void MapFloatingPanelsController::replaceLayouts(const MapFloatingPanelLayouts &layouts)
{
    // All keys are checked before anything is assigned, so a bad one leaves the current layouts
    // untouched.
    for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
        if (!mapFloatingPanelKindFromName(it.key()))
            throw MapViewFormatException(QStringLiteral("Invalid saved map panel layout."));
    }
    if (layouts == m_layouts)
        return;
    m_layouts = layouts;
    Q_EMIT changed();
}

void MapFloatingPanelsController::applyArrangement(MapPanelArrangement arrangement,
                                                   const QRectF &area)
{
    MapFloatingPanelLayouts base;
    // Registered panels without a saved layout enter with their initial one, so the preset can
    // keep their sizes. Saved layouts are inserted afterwards and take precedence.
    for (const auto &[kind, geometry] : m_geometries)
        base.insert(mapFloatingPanelKindName(kind), initialLayout(kind, geometry));
    for (auto it = m_layouts.cbegin(); it != m_layouts.cend(); ++it)
        base.insert(it.key(), it.value());
    // This call can throw for the area, so it has to come before the focus flag is cleared.
    MapFloatingPanelLayouts layouts = mapPanelArrangementLayouts(arrangement, area, base);
    const bool wasFocused = m_mapFocused;
    m_mapFocused = false;
    // Ending map focus is a change in itself and is announced even when the preset leaves the
    // layouts as they were.
    if (!wasFocused && layouts == m_layouts)
        return;
    m_layouts = std::move(layouts);
    Q_EMIT changed();
}
