#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The floating panels of the map, in their stacking order of a new map.
enum class MapFloatingPanelKind { fleet, details, layers, legend, measurement, controls };

// "fleet", "details", ...: the key of the panel's layout in a map view.
QString mapFloatingPanelKindName(MapFloatingPanelKind kind);
std::optional<MapFloatingPanelKind> mapFloatingPanelKindFromName(const QString &name);

// Left, top, width and height finite, width and height above 0: a rectangle
// panels can be placed in.
bool mapPanelUsableRect(const QRectF &rect);

// A panel sized to its body: no higher than its header and the body's own
// height, so that no empty surface shows below the body whatever the panel's
// default or saved height. Less room than that (a short area, a size the
// user chose) leaves it lower, and the body scrolls.
struct MapPanelBodyFit
{
    // The owner's initial rectangle cut to the fit, so that an unmoved
    // panel keeps its top.
    QRectF initial;
    // The most the panel may be: any width, the fit's height.
    QSizeF maximum;
};
MapPanelBodyFit mapPanelFittedToBody(const QRectF &initial, double headerHeight, double bodyHeight);

// The fields a copy of a layout replaces; the others stay.
struct MapFloatingPanelLayoutChange
{
    std::optional<double> horizontal;
    std::optional<double> vertical;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<bool> collapsed;
    std::optional<bool> locked;
    std::optional<int> order;
};

// Where one floating panel sits: its position as a share (0 to 1) of the
// room the map leaves it, its size in pixels, whether it is collapsed or
// locked, and its place in the stacking order.
class MapFloatingPanelLayout
{
public:
    static constexpr double kMaxSize = 4096;
    static constexpr int kMaxOrder = 1000000;

    // Throws MapViewFormatException "Invalid saved map panel layout." for
    // values outside those ranges or that are not finite.
    explicit MapFloatingPanelLayout(double horizontal = 0, double vertical = 0, double width = 360,
                                    double height = 520, bool collapsed = false,
                                    bool locked = false, int order = 0);

    // "horizontal", "vertical", "width" and "height" are required numbers;
    // "collapsed" and "locked" optional booleans; "order" an optional
    // integer. Throws as the constructor does.
    static MapFloatingPanelLayout fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The keys in order: "horizontal", "vertical", "width", "height",
    // "collapsed", "locked", "order".
    QByteArray toJsonText() const;

    double horizontal() const { return m_horizontal; }
    double vertical() const { return m_vertical; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    bool collapsed() const { return m_collapsed; }
    bool locked() const { return m_locked; }
    int order() const { return m_order; }

    MapFloatingPanelLayout withCollapsed(bool collapsed) const;
    // Validated as the constructor validates.
    MapFloatingPanelLayout copyWith(const MapFloatingPanelLayoutChange &change) const;

    // The panel's rectangle in `area`: its size kept to `minimum` and
    // `maximum` (none, or a dimension that is not finite and above 0: the
    // area's) and to the area, a limit winning over a minimum that does not
    // fit; a collapsed panel is `collapsedHeight` high. Its position takes
    // the shares of the room left. The empty rectangle at the origin when
    // the area is not usable.
    QRectF resolve(const QRectF &area, const std::optional<QSizeF> &maximum, const QSizeF &minimum,
                   double collapsedHeight = 36) const;

    bool operator==(const MapFloatingPanelLayout &other) const = default;

private:
    double m_horizontal;
    double m_vertical;
    double m_width;
    double m_height;
    bool m_collapsed;
    bool m_locked;
    int m_order;
};
