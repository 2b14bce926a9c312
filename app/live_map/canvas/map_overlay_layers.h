#pragma once

#include "app/platform_data/recent_trail.h"
#include "toolkit/map/circle_layer.h"
#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"
#include "toolkit/map/marker_layer.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The overlay layers the live map draws between the basemap and the fleet
// markers: the temporary place pin, geofences, delivery routes and stops,
// customer sites, the user's location, the centre of a geofence being
// drawn, and the recent-movement trail of the followed or selected asset.

struct MapPlacePin
{
    QString label;
    LatLng point;
};

struct MapOverlayGeofence
{
    QString id;
    QString name;
    LatLng centre;
    double radiusMetres = 0;
};

struct MapOverlayDeliveryGroup
{
    QString label;
    QColor colour;
    // As the platform sends them: "lat", "lng", "seq", "label", "eta".
    QList<QJsonObject> stops;
    QList<LatLng> route;
    // The line came from road geometry: drawn solid, else dashed.
    bool followsRoads = false;
};

struct MapOverlayInputs
{
    std::optional<MapPlacePin> place;
    // The map tools' visibility switches.
    bool geofencesOn = false;
    bool deliveriesOn = false;
    bool sitesOn = false;
    QList<MapOverlayGeofence> geofences;
    QList<MapOverlayDeliveryGroup> deliveries;
    // "lat", "lng", "site_name", "customer", "on_hire".
    QList<QJsonObject> sites;
    std::optional<LatLng> ownLocation;
    std::optional<LatLng> drawingCentre;
    // The theme's accent colour.
    QColor accent = QColor(0x1f, 0x6f, 0xd1);
    // Account-wide favourites, a client switch or a fleet load hide every
    // overlay but the trail.
    bool hidden = false;
    // Geofence buttons do nothing in the all-clients mode.
    bool geofenceButtonsActive = true;
    // The recent movement window (0: off) and its trail.
    int recentWindowMinutes = 0;
    QList<RecentTrailSegment> trail;
};

// A stop's point when "lat" and "lng" are numbers within range and not both
// 0; the same test the map tools apply to sites.
std::optional<LatLng> mapJsonPoint(const QJsonObject &json);

// Lines painted through the trail's cutting and simplifying pass: each
// segment projected, cut to the view grown by 10 px and simplified to 0.3 px,
// with an optional border under the line and optional dashes.
class SimplifiedLineOverlay : public MapOverlay
{
public:
    struct Line
    {
        QList<RecentTrailSegment> segments;
        QColor colour;
        double width = 3;
        QColor border;
        double borderWidth = 0;
        // Dash and gap lengths in pixels; solid when empty.
        QList<double> dashes;
    };

    const QList<Line> &lines() const { return m_lines; }
    void setLines(QList<Line> lines) { m_lines = std::move(lines); }

    void paint(QPainter &painter, const MapTransform &transform) const override;

private:
    QList<Line> m_lines;
};

// Marker layer whose items can be made to let taps through (while the
// circle selection picks its points).
class PassableMarkerLayer : public MarkerLayer
{
public:
    void setPassable(bool passable) { m_passable = passable; }
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

private:
    bool m_passable = false;
};

// Geofence circles are drawn only: taps inside one reach the map.
class PassiveCircleLayer : public CircleLayer
{
public:
    QString itemAt(const QPointF &, const MapTransform &) const override { return {}; }
    bool hitTest(const QPointF &, const MapTransform &) const override { return false; }
};

// The overlay layers built from inputs. The ids of the point markers tell a
// tap what was hit: "place" (the pin, a layer of its own under the
// circles), "own-location", "drawing-centre", "geofence:<index>",
// "stop:<group>:<index>", "site:<index>".
class MapOverlayLayers
{
public:
    MapOverlayLayers();

    void setInputs(const MapOverlayInputs &inputs);
    const MapOverlayInputs &inputs() const { return m_inputs; }
    // Overlays ignore pointer input while the circle selection picks.
    void setPassable(bool passable);

    // In drawing order: trail, place pin, geofence circles, delivery
    // routes, points.
    QList<const MapOverlay *> overlays() const;
    // Which layers draw anything for the current inputs.
    struct Drawn
    {
        bool trail = false;
        bool routes = false;
        bool circles = false;
        bool points = false;
    };
    Drawn drawn() const
    {
        return {!m_trail.lines().isEmpty(), !m_routes.lines().isEmpty(),
                !m_circles.circles().isEmpty(), !m_points.markers().isEmpty()};
    }
    const MarkerLayer &points() const { return m_points; }
    const MarkerLayer &place() const { return m_place; }

    // The tooltip of a point marker, plain text; empty when it has none.
    QString tooltipFor(const QString &id) const;
    const MapOverlayGeofence *geofenceFor(const QString &id) const;
    // The point a tap on a stop or site fits the camera to.
    std::optional<LatLng> fitPointFor(const QString &id) const;

private:
    MapOverlayInputs m_inputs;
    SimplifiedLineOverlay m_trail;
    SimplifiedLineOverlay m_routes;
    PassableMarkerLayer m_place;
    PassiveCircleLayer m_circles;
    PassableMarkerLayer m_points;
    QHash<QString, QString> m_tooltips;
    QHash<QString, LatLng> m_fitPoints;
};
