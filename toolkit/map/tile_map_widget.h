#pragma once

#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_camera.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_layer.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class MapOverlay;
class MapWidgetLayer;
class QNetworkAccessManager;

// What a point of the map hits: the overlay painted last that has an item
// there, and that item's id (empty for an overlay without ids).
struct MapHit
{
    const MapOverlay *overlay = nullptr;
    QString itemId;

    explicit operator bool() const { return overlay != nullptr; }
};

// A raster tile map: a basemap of Web Mercator tiles, widget layers above it
// (other map engines) and painted overlays above those, with an attribution
// line in the corner. The user pans by dragging and zooms with the wheel or a
// double click, unless the map is made display-only.
class TileMapWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kLowestZoom = 0;
    static constexpr double kHighestZoom = 24;

    // Tiles load through `network` when given (it must outlive the widget).
    explicit TileMapWidget(QWidget *parent = nullptr, QNetworkAccessManager *network = nullptr);
    ~TileMapWidget() override;

    const MapCamera &camera() const { return m_camera; }
    // The zoom is kept to the widget's range, the latitude to the
    // projection's limit and the longitude to -180..180.
    void setCamera(const MapCamera &camera);
    MapTransform transform() const { return MapTransform(m_camera, QSizeF(size())); }

    // Shows all of `bounds` inside the view less `padding` (see
    // MapTransform::fitting), zoomed in no further than `maxZoom` and kept to
    // the widget's range.
    void fitBounds(const LatLngBounds &bounds, const QMarginsF &padding = {},
                   double maxZoom = kHighestZoom);

    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    void setZoomRange(double minZoom, double maxZoom);

    TileLayer &basemap() { return *m_basemap; }
    // An invalid template leaves only the background.
    void setBasemap(const TileUrlTemplate &urlTemplate);
    // Loads the basemap's tiles in view again (TileLayer::reload()).
    void reloadBasemap();

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

    QString attribution() const { return m_attribution; }
    void setAttribution(const QString &text);
    // Room kept free at the edges; the attribution sits in the bottom-right
    // corner of what remains.
    QMarginsF attributionInsets() const { return m_attributionInsets; }
    void setAttributionInsets(const QMarginsF &insets);
    // Where the attribution is drawn; empty without one.
    QRectF attributionRect() const;

    bool isInteractive() const { return m_interactive; }
    // A display-only map leaves pointer events to the widgets beneath.
    void setInteractive(bool interactive);

    // Overlays are painted in the order added; the widget does not own them.
    void addOverlay(const MapOverlay *overlay);
    void removeOverlay(const MapOverlay *overlay);
    // The last-painted overlay that has something under `viewPoint`.
    const MapOverlay *overlayAt(const QPointF &viewPoint) const;
    MapHit hitAt(const QPointF &viewPoint) const;

    // Widget layers stack in the order added, above the tiles and below
    // every overlay. The map becomes the layer's parent (so it owns it),
    // keeps it at its own size and tells it every camera and size change.
    void addWidgetLayer(MapWidgetLayer *layer);
    QList<MapWidgetLayer *> widgetLayers() const;

Q_SIGNALS:
    void cameraChanged(const MapCamera &camera);
    // A click without a drag; `overlay` is overlayAt() that point, or null.
    void tapped(const LatLng &position, const MapOverlay *overlay);
    // A click without a drag on an overlay's item: hitAt() that point.
    void itemTapped(const MapHit &hit);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class OverlayCanvas;

    void requestTiles();
    void followCamera();
    // The background and tiles of the current camera, composed once and
    // copied on every repaint until the camera, the size or a tile changes:
    // most repaints only move markers.
    const QPixmap &composedBasemap(qreal devicePixelRatio);
    void invalidateBasemap();
    void paintOverlays(QPainter &painter) const;
    void paintTiles(QPainter &painter, const MapTransform &transform) const;
    void paintAttribution(QPainter &painter) const;

    MapCamera m_camera;
    double m_minZoom = kLowestZoom;
    double m_maxZoom = kHighestZoom;
    TileLayer *m_basemap = nullptr;
    QColor m_background;
    QString m_attribution;
    QMarginsF m_attributionInsets;
    bool m_interactive = true;
    QList<const MapOverlay *> m_overlays;
    QList<QPointer<MapWidgetLayer>> m_widgetLayers;
    OverlayCanvas *m_canvas = nullptr;
    QPixmap m_composed;
    bool m_composedStale = true;

    struct Drag
    {
        QPointF start;
        QPointF last;
        bool moved = false;
    };
    std::optional<Drag> m_drag;
};
