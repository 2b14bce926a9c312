#pragma once

#include "app/history/records/asset_history.h"
#include "toolkit/map/lat_lng.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <span>

// A stretch of the trail: at least two points, none equal to the one before.
using RecentTrailSegment = QList<LatLng>;

// The polylines of an asset's movement between `start` and `end` (both
// included) behind its marker, from `records` in record-time order. A
// report without a usable position or fix, or a gap of more than ten
// minutes, breaks the trail; stretches of a single point are left out.
QList<RecentTrailSegment> recentTrailSegments(std::span<const AssetHistoryRecord> records,
                                              HistoryInstant start, HistoryInstant end);

// The view point of a position for the current camera.
using TrailProjection = std::function<QPointF(const LatLng &)>;

// The trail as view polylines ready to paint: each segment projected, cut
// to the pieces that cross `viewport`, and simplified: points closer than
// `tolerance` pixels to the last one kept go, then those that lie within
// `tolerance` of the line through their neighbours kept (Douglas-Peucker).
QList<QPolygonF> recentTrailPolylines(const QList<RecentTrailSegment> &segments,
                                      const TrailProjection &project, const QRectF &viewport,
                                      double tolerance = 1);
