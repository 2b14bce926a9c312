#pragma once

#include "toolkit/map/lat_lng.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <optional>

// The route and tap geometry of the history map, over the positions of the
// history's records by their place in the history's record list. Plain
// values, so that every rule is testable without a map widget.

// One record as the map sees it: its coordinates as the platform sent them
// (absent when unreadable) and whether the record counts as positioned.
struct HistoryMapPosition
{
    std::optional<double> latitude;
    std::optional<double> longitude;

    // Both present, on the globe and not the 0, 0 of trackers without a fix.
    bool drawable() const;
    // Only for a drawable position.
    LatLng point() const { return {*latitude, *longitude}; }
};

// Places in the history's record list, in order: a route piece to draw and
// to tap.
using HistoryRouteSegment = QList<int>;

// Squared pixel distance from `point` to the piece from `from` to `to`
// (the piece's parameter kept to 0..1; 0 for a piece of no length).
double historySquaredDistanceToPiece(const QPointF &point, const QPointF &from, const QPointF &to);

// The record nearest a tap along the route: the nearer end of the nearest
// piece within 14 px (inclusive), ties to the piece whose nearer end is
// closer, then to the earlier piece. Pieces with an undrawable end are
// skipped; the last record of a segment pairs with itself, so that a lone
// record can be tapped.
std::optional<int> nearestHistoryRouteRecord(const QPointF &tap,
                                             const QList<HistoryMapPosition> &positions,
                                             const QList<HistoryRouteSegment> &segments,
                                             const std::function<QPointF(const LatLng &)> &project);

// The stretch (its place in `stretches`) whose drawn polylines pass within
// 12 px of a tap (inclusive); the later piece wins a tie, so the later
// stretch does.
std::optional<int>
nearestHistorySpeedingStretch(const QPointF &tap, const QList<QList<QList<LatLng>>> &stretches,
                              const std::function<QPointF(const LatLng &)> &project);
