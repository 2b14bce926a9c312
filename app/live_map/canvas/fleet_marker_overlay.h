#pragma once

#include "app/live_map/canvas/fleet_marker_damage.h"
#include "app/live_map/canvas/fleet_marker_plan.h"
#include "app/live_map/canvas/map_marker_sprites.h"
#include "toolkit/map/map_overlay.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <array>
#include <utility>

// The fleet marker layer of the live map: the markers of a plan painted as
// cached sprites in one pass (label, then arrow, then status dot, or the
// cluster's ring), later markers over earlier ones. A tap finds the topmost
// marker whose box holds the point and reports its key.
class FleetMarkerOverlay : public MapOverlay
{
public:
    // The owner repaints the map afterwards.
    void setMarkers(QList<FleetMarker> markers, const FleetMarkerOptions &options, bool flashOn,
                    const QColor &labelInk);
    // Only markers that blink are drawn again.
    void setFlashOn(bool flashOn);
    // The markers let go of the marker list they share, so that its owner
    // can change it in place, and take it back once changed: only records
    // of assets outside every marker may differ. Between the two they are
    // not read.
    void releaseList();
    void rebindList(const QList<LiveMapAsset> &list);
    // The markers, for a new plan to be made in their storage; the layer
    // is not read until setMarkers().
    QList<FleetMarker> takeMarkers() { return std::exchange(m_markers, {}); }
    const QColor &labelInk() const { return m_labelInk; }
    // The pictures the layer keeps, for their memory.
    const MapMarkerSprites &sprites() const { return m_sprites; }

    const QList<FleetMarker> &markers() const { return m_markers; }
    const FleetMarker *markerAt(const QPointF &viewPoint, const MapTransform &transform) const;
    // The box of markers()[index] that takes its taps, in view coordinates.
    QRectF boxAt(qsizetype index, const MapTransform &transform) const;
    const FleetMarker *markerWithKey(const QString &key) const;
    // Whether any marker blinks, so the screen knows to run its blink.
    bool anyBlinking() const { return !m_blinking.isEmpty(); }

    // The markers that paint() draws for `transform`, in its order.
    QList<FleetMarkerStamp> stamps(const MapTransform &transform) const;

    void paint(QPainter &painter, const MapTransform &transform) const override;
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

private:
    // What a cluster's picture shows, for a few slices: a marker of the
    // next plan with the same look takes the picture without asking the
    // picture cache, whose table a frame's painting has pushed out of
    // the processor's caches.
    struct ClusterSignature
    {
        static constexpr int kMaxSlices = 8;
        // -1 when not a cluster or with more slices.
        int slices = -1;
        int total = 0;
        int alerts = 0;
        std::array<QRgb, kMaxSlices> colours {};
        std::array<int, kMaxSlices> counts {};

        static ClusterSignature of(const MapClusterLook &look);
        bool sameAs(const ClusterSignature &other) const;
    };

    struct Drawn
    {
        QPointF world;
        QSizeF box;
        MapSprite body;
        MapSprite label;
        MapSprite arrow;
        // The place of the marker's first asset, and its cluster's look.
        qsizetype first = -1;
        ClusterSignature cluster;
    };

    // `last`, when given, is what the last plan drew with the same first
    // place; the sprites it shares with the marker move over.
    void draw(qsizetype index, bool flashOn, Drawn *last = nullptr);
    // `last` is the same sprite slot of the last plan's marker, if any.
    static void show(MapSprite &shown, const MapSprite &sprite, MapSprite *last = nullptr);
    static void paintDrawn(QPainter &painter, const MapSprite::Target &target, const Drawn &drawn,
                           const QPointF &point, qreal ratio);

    QList<FleetMarker> m_markers;
    QList<Drawn> m_drawn;
    // The last plan's, kept for its storage and for the looks it drew.
    QList<Drawn> m_lastDrawn;
    QList<qsizetype> m_blinking;
    FleetMarkerOptions m_options;
    QColor m_labelInk;
    MapMarkerSprites m_sprites;
    // The look of the cluster drawn last, kept for its storage.
    MapClusterLook m_look;
};
