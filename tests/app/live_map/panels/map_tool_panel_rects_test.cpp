/*
 * Checks where the live map's floating panels go by default, against rectangles worked out for
 * several screen sizes. The struct fills the geometry inputs, places the fleet, controls, details
 * and layers rectangles in that order, and then writes the panels back into the inputs. The first
 * test compares the layers panel with its table and looks for overlaps with the controls' strip;
 * the second asks the geometry for the measurement panel's place directly.
 */
#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/panels/map_tool_panel_rects.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = MapFloatingPanelKind;

const QSizeF kRectsMinimum(280, 200);
constexpr double kHeader = 36;

// The live map on the sidebar layout with the layers panel open, its
// panels placed by their defaults as the screen places them, and the map
// controls' default strip found among them.
struct OpenLayers
{
    MapFloatingPanelsController controller;
    MapPanelGeometryInputs in;
    QRectF area;
    QRectF fleet;
    std::optional<QRectF> details;
    QRectF layers;
    QRectF controls;

    OpenLayers(QSizeF screen, double headerBottom, bool selected, double bodyHeight)
    {
        in.screen = screen;
        in.lastLayoutSize = screen;
        in.headerBottom = headerBottom;
        in.assetSelected = selected;
        in.bootstrapLoaded = true;
        in.layersPanelOpen = true;
        // Taken before in.panels is filled, so the defaults follow from the screen and the flags
        // alone; a geometry made from the finished inputs also knows the placed panels.
        const MapPanelGeometry before(in);
        area = before.panelBounds();
        fleet = controller.rectFor(
            Kind::fleet, area,
            QRectF(area.left(), area.top(), before.sidebarWidth(), area.height()), kRectsMinimum,
            kHeader);
        // Has to come before the details panel, whose top is measured from the strip's bottom.
        controls = mapControlsDefaultRect(area, area.left() + before.sidebarWidth());
        if (selected) {
            // Under the controls' strip, as the screen places it.
            const double width = before.detailsWidth();
            const QRectF under(QPointF(area.left(), controls.bottom() + 8), area.bottomRight());
            details = controller.rectFor(
                Kind::details, under,
                QRectF(QPointF(under.right() - width, under.top()), under.bottomRight()),
                kRectsMinimum, kHeader);
        }
        // A body of 240 under the 36 header gives a height of 276; a body of 900 would give 936
        // and is held at 550.
        const MapPanelBodyFit fit
            = mapPanelFittedToBody(mapLayersPanelDefaultRect(before), kHeader, bodyHeight);
        layers = controller.rectFor(Kind::layers, area, fit.initial, kRectsMinimum, kHeader,
                                    fit.maximum);
        in.panels.fleet = fleet;
        in.panels.details = details;
        in.panels.layers = layers;
    }
};

QRectF headerOf(const QRectF &panel)
{
    return QRectF(panel.topLeft(), QSizeF(panel.width(), kHeader));
}

} // namespace

TEST(MapToolPanelRectsTest, TheLayersPanelFitsItsRowsBesideTheSidebarAndTheControlsCoverNoHeader)
{
    struct Case
    {
        const char *name;
        QSizeF screen;
        double headerBottom;
        bool selected;
        double bodyHeight;
        // The layers panel's default place: beside the sidebar, its rows'
        // height under the header, at most 550 or the room below its top.
        QRectF layers;
    };
    const Case cases[] = {
        {"1200 wide, toolbar docked", {1200, 900}, 0, false, 240, {400, 72, 340, 276}},
        {"1200 wide, header toolbar", {1200, 900}, 56, false, 240, {400, 128, 340, 276}},
        {"1200 wide, rows taller than 550", {1200, 900}, 0, false, 900, {400, 72, 340, 550}},
        {"1600 wide", {1600, 1000}, 0, false, 240, {460, 72, 340, 276}},
        {"1600 wide, rows taller than 550", {1600, 1000}, 0, false, 900, {460, 72, 340, 550}},
        {"1200 wide, an asset selected", {1200, 900}, 0, true, 240, {400, 72, 340, 276}},
        {"900 wide: the sidebar gives way to the details",
         {900, 800},
         0,
         true,
         240,
         {16, 72, 340, 276}},
        {"1000 wide, no selection", {1000, 800}, 0, false, 240, {360, 72, 340, 276}},
    };
    for (const Case &c : cases) {
        const OpenLayers map(c.screen, c.headerBottom, c.selected, c.bodyHeight);
        EXPECT_EQ(map.layers, c.layers) << c.name;
        QList<QRectF> headers {headerOf(map.layers)};
        // Asked of the finished inputs, with the details panel in them: where the sidebar is not
        // visible, the fleet panel's header must not count against the strip.
        if (MapPanelGeometry(map.in).sidebarVisible())
            headers.append(headerOf(map.fleet));
        if (map.details)
            headers.append(headerOf(*map.details));
        for (const QRectF &header : std::as_const(headers))
            EXPECT_FALSE(map.controls.intersects(header))
                << c.name << ": " << testing::PrintToString(map.controls) << " over "
                << testing::PrintToString(header);
        EXPECT_FALSE(map.controls.intersects(map.layers)) << c.name;
        // QRectF::intersects is false for an empty rectangle, so the checks above would pass
        // without a strip; contains is false for an empty one too and rules that out.
        EXPECT_TRUE(map.area.contains(map.controls)) << c.name;
    }
}

TEST(MapToolPanelRectsTest, TheMeasurementPanelSitsBesideTheSidebarBelowTheControls)
{
    MapPanelGeometryInputs in;
    in.screen = QSizeF(1600, 1000);
    in.headerBottom = 56;
    EXPECT_EQ(mapMeasurementPanelDefaultRect(MapPanelGeometry(in)), QRectF(460, 132, 320, 360));
    // With the sidebar collapsed its width no longer counts, and the panel starts 16 from the left
    // edge instead of at 460.
    in.sidebarCollapsed = true;
    EXPECT_EQ(mapMeasurementPanelDefaultRect(MapPanelGeometry(in)).left(), 16);
}
