#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The live map's layout rules: which layout class applies, whether the
// fleet sidebar shows and how wide it is, where floating panels may live,
// which parts of the map panels cover and how much of the map a camera fit
// keeps clear. Pure getters over the screen's state: the screen fills the
// inputs and asks.

inline constexpr double kMapSidebarLayoutWidth = 720;
inline constexpr double kMapSideBySideWidth = 1100;

// The current rectangles of the floating panels, where they have one.
struct MapPanelRects
{
    std::optional<QRectF> fleet;
    std::optional<QRectF> details;
    std::optional<QRectF> layers;
    std::optional<QRectF> measurement;
    std::optional<QRectF> legend;
    std::optional<QRectF> controls;

    bool operator==(const MapPanelRects &) const = default;
};

struct MapPanelGeometryInputs
{
    // The screen (W x H) and its safe-area insets.
    QSizeF screen;
    QMarginsF safeArea;
    // The canvas's last laid-out size; the screen size before the first.
    std::optional<QSizeF> lastLayoutSize;

    // An asset is selected and the fleet still holds it.
    bool assetSelected = false;
    bool assetFollowed = false;
    bool fleetListOpen = false;
    bool sidebarCollapsed = false;
    std::optional<double> sidebarWidthSetting;
    std::optional<double> detailsWidthSetting;
    // All floating panels hidden.
    bool mapFocused = false;

    // The stored header bottom (180 until measured) and the header
    // toolbar's laid-out height, when it has one.
    double headerBottom = 180;
    std::optional<double> headerHeight;
    QList<QRectF> fixedOverlayRects;
    double sheetExtent = 0;

    bool layersPanelOpen = false;
    bool legendOn = false;
    // A measurement is active or finished.
    bool measurementShown = false;
    bool bootstrapLoaded = false;
    MapPanelRects panels;

    bool duoActive = false;
    bool duoCompact = false;
    bool toolbarDocked = false;
    bool landscape = false;

    bool operator==(const MapPanelGeometryInputs &) const = default;
};

class MapPanelGeometry
{
public:
    explicit MapPanelGeometry(MapPanelGeometryInputs inputs);

    const MapPanelGeometryInputs &inputs() const { return m_in; }

    bool usesSidebar() const;
    bool sidebarVisible() const;
    // The fleet list is brought over what it hides: the map in the narrow
    // layout, the asset's details where the wide one has no room for both.
    bool fleetOverlays() const;
    bool mapControlsOnLeft() const;
    bool duoFloatingPanels() const;
    double floatingHeaderTopInset() const;
    double measuredHeaderBottom() const;
    double maxPanelWidth() const;
    double sidebarWidth() const;
    double sidebarInset() const;
    // The asset details panel's width: its setting or 360, kept to
    // 280..maxPanelWidth().
    double detailsWidth() const;
    // The right-hand width the details panel takes beside the map.
    double inspectorInset() const;
    QRectF panelDefaultBounds() const;
    QRectF panelBounds() const;
    QList<QRectF> visiblePanelRects(bool includeControls = false) const;
    QMarginsF cameraPadding() const;
    // The narrow layout's details sheet as a share of the screen's height:
    // at least 0.2, and at most clear of the header (and of the follow
    // banner under it), between 0.54 and 0.92.
    static constexpr double kSheetMinExtent = 0.2;
    double sheetMaxExtent() const;
    double sheetExtentFor(double wanted) const;

private:
    QSizeF layoutSize() const;

    MapPanelGeometryInputs m_in;
};
