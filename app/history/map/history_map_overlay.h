#pragma once

#include "app/history/map/history_map_model.h"
#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"
#include "toolkit/map/map_sprite.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

// What the history map draws above its basemap besides the route of the
// model; the view sets it whenever the selection, the filters or the
// speeding overlay change.
struct HistoryMapScene
{
    struct Line
    {
        QColor colour;
        QList<LatLng> points;
    };
    struct Marker
    {
        LatLng point;
        QColor colour;
        QString tooltip;
    };

    bool speedingOnly = false;
    // Location dots for every map record.
    bool dots = false;
    std::optional<LatLng> highlighted;
    QString highlightedLabel;
    std::optional<LatLng> first;
    std::optional<LatLng> last;
    // The selected or replayed position.
    std::optional<LatLng> selected;
    QList<Line> speedingLines;
    QList<Marker> peaks;
    QList<Marker> refuels;
};

// The history's layers, bottom to top: route lines, the report location
// pin, speeding lines, location dots, endpoints and the position pin,
// speeding peaks and refuels. Routes and dots come from the model's
// per-zoom caches (thinned to distinct pixels), so a repaint costs what is
// drawn, not the history.
class HistoryMapOverlay : public MapOverlay
{
public:
    static constexpr double kRouteWidth = 4;
    static constexpr double kSpeedingWidth = 7;

    HistoryMapOverlay();

    void setModel(const HistoryMapModel *model);
    const HistoryMapScene &scene() const { return m_scene; }
    void setScene(HistoryMapScene scene) { m_scene = std::move(scene); }

    void paint(QPainter &painter, const MapTransform &transform) const override;
    // "peak:<n>" or "refuel:<n>" (places in the scene's lists) under the point.
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;
    QString tooltipAt(const QPointF &viewPoint, const MapTransform &transform) const;

private:
    void paintRoutes(QPainter &painter, const MapTransform &transform) const;
    void paintDots(QPainter &painter, const MapTransform &transform) const;

    const HistoryMapModel *m_model = nullptr;
    HistoryMapScene m_scene;
    MapSprite m_activeDot;
    MapSprite m_idleDot;
    MapSprite m_first;
    MapSprite m_last;
    MapSprite m_pin;
    MapSprite m_refuel;
};
