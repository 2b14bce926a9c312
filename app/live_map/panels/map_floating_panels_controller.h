#pragma once

#include "app/live_map/panels/map_panel_arrangement.h"
#include "app/map_preferences/map_floating_panel_layout.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

// The edge or corner of a floating panel that a resize drags; `corner` is
// the bottom-right one.
enum class MapFloatingPanelResizeEdge {
    left,
    right,
    top,
    bottom,
    topLeft,
    topRight,
    bottomLeft,
    corner
};

// "left", "right", "top", "bottom", "topLeft", "topRight", "bottomLeft",
// "corner".
QString mapFloatingPanelResizeEdgeName(MapFloatingPanelResizeEdge edge);

// Where the live map's floating panels sit: each panel's saved layout (only
// those the user moved, resized, collapsed, locked, arranged or restored),
// the geometry its owner last gave it, the stacking order, edge snapping and
// map focus (every panel but the controls hidden). Panels without a saved
// layout follow the initial rectangle their owner gives them. Emits
// `changed` after every change and never when nothing changed; `rectFor`,
// called while laying out, never emits.
class MapFloatingPanelsController : public QObject
{
    Q_OBJECT

public:
    static constexpr double kSnapDistance = 16;
    static constexpr double kDefaultCollapsedHeight = 36;

    explicit MapFloatingPanelsController(QObject *parent = nullptr);

    // A copy, by panel kind name.
    MapFloatingPanelLayouts layouts() const { return m_layouts; }
    bool panelEdgeSnapping() const { return m_edgeSnapping; }
    bool mapFocused() const { return m_mapFocused; }

    // Registers the panel's geometry and answers its rectangle.
    QRectF rectFor(MapFloatingPanelKind kind, const QRectF &area, const QRectF &initial,
                   const QSizeF &minimum, double collapsedHeight = kDefaultCollapsedHeight,
                   const std::optional<QSizeF> &maximumSize = std::nullopt);
    // None until the panel's owner registered it.
    std::optional<QRectF> currentRect(MapFloatingPanelKind kind) const;
    bool isCollapsed(MapFloatingPanelKind kind) const;
    bool isLocked(MapFloatingPanelKind kind) const;

    // Keeps the top-left corner where the area allows.
    void setCollapsed(MapFloatingPanelKind kind, bool collapsed);
    void setLocked(MapFloatingPanelKind kind, bool locked);
    // A drag by `offset`, stopping at the area's edges; ignored while locked.
    void move(MapFloatingPanelKind kind, const QPointF &offset);
    // The end of a drag: with edge snapping on, a panel within 16 px of an
    // edge of the area goes flush with it.
    void finishMove(MapFloatingPanelKind kind);
    // Drags one edge or corner; ignored while locked or collapsed.
    void resize(MapFloatingPanelKind kind, const QPointF &offset, MapFloatingPanelResizeEdge edge);
    // A panel sized to its body follows it: the height a raise or a move
    // stored becomes `height` (as far as the panel's maximum and the area
    // allow), with the top where the stored height put it. The content
    // asks, not the user, so a locked panel follows too; a panel without a
    // saved place has none to change.
    void followBody(MapFloatingPanelKind kind, double height);
    // To the top-left (or top-right) corner, locked or not.
    void dock(MapFloatingPanelKind kind, bool right = false);
    void bringToFront(MapFloatingPanelKind kind);
    // `kinds` bottom first.
    QList<MapFloatingPanelKind> ordered(const QList<MapFloatingPanelKind> &kinds) const;
    // Back to the initial place.
    void reset(MapFloatingPanelKind kind);
    void resetAll();
    void setMapFocused(bool focused);
    void setEdgeSnapping(bool on);
    // Restores saved layouts. Throws MapViewFormatException "Invalid saved
    // map panel layout." for a key that names no panel; nothing changes then.
    void replaceLayouts(const MapFloatingPanelLayouts &layouts);
    // Places every panel by the preset and ends map focus. Throws
    // LiveMapArgumentException "Use finite positive bounds." for an area
    // that is not usable; nothing changes then.
    void applyArrangement(MapPanelArrangement arrangement, const QRectF &area);

Q_SIGNALS:
    void changed();

private:
    struct PanelGeometry
    {
        QRectF area;
        QRectF initial;
        QSizeF minimum;
        std::optional<QSizeF> maximum;
        double collapsedHeight = kDefaultCollapsedHeight;
    };

    const PanelGeometry *geometryOf(MapFloatingPanelKind kind) const;
    std::optional<MapFloatingPanelLayout> savedLayout(MapFloatingPanelKind kind) const;
    std::optional<MapFloatingPanelLayout> effectiveLayout(MapFloatingPanelKind kind) const;
    MapFloatingPanelLayout initialLayout(MapFloatingPanelKind kind,
                                         const PanelGeometry &geometry) const;
    static QRectF resolve(const MapFloatingPanelLayout &layout, const PanelGeometry &geometry);
    static MapFloatingPanelLayout capture(const QRectF &rect, const MapFloatingPanelLayout &layout,
                                          const PanelGeometry &geometry);
    void store(MapFloatingPanelKind kind, const MapFloatingPanelLayout &layout);
    int stackKey(MapFloatingPanelKind kind) const;

    MapFloatingPanelLayouts m_layouts;
    // In order of first registration.
    std::vector<std::pair<MapFloatingPanelKind, PanelGeometry>> m_geometries;
    bool m_edgeSnapping = false;
    bool m_mapFocused = false;
};
