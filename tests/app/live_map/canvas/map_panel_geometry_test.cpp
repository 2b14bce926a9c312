/*
 * Checks the arithmetic that lays out panels around the map: which layout applies, how wide panels
 * are, what they cover and how much padding the camera needs. MapPanelGeometry is built from a
 * plain inputs value and then queried, with no widgets involved. The tests build a new geometry
 * after changing the inputs, and the tables place values on either side of a limit.
 */
#include "app/live_map/canvas/map_panel_geometry.h"

#include <gtest/gtest.h>

namespace {

// Fields other than the screen size keep their defaults, so a test sets just what it is about.
MapPanelGeometryInputs screen(double width, double height = 900)
{
    MapPanelGeometryInputs inputs;
    inputs.screen = QSizeF(width, height);
    return inputs;
}

} // namespace

TEST(MapPanelGeometryTest, LayoutClassAndSidebarVisibility)
{
    struct Case
    {
        double width;
        bool selected;
        bool fleetListOpen;
        bool collapsed;
        bool usesSidebar;
        bool visible;
        // The list hides the map or the details: back closes it first.
        bool overlays;
    };
    // The width pairs sit at the limits. The sidebar layout starts at 720, so 719 has none. With
    // an asset selected, 1000 has no room for list and details together: the sidebar stays hidden
    // until the list is opened, and then it overlays. At 1100 both fit. The last row shows that
    // collapsing wins over an open list.
    const Case cases[] = {
        {719, false, false, false, false, false, false},
        {719, false, true, false, false, false, true},
        {720, false, false, false, true, true, false},
        {720, false, true, false, true, true, false},
        {1000, true, false, false, true, false, false},
        {1000, true, true, false, true, true, true},
        {1100, true, false, false, true, true, false},
        {1100, true, true, false, true, true, false},
        {1400, false, false, true, true, false, false},
    };
    for (const Case &c : cases) {
        MapPanelGeometryInputs inputs = screen(c.width);
        inputs.assetSelected = c.selected;
        inputs.fleetListOpen = c.fleetListOpen;
        inputs.sidebarCollapsed = c.collapsed;
        const MapPanelGeometry geometry(inputs);
        EXPECT_EQ(geometry.usesSidebar(), c.usesSidebar) << c.width;
        EXPECT_EQ(geometry.sidebarVisible(), c.visible) << c.width;
        // The list state is printed too, because several widths occur twice in the table.
        EXPECT_EQ(geometry.fleetOverlays(), c.overlays) << c.width << " list " << c.fleetListOpen;
    }
    // Below 720 the duo flag changes nothing: no inset and no floating panels.
    MapPanelGeometryInputs narrow = screen(719);
    narrow.duoActive = true;
    EXPECT_EQ(MapPanelGeometry(narrow).sidebarInset(), 0);
    EXPECT_FALSE(MapPanelGeometry(narrow).duoFloatingPanels());
}

TEST(MapPanelGeometryTest, PanelAndSidebarWidths)
{
    struct Case
    {
        double width;
        bool selected;
        std::optional<double> setting;
        double maxPanel;
        double sidebar;
    };
    // A setting is kept within limits: 500 is cut to the 436 that the panel may take, and 200 is
    // raised to 280. Without a setting the width depends on the screen, 420 at 1400 and 320 at
    // 900. A selected asset lowers the maximum at 1200 but not at 800, where list and details do
    // not stand side by side.
    const Case cases[] = {
        {1400, false, std::nullopt, 600, 420}, {900, false, std::nullopt, 600, 320},
        {1200, true, 500.0, 436, 436},         {1200, false, 200.0, 600, 280},
        {800, true, std::nullopt, 600, 320},
    };
    for (const Case &c : cases) {
        MapPanelGeometryInputs inputs = screen(c.width);
        inputs.assetSelected = c.selected;
        inputs.sidebarWidthSetting = c.setting;
        const MapPanelGeometry geometry(inputs);
        EXPECT_EQ(geometry.maxPanelWidth(), c.maxPanel) << c.width;
        EXPECT_EQ(geometry.sidebarWidth(), c.sidebar) << c.width;
    }
    MapPanelGeometryInputs focused = screen(1400);
    focused.safeArea = QMarginsF(10, 0, 0, 0);
    // The inset is the sidebar width plus 24 plus the left safe area, 454 here; focusing the map
    // takes it all away.
    EXPECT_EQ(MapPanelGeometry(focused).sidebarInset(), 420 + 24 + 10);
    focused.mapFocused = true;
    EXPECT_EQ(MapPanelGeometry(focused).sidebarInset(), 0);
}

TEST(MapPanelGeometryTest, InspectorInsetBesideTheFleetList)
{
    // One pixel below 1100 the inspector reserves nothing; at 1100 it takes 360 plus 24 plus the
    // right safe area of 6, so 390.
    for (const auto &[width, inset] :
         {std::pair {1099.0, 0.0}, std::pair {1100.0, 360.0 + 24 + 6}}) {
        MapPanelGeometryInputs inputs = screen(width);
        inputs.assetSelected = true;
        inputs.fleetListOpen = true;
        inputs.safeArea = QMarginsF(0, 0, 6, 0);
        EXPECT_EQ(MapPanelGeometry(inputs).inspectorInset(), inset) << width;
    }
}

TEST(MapPanelGeometryTest, HeaderBottomAndPanelBounds)
{
    MapPanelGeometryInputs inputs = screen(1200, 800);
    inputs.safeArea = QMarginsF(4, 20, 6, 10);
    EXPECT_EQ(MapPanelGeometry(inputs).measuredHeaderBottom(), 180) << "stored before layout";
    inputs.headerHeight = 56;
    // Once the header has a height, the top safe area counts as well: 56 + 20 + 8 = 84.
    EXPECT_EQ(MapPanelGeometry(inputs).measuredHeaderBottom(), 56 + 20 + 8);
    inputs.toolbarDocked = true;
    EXPECT_EQ(MapPanelGeometry(inputs).measuredHeaderBottom(), 0);

    // The sides leave the safe area plus 12: 4 + 12 = 16 and 1200 - 6 - 12 = 1182. The bottom
    // leaves 10 + 48. The top stays at 188 although the measured header bottom is now 0.
    EXPECT_EQ(MapPanelGeometry(inputs).panelDefaultBounds(),
              QRectF(QPointF(16, 188), QPointF(1182, 742)));
    inputs.duoActive = true;
    EXPECT_EQ(MapPanelGeometry(inputs).panelBounds(), QRectF(QPointF(16, 8), QPointF(1182, 782)));

    // On a screen only 100 high a top of 188 would lie off the screen, so the top is held at 40
    // and the rectangle keeps a height of at least 1.
    MapPanelGeometryInputs tiny = screen(800, 100);
    const QRectF bounds = MapPanelGeometry(tiny).panelDefaultBounds();
    EXPECT_EQ(bounds.top(), 40);
    EXPECT_GE(bounds.bottom(), bounds.top() + 1);
}

TEST(MapPanelGeometryTest, CoveredRectanglesInOrder)
{
    MapPanelGeometryInputs inputs = screen(1400);
    const QRectF fixed(1, 1, 10, 10), fleet(12, 100, 300, 600), details(1000, 100, 360, 600),
        layers(500, 100, 340, 500), legend(500, 600, 300, 230), controls(700, 40, 560, 48);
    inputs.fixedOverlayRects = {fixed};
    // The rectangles are matched to panels by position, so their order matters; the empty slot
    // stands for a panel without a rectangle.
    inputs.panels = {fleet, details, layers, std::nullopt, legend, controls};
    inputs.assetSelected = true;
    inputs.legendOn = true;
    inputs.bootstrapLoaded = true;
    // The layers panel has a rectangle but is not open, so it is left out. The controls count only
    // when the argument asks for them.
    EXPECT_EQ(MapPanelGeometry(inputs).visiblePanelRects(),
              (QList<QRectF> {fixed, fleet, details, legend}));
    EXPECT_EQ(MapPanelGeometry(inputs).visiblePanelRects(true),
              (QList<QRectF> {fixed, fleet, details, legend, controls}));
    // An open layers panel takes the legend's place in the result even though legendOn is still
    // set.
    inputs.layersPanelOpen = true;
    EXPECT_EQ(MapPanelGeometry(inputs).visiblePanelRects(),
              (QList<QRectF> {fixed, fleet, details, layers}));
    inputs.mapFocused = true;
    EXPECT_EQ(MapPanelGeometry(inputs).visiblePanelRects(true), (QList<QRectF> {fixed, controls}));
}

TEST(MapPanelGeometryTest, CameraPadding)
{
    // Sidebar layout: the clear area right of the fleet panel.
    MapPanelGeometryInputs wide = screen(1400, 900);
    wide.headerBottom = 80;
    wide.panels.fleet = QRectF(12, 88, 420, 760);
    // The left value starts at the fleet panel's right edge, 12 + 420 = 432, and the top at the
    // header bottom plus 12. Each side then gets a further 12.
    EXPECT_EQ(MapPanelGeometry(wide).cameraPadding(),
              QMarginsF(432 + 12, 92 + 12, 16 + 12, 48 + 12));

    // Narrow layout with a selected asset in a sheet of 0.54 on 800 px.
    MapPanelGeometryInputs narrow = screen(400, 800);
    narrow.assetSelected = true;
    narrow.sheetExtent = 0.54;
    narrow.headerBottom = 100;
    // The sheet covers 0.54 * 800 = 432 px, but the bottom padding is 360, less than the sheet's
    // height.
    EXPECT_EQ(MapPanelGeometry(narrow).cameraPadding(), QMarginsF(68, 124, 128, 360));
    narrow.assetFollowed = true;
    narrow.duoActive = true;
    narrow.duoCompact = true;
    // Following in the compact duo layout swaps the left and right values and adds 72 at the top;
    // the bottom stays.
    EXPECT_EQ(MapPanelGeometry(narrow).cameraPadding(), QMarginsF(128, 196, 68, 360));

    // Panels over every part still leave 120 x 120 clear.
    MapPanelGeometryInputs covered = screen(1400, 900);
    covered.panels.fleet = QRectF(0, 0, 1400, 900);
    const QMarginsF padding = MapPanelGeometry(covered).cameraPadding();
    // The 24 allows for the margin of 12 on both sides, so the sums may reach 1304 across and 804
    // down.
    EXPECT_LE(padding.left() + padding.right(), 1400 - 120 + 24);
    EXPECT_LE(padding.top() + padding.bottom(), 900 - 120 + 24);
}

TEST(MapPanelGeometryTest, TheDetailsSheetStaysClearOfTheHeader)
{
    struct Case
    {
        double headerBottom;
        bool followed;
        double wanted;
        double extent;
    };
    // In the third row the header alone would leave 1 - 400 / 800 - 0.02 = 0.48, already under the
    // floor of 0.54. In the first the header takes nothing, so the cap of 0.92 decides.
    const Case cases[] = {
        {0, false, 1.0, 0.92}, // never above 0.92
        {100, false, 0.9, 0.855}, // 1 - 100 / 800 - 0.02
        {400, true, 0.9, 0.54}, // the follow banner leaves less, but 0.54 stays
        {100, false, 0.05, 0.2}, // never below 0.2
    };
    for (const Case &c : cases) {
        MapPanelGeometryInputs inputs = screen(600, 800);
        inputs.headerBottom = c.headerBottom;
        inputs.assetFollowed = c.followed;
        // The extent comes from floating-point divisions and subtractions, so it is compared with
        // a tolerance.
        EXPECT_NEAR(MapPanelGeometry(inputs).sheetExtentFor(c.wanted), c.extent, 1e-9)
            << c.headerBottom;
    }
}
