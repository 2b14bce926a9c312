/*
 * Computes the layouts of a preset arrangement as a pure function: it reads the current layouts
 * and the area and returns a changed copy, leaving it to the caller to store it. Fleet and details
 * get new sizes and go to the top corners, the tool panels and the controls go to the bottom, and
 * locks and stacking orders carry over from the current layouts.
 */
#include "app/live_map/panels/map_panel_arrangement.h"

#include "app/platform_data/live_map_exception.h"

#include <algorithm>
#include <array>

namespace {

constexpr double kHeightShare = 0.92;
constexpr double kMinHeight = 240;
constexpr double kToolPanelWidth = 280;
constexpr double kToolPanelHeight = 320;

// `mapPanelArrangementName` looks entries up by position and the reverse lookup reads the stored
// value, so the rows must stay in enum order.
const std::array<std::pair<MapPanelArrangement, const char16_t *>, 3> kNames {{
    {MapPanelArrangement::mapFirst, u"mapFirst"},
    {MapPanelArrangement::fleetDesk, u"fleetDesk"},
    {MapPanelArrangement::assetInspection, u"assetInspection"},
}};

double dimension(double value)
{
    return std::clamp(value, 1.0, MapFloatingPanelLayout::kMaxSize);
}

// Keeps what a preset does not set, such as lock and order. A kind without an entry starts from
// the default layout with its own number as order.
MapFloatingPanelLayout baseOf(const MapFloatingPanelLayouts &current, MapFloatingPanelKind kind)
{
    const auto found = current.constFind(mapFloatingPanelKindName(kind));
    if (found != current.cend())
        return *found;
    MapFloatingPanelLayoutChange order;
    order.order = int(kind);
    return MapFloatingPanelLayout().copyWith(order);
}

} // namespace

QString mapPanelArrangementName(MapPanelArrangement arrangement)
{
    return QString::fromUtf16(kNames.at(std::size_t(arrangement)).second);
}

std::optional<MapPanelArrangement> mapPanelArrangementFromName(const QString &name)
{
    for (const auto &[arrangement, text] : kNames) {
        if (name == QStringView(text))
            return arrangement;
    }
    // The comparison is exact and case-sensitive; an unknown name gives an empty result, not a
    // default preset.
    return std::nullopt;
}

MapFloatingPanelLayouts mapPanelArrangementLayouts(MapPanelArrangement arrangement,
                                                   const QRectF &area,
                                                   const MapFloatingPanelLayouts &current)
{
    if (!mapPanelUsableRect(area))
        throw LiveMapArgumentException(QStringLiteral("bounds"),
                                       QStringLiteral("Use finite positive bounds."));
    using K = MapFloatingPanelKind;
    const bool fleetDesk = arrangement == MapPanelArrangement::fleetDesk;
    const bool inspection = arrangement == MapPanelArrangement::assetInspection;
    // An area 1000 high gives 920. One of 200 gives 240, more than the area itself, so the final
    // fit is left to resolving the layout.
    const double height = dimension(std::max(kMinHeight, area.height() * kHeightShare));
    // In `fleetDesk`, an area 1000 wide gives 440, one of 600 is raised to 360 and one of 2000 is
    // held at 720.
    const double fleetWidth
        = fleetDesk ? dimension(std::clamp(area.width() * 0.44, 360.0, 720.0)) : 320;
    const double detailsWidth = inspection
        ? dimension(std::clamp(area.width() * 0.42, 360.0, 560.0))
        : dimension(std::clamp(area.width() * 0.30, 320.0, 420.0));

    MapFloatingPanelLayouts result = current;
    // Reads the base from `current` and writes to `result`. Locked panels are placed as well,
    // since the lock is carried along but not consulted.
    const auto place = [&](K kind, double horizontal, double vertical, double width,
                           double panelHeight, bool collapsed) {
        MapFloatingPanelLayoutChange change;
        change.horizontal = horizontal;
        change.vertical = vertical;
        change.width = dimension(width);
        change.height = dimension(panelHeight);
        change.collapsed = collapsed;
        result.insert(mapFloatingPanelKindName(kind), baseOf(current, kind).copyWith(change));
    };
    // A collapsed panel still receives the full height, which is then ready for when it is
    // expanded.
    place(K::fleet, 0, 0, fleetWidth, height, !fleetDesk);
    place(K::details, 1, 0, detailsWidth, height, arrangement == MapPanelArrangement::mapFirst);
    const auto toolPanel = [&](K kind, double horizontal) {
        // A panel that already has a layout keeps its size and only moves and collapses; 280 by
        // 320 is used for one without.
        const bool known = current.contains(mapFloatingPanelKindName(kind));
        const MapFloatingPanelLayout base = baseOf(current, kind);
        place(kind, horizontal, 1, known ? base.width() : kToolPanelWidth,
              known ? base.height() : kToolPanelHeight, true);
    };
    toolPanel(K::layers, 1);
    toolPanel(K::legend, 0);
    toolPanel(K::measurement, 1);

    // These values count only when the controls have no current layout. Otherwise their size, lock
    // and order are kept, and just the place, centred at the bottom, and the expanded state are
    // set.
    MapFloatingPanelLayout controls = MapFloatingPanelLayout(0, 0, 560, 36, false, false, 5);
    if (const auto found = current.constFind(mapFloatingPanelKindName(K::controls));
        found != current.cend())
        controls = *found;
    MapFloatingPanelLayoutChange change;
    change.horizontal = 0.5;
    change.vertical = 1;
    change.collapsed = false;
    result.insert(mapFloatingPanelKindName(K::controls), controls.copyWith(change));
    return result;
}
