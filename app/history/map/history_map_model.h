#pragma once

#include "app/history/map/history_map_geometry.h"
#include "app/history/records/asset_history_window.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPolygonF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AssetHistory;

// What the map needs of one loaded history, taken once when it loads: per
// record (by its place in the history's record list) its time, position and
// whether ignition or movement was on; the positioned records; and the
// records of each local trip.
struct HistoryMapSource
{
    static std::shared_ptr<const HistoryMapSource> fromHistory(const AssetHistory &history);

    QList<HistoryInstant> times;
    QList<HistoryMapPosition> positions;
    QList<bool> active;
    QList<int> positioned;
    QList<HistoryRouteSegment> trips;

    // The first place whose time is not before `time` (the record count
    // when none).
    int lowerBound(HistoryInstant time) const;
    // The first place whose time is after `time`.
    int upperBound(HistoryInstant time) const;
};

// The selected trip as the map reads it: its span, both ends included.
struct HistoryMapTripSpan
{
    HistoryInstant start;
    HistoryInstant end;

    bool contains(HistoryInstant time) const { return time >= start && time <= end; }
    friend bool operator==(const HistoryMapTripSpan &, const HistoryMapTripSpan &) = default;
};

// One route line: its colour and the records it passes through.
struct HistoryRouteLine
{
    QColor colour;
    QList<int> records;
};

// A location dot in world pixels at one zoom level.
struct HistoryMapDot
{
    QPointF world;
    bool active = false;
};

// The record sets the map draws and taps, kept for one (history, selected
// trip, event filters) and computed again only when one of them changes, so
// that a replay tick or a camera move costs nothing proportional to the
// history. Route paths are projected and thinned once per zoom level.
class HistoryMapModel
{
public:
    // Route palette, by local trip index modulo 7.
    static QColor paletteColour(int tripIndex);
    static const QColor kFilteredRouteColour;

    // `visible` tells whether the event filters show a record; it is asked
    // only when `filterKey` (the active filters' names) is new, and only
    // while that key is not empty.
    void update(std::shared_ptr<const HistoryMapSource> source,
                std::optional<HistoryMapTripSpan> trip, const QString &filterKey,
                const std::function<bool(int record)> &visible);

    const HistoryMapSource *source() const { return m_source.get(); }
    bool filtered() const { return !m_filterKey.isEmpty(); }
    const std::optional<HistoryMapTripSpan> &trip() const { return m_trip; }
    // Positioned records inside the trip that the filters show.
    const QList<int> &mapRecords() const { return m_mapRecords; }
    // Pieces for drawing filtered routes and for taps.
    const QList<HistoryRouteSegment> &routeSegments() const { return m_segments; }
    std::optional<int> selectedTripIndex() const { return m_selectedTripIndex; }
    const QList<HistoryRouteLine> &routeLines() const { return m_lines; }
    bool isVisible(int record) const;
    // Changes whenever the sets above are computed again.
    quint64 generation() const { return m_generation; }

    // The route lines' drawable points in world pixels at `zoom`, one
    // polygon per line, with points closer than half a pixel to the last
    // kept one dropped.
    const QList<QPolygonF> &routePaths(int zoom) const;
    // The map records' dots in world pixels at `zoom`, in record order,
    // keeping only the last dot of each pixel (the one drawn on top).
    const QList<HistoryMapDot> &dots(int zoom) const;

private:
    void recompute(const std::function<bool(int record)> &visible);
    QList<HistoryRouteSegment> baseSegments() const;
    QList<HistoryRouteSegment> filteredRuns(const QList<HistoryRouteSegment> &base) const;

    std::shared_ptr<const HistoryMapSource> m_source;
    std::optional<HistoryMapTripSpan> m_trip;
    QString m_filterKey;
    bool m_computed = false;
    quint64 m_generation = 0;
    QList<bool> m_visible;
    QList<int> m_mapRecords;
    QList<HistoryRouteSegment> m_segments;
    std::optional<int> m_selectedTripIndex;
    QList<HistoryRouteLine> m_lines;
    mutable QHash<int, QList<QPolygonF>> m_paths;
    mutable QHash<int, QList<HistoryMapDot>> m_dots;
};
