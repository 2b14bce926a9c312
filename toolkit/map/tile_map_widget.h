#pragma once

#include "toolkit/map/map_camera.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_layer.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class MapOverlay;
class QNetworkAccessManager;

// A raster tile map: a basemap of Web Mercator tiles under painted overlays,
// with an attribution line in the corner. The user pans by dragging and zooms
// with the wheel or a double click, unless the map is made display-only.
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

    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    void setZoomRange(double minZoom, double maxZoom);

    TileLayer &basemap() { return *m_basemap; }
    // An invalid template leaves only the background.
    void setBasemap(const TileUrlTemplate &urlTemplate);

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

Q_SIGNALS:
    void cameraChanged(const MapCamera &camera);
    // A click without a drag; `overlay` is overlayAt() that point, or null.
    void tapped(const LatLng &position, const MapOverlay *overlay);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void requestTiles();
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

    struct Drag
    {
        QPointF start;
        QPointF last;
        bool moved = false;
    };
    std::optional<Drag> m_drag;
};
