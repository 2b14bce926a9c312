#include "app/live_map/panels/map_tool_panel_rects.h"

namespace {

// Below the header: room for the map controls' strip (48 px and its gaps).
constexpr double kLayersTop = 72;
constexpr double kMeasurementTop = 76;
// From the fleet sidebar, or the map's left edge without one.
constexpr double kSidebarGap = 16;

QRectF besideSidebar(const MapPanelGeometry &geometry, double top, const QSizeF &size)
{
    return QRectF(
        QPointF(geometry.sidebarInset() + kSidebarGap, geometry.inputs().headerBottom + top), size);
}

} // namespace

QRectF mapLayersPanelDefaultRect(const MapPanelGeometry &geometry)
{
    return besideSidebar(geometry, kLayersTop, kMapLayersPanelSize);
}

QRectF mapMeasurementPanelDefaultRect(const MapPanelGeometry &geometry)
{
    return besideSidebar(geometry, kMeasurementTop, kMapMeasurementPanelSize);
}
