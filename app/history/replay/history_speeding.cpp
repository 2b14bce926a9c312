/*
 * Turns the speeding section of a report into stretches that can be drawn on a history's map, and
 * finds them again from the report's own JSON. For each stretch, fromReport() has a Placer look
 * for a line in three steps: the records between the two named ids, then the records in the time
 * window, then the start, peak and end coordinates stored in the stretch. Lines are split wherever
 * joining two points would claim an unknown path. Stretches and trips are matched by signatures
 * built from their normalised values, so building and looking up must use the same signature
 * functions.
 */
#include "app/history/replay/history_speeding.h"

#include "app/history/records/gauge_time.h"
#include "app/history/replay/history_record_search.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// The longest time between two reports that a line may bridge; exactly 300 s is still bridged.
constexpr std::chrono::seconds longestStep {300};
constexpr QRgb fallbackColour = 0xFFDC3545;

QJsonValue member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1StringView(key));
}

// Trimmed text, where blank text counts as missing, just like a value that is not a string.
std::optional<QString> text(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// A record id as a whole number or a text, so that 1234 and "1234" agree.
std::optional<QString> recordId(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Fractions are no ids. The bound lies just below 2^53, up to which a double holds each
        // whole number exactly, so two different ids cannot merge into one.
        if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9.0e15)
            return std::nullopt;
        return QString::number(static_cast<qint64>(number));
    }
    return text(value);
}

std::optional<double> number(const QJsonValue &value)
{
    return historyNumber(value);
}

// An instant; a time without a zone is the machine's local time, as the
// platform writes this section.
std::optional<HistoryInstant> time(const QJsonValue &value)
{
    // Matches a closing Z or an offset such as +02:00 or -0530.
    static const QRegularExpression zone(QStringLiteral("(?:[Zz]|[+-][0-9]{2}:?[0-9]{2})$"));
    if (!value.isString())
        return std::nullopt;
    const std::optional<HistoryInstant> read = gaugeTime(value);
    if (!read || zone.match(value.toString().trimmed()).hasMatch())
        return read;
    // Read as UTC, the wall clock is right; find the instant the machine
    // showed it.
    using namespace std::chrono;
    // QDateTime holds milliseconds, so the finer part is set aside here and added back at the end:
    // .123456 s goes through as .123 and regains its 456 microseconds. Flooring keeps that rest
    // from being negative for times before 1970 too.
    const sys_time<milliseconds> wholeMillis = floor<milliseconds>(*read);
    const QDateTime wall
        = QDateTime::fromMSecsSinceEpoch(wholeMillis.time_since_epoch().count(), Qt::UTC);
    // The same date and clock time, now taken in the machine's zone. On a machine at UTC+2, 12:00
    // without a zone becomes 10:00 UTC.
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return HistoryInstant(milliseconds(local.toMSecsSinceEpoch())) + (*read - wholeMillis);
}

std::optional<LatLng> coordinates(const QJsonValue &latitudeValue, const QJsonValue &longitudeValue)
{
    const std::optional<double> latitude = number(latitudeValue);
    const std::optional<double> longitude = number(longitudeValue);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    // A pair at zero latitude and zero longitude counts as no position rather than as a place.
    if (std::abs(*latitude) < 1e-10 && std::abs(*longitude) < 1e-10)
        return std::nullopt;
    return LatLng {*latitude, *longitude};
}

// Dereferences both coordinates, so the record must have a position; callers check usable() first.
LatLng positionOf(const AssetHistoryRecord &record)
{
    return LatLng {*record.latitude(), *record.longitude()};
}

// Positioned, and not a report whose counters show a tracker that also
// says it has no fix.
bool usable(const AssetHistoryRecord &record)
{
    if (!record.hasPosition())
        return false;
    // Without either of the two counters the fix status is not consulted, and having a position is
    // enough.
    if (record.property(u"device_rh").isUndefined() && record.property(u"device_odo").isUndefined())
        return true;
    const QJsonValue status = record.property(u"fix_status");
    if (!status.isString())
        return true;
    const QString trimmed = status.toString().trimmed();
    return trimmed != u"0" && trimmed != u"1" && trimmed != u"5";
}

// Expects `a` to be the earlier record; given in the wrong order, the difference is negative and
// the result false.
bool farApart(const AssetHistoryRecord &a, const AssetHistoryRecord &b)
{
    return b.time() - a.time() > longestStep;
}

using Records = std::vector<const AssetHistoryRecord *>;

// True when the records hold an unusable report or too long a silence, meaning that the path
// between them is partly unknown.
bool hasBreak(const Records &records)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!usable(*records[i]) || (i > 0 && farApart(*records[i - 1], *records[i])))
            return true;
    }
    return false;
}

// Whether these records should decide the drawing. A break counts even with fewer than two usable
// records, since the stored coordinates would then be joined straight across it. No records, or
// one usable record alone, give false and let the next source be tried.
bool givesLine(const Records &records)
{
    const auto usableCount = std::count_if(records.begin(), records.end(),
                                           [](const AssetHistoryRecord *r) { return usable(*r); });
    return usableCount >= 2 || hasBreak(records);
}

// Collects points into separate lines: append() extends the current one, end() closes it and
// take() closes the last and hands all of them over.
class Pieces
{
public:
    void end()
    {
        // A single point makes no line and is dropped here.
        if (m_current.size() >= 2)
            m_pieces.push_back(std::move(m_current));
        // Also needed after the move, which leaves the vector in an unspecified state.
        m_current.clear();
    }
    void append(LatLng position)
    {
        // Repeats of the last point are skipped, so an asset that stands still through all its
        // reports ends up with one point and no line.
        if (m_current.empty() || !(m_current.back() == position))
            m_current.push_back(position);
    }
    const std::vector<LatLng> &current() const { return m_current; }
    std::vector<std::vector<LatLng>> take()
    {
        end();
        return std::move(m_pieces);
    }

private:
    std::vector<LatLng> m_current;
    std::vector<std::vector<LatLng>> m_pieces;
};

// A jump of more than 180 degrees is shorter the other way round: 179 to -179 is 2 degrees on the
// globe, but a line between them would cross the whole map.
bool crossesAntimeridian(LatLng a, LatLng b)
{
    return std::abs(a.longitude - b.longitude) > 180;
}

// Splits the records into lines at unusable reports, long silences and the antimeridian. Reports
// at 0, 100 and 500 s give one line of two points; the third follows 400 s of silence, stands
// alone and is dropped.
std::vector<std::vector<LatLng>> recordSegments(const Records &records)
{
    Pieces pieces;
    const AssetHistoryRecord *previous = nullptr;
    for (const AssetHistoryRecord *record : records) {
        if (!usable(*record)) {
            pieces.end();
            // Forgetting the previous record makes the next usable one start afresh, without being
            // compared across the break.
            previous = nullptr;
            continue;
        }
        if (previous != nullptr
            && (farApart(*previous, *record)
                || crossesAntimeridian(positionOf(*previous), positionOf(*record))))
            pieces.end();
        pieces.append(positionOf(*record));
        previous = record;
    }
    return pieces.take();
}

std::vector<std::vector<LatLng>>
snapshotSegments(const std::array<std::optional<LatLng>, 3> &positions)
{
    Pieces pieces;
    for (const std::optional<LatLng> &position : positions) {
        if (!position) {
            // A missing position breaks the line, so without a peak the start and end are not
            // joined and no line results.
            pieces.end();
            continue;
        }
        if (!pieces.current().empty() && crossesAntimeridian(pieces.current().back(), *position))
            pieces.end();
        pieces.append(*position);
    }
    return pieces.take();
}

// Reads #RGB, #RGBA, #RRGGBB and #RRGGBBAA; another length, or anything that is not such text,
// gives the fallback colour.
QRgb colour(const QJsonValue &value)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]+$"));
    if (!value.isString() || !hex.match(value.toString()).hasMatch())
        return fallbackColour;
    QString digits = value.toString().mid(1);
    // The short forms stand for doubled digits: f80 becomes ff8800.
    if (digits.size() == 3 || digits.size() == 4) {
        QString doubled;
        for (const QChar digit : digits)
            doubled.append(digit).append(digit);
        digits = doubled;
    }
    const uint parsed = digits.toUInt(nullptr, 16);
    if (digits.size() == 6)
        return 0xFF000000u | parsed;
    // The text has alpha last while QRgb has it first, so the alpha byte moves to the top:
    // #11223344 becomes 0x44112233.
    if (digits.size() == 8)
        return (parsed >> 8) | ((parsed & 0xFFu) << 24);
    return fallbackColour;
}

// A missing value becomes an explicit null, as in the two helpers below, so each part of a
// signature keeps its place and a missing start cannot pass for a missing end.
QJsonValue jsonText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonTime(const std::optional<HistoryInstant> &value)
{
    return value ? QJsonValue(historyInstantText(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Identifies a stretch by its values after they have been read, so an id written as 1234 or
// "1234", or one instant written in two zones, gives the same signature. The order of the keys is
// part of the signature.
QString stretchSignature(const QJsonObject &stretch)
{
    QJsonArray parts;
    for (const char *key : {"start_record_id", "end_record_id", "peak_record_id"})
        parts.append(jsonText(recordId(member(stretch, key))));
    for (const char *key : {"start", "end"})
        parts.append(jsonTime(time(member(stretch, key))));
    for (const char *key : {"start_lat", "start_lon", "peak_lat", "peak_lon", "end_lat", "end_lon"})
        parts.append(jsonNumber(number(member(stretch, key))));
    return compact(parts);
}

// Only these four values count, so trips that agree in all of them share a signature whatever else
// they hold.
QString tripSignature(const QJsonObject &trip)
{
    return compact({jsonText(text(member(trip, "trip_type"))),
                    jsonTime(time(member(trip, "start"))), jsonTime(time(member(trip, "end"))),
                    jsonText(text(member(trip, "label")))});
}

// Places stretches on one history: its records by id (the first of an id
// wins) and in time order.
class Placer
{
public:
    // Keeps a reference to the history's records and indexes into them, so the history must
    // outlive the Placer and stay unchanged meanwhile.
    explicit Placer(const AssetHistory &history)
        : m_records(history.records())
    {
        m_byId.reserve(m_records.size());
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            if (const std::optional<QString> id = m_records[i].id())
                m_byId.try_emplace(*id, i);
        }
    }

    HistorySpeedingStretch place(const QJsonObject &trip, const QJsonObject &stretchMap,
                                 std::optional<HistoryInstant> start,
                                 std::optional<HistoryInstant> end) const
    {
        HistorySpeedingStretch stretch;
        stretch.stretch = stretchMap;
        stretch.trip = trip;
        stretch.start = start;
        stretch.end = end;
        // Worked out first because the fallback on stored coordinates below uses it as its middle
        // point.
        stretch.peak = peak(stretchMap);

        Records records = byIds(stretchMap);
        // Covers ids that are missing, unknown to this history or both naming one record. The time
        // window needs both times.
        if (!givesLine(records) && start && end)
            records = between(*start, *end);
        std::vector<LatLng> candidates;
        if (givesLine(records)) {
            // The segments may still come out empty, for instance when a break leaves no two
            // usable records together. The points are then all there is to show.
            stretch.segments = recordSegments(records);
            for (const AssetHistoryRecord *record : records) {
                if (usable(*record))
                    candidates.push_back(positionOf(*record));
            }
        } else {
            const std::array<std::optional<LatLng>, 3> snapshot
                = {coordinates(member(stretchMap, "start_lat"), member(stretchMap, "start_lon")),
                   stretch.peak,
                   coordinates(member(stretchMap, "end_lat"), member(stretchMap, "end_lon"))};
            stretch.segments = snapshotSegments(snapshot);
            for (const std::optional<LatLng> &position : snapshot) {
                if (position)
                    candidates.push_back(*position);
            }
        }
        // Adds a peak that lies outside the chosen records; where it is already among the points,
        // distinct() drops the repeat.
        if (stretch.peak)
            candidates.push_back(*stretch.peak);
        stretch.points = distinct(candidates);

        readDriver(trip, stretch);
        stretch.colour = colour(member(stretchMap, "colour"));
        stretch.band = text(member(stretchMap, "band"));
        stretch.peakSpeed = number(member(stretchMap, "peak_speed"));
        stretch.peakOver = number(member(stretchMap, "peak_over"));
        return stretch;
    }

private:
    std::optional<std::size_t> indexOf(const QJsonValue &id) const
    {
        const std::optional<QString> key = recordId(id);
        if (!key)
            return std::nullopt;
        const auto found = m_byId.find(*key);
        return found == m_byId.end() ? std::nullopt : std::optional<std::size_t>(found->second);
    }

    // The records from one named end to the other, in either order.
    Records byIds(const QJsonObject &stretchMap) const
    {
        const std::optional<std::size_t> first = indexOf(member(stretchMap, "start_record_id"));
        const std::optional<std::size_t> last = indexOf(member(stretchMap, "end_record_id"));
        if (!first || !last)
            return {};
        Records records;
        // Both ends are included and may come in either order: indices 7 and 4 give records 4 to
        // 7.
        for (std::size_t i = std::min(*first, *last); i <= std::max(*first, *last); ++i)
            records.push_back(&m_records[i]);
        return records;
    }

    // The records from start to end, both included; the list is empty when none falls in that
    // time.
    Records between(HistoryInstant start, HistoryInstant end) const
    {
        Records records;
        const qsizetype last = historyFirstRecordAfter(m_records, end);
        for (qsizetype i = historyFirstRecordAtOrAfter(m_records, start); i < last; ++i)
            records.push_back(&historyRecordAt(m_records, i));
        return records;
    }

    // Coordinates given in the stretch win over the record named as the peak, which serves only if
    // it is usable.
    std::optional<LatLng> peak(const QJsonObject &stretchMap) const
    {
        if (const std::optional<LatLng> given
            = coordinates(member(stretchMap, "peak_lat"), member(stretchMap, "peak_lon")))
            return given;
        const std::optional<std::size_t> index = indexOf(member(stretchMap, "peak_record_id"));
        if (!index || !usable(m_records[*index]))
            return std::nullopt;
        return positionOf(m_records[*index]);
    }

    // Keeps the first of equal positions and the order of the rest; positions must match exactly
    // to count as equal.
    static std::vector<LatLng> distinct(const std::vector<LatLng> &positions)
    {
        std::vector<LatLng> points;
        std::set<std::pair<double, double>> seen;
        for (const LatLng &position : positions) {
            if (seen.insert({position.latitude, position.longitude}).second)
                points.push_back(position);
        }
        return points;
    }

    static void readDriver(const QJsonObject &trip, HistorySpeedingStretch &stretch)
    {
        const QJsonValue operatorValue = member(trip, "operator");
        // An operator object replaces the trip's own driver fields entirely: if it has no name,
        // the driver stays unset rather than coming from the trip.
        if (!operatorValue.isObject()) {
            stretch.driver = text(member(trip, "driver"));
            stretch.driverSource = text(member(trip, "driver_source"));
            return;
        }
        const QJsonObject operatorMap = operatorValue.toObject();
        stretch.driver = text(member(operatorMap, "name"));
        stretch.driverSource = text(member(operatorMap, "source_label"));
        // The readable label comes first, the plain source only in its absence.
        if (!stretch.driverSource)
            stretch.driverSource = text(member(operatorMap, "source"));
    }

    const std::vector<AssetHistoryRecord> &m_records;
    std::unordered_map<QString, std::size_t> m_byId;
};

} // namespace

// Compares by content, so a trip map read again from the same report still matches.
bool HistorySpeedingStretch::belongsToTrip(const QJsonObject &tripMap) const
{
    return m_tripSignature == tripSignature(tripMap);
}

HistorySpeedingOverlay::HistorySpeedingOverlay()
    : m_stretches(std::make_shared<const std::vector<HistorySpeedingStretch>>())
{ }

HistorySpeedingOverlay::HistorySpeedingOverlay(std::vector<HistorySpeedingStretch> stretches)
    : m_stretches(std::make_shared<const std::vector<HistorySpeedingStretch>>(std::move(stretches)))
{ }

HistorySpeedingOverlay HistorySpeedingOverlay::fromReport(const AssetHistory &history,
                                                          const QJsonObject &section)
{
    const QJsonValue trips = member(section, "trips");
    // A section that is not ready gives an empty overlay, as does one without a list of trips.
    if (member(section, "state").toString() != u"ready" || !trips.isArray())
        return {};
    const Placer placer(history);
    std::vector<HistorySpeedingStretch> stretches;
    const QJsonArray tripList = trips.toArray();
    for (qsizetype tripIndex = 0; tripIndex < tripList.size(); ++tripIndex) {
        const QJsonValue tripValue = tripList.at(tripIndex);
        const QJsonValue stretchesValue
            = tripValue.toObject().value(QLatin1StringView("stretches"));
        // Skipped entries still use up their index, here and for stretches below, so the numbers
        // in a key are positions in the report.
        if (!tripValue.isObject() || !stretchesValue.isArray())
            continue;
        const QJsonObject trip = tripValue.toObject();
        const QString tripKey = tripSignature(trip);
        const QJsonArray stretchList = stretchesValue.toArray();
        for (qsizetype stretchIndex = 0; stretchIndex < stretchList.size(); ++stretchIndex) {
            const QJsonValue stretchValue = stretchList.at(stretchIndex);
            if (!stretchValue.isObject())
                continue;
            const QJsonObject stretchMap = stretchValue.toObject();
            const std::optional<HistoryInstant> start = time(member(stretchMap, "start"));
            const std::optional<HistoryInstant> end = time(member(stretchMap, "end"));
            // Drops only a stretch known to run backwards; one with a missing time, or with equal
            // times, is kept and may still be placed by its record ids.
            if (start && end && *end < *start)
                continue;
            HistorySpeedingStretch stretch = placer.place(trip, stretchMap, start, end);
            stretch.m_signature = stretchSignature(stretchMap);
            stretch.m_tripSignature = tripKey;
            // The two indices keep keys apart even when two stretches have equal signatures. The
            // signature is filled in last because it can hold text from the report, in which a
            // later arg() would replace a sequence such as %1.
            stretch.key = QStringLiteral("%1:%2:%3")
                              .arg(tripIndex)
                              .arg(stretchIndex)
                              .arg(stretch.m_signature);
            stretches.push_back(std::move(stretch));
        }
    }
    return HistorySpeedingOverlay(std::move(stretches));
}

const HistorySpeedingStretch *
HistorySpeedingOverlay::stretchFor(const QJsonObject &stretchMap) const
{
    const QString signature = stretchSignature(stretchMap);
    // The first match wins when several stretches share a signature. The pointer leads into the
    // vector behind `m_stretches` and lasts no longer than that vector.
    for (const HistorySpeedingStretch &stretch : *m_stretches) {
        if (stretch.m_signature == signature)
            return &stretch;
    }
    return nullptr;
}

// Gives the stretches in report order. Trips with equal signatures cannot be told apart here, so
// the result then holds the stretches of all of them.
std::vector<const HistorySpeedingStretch *>
HistorySpeedingOverlay::forTrip(const QJsonObject &tripMap) const
{
    const QString signature = tripSignature(tripMap);
    std::vector<const HistorySpeedingStretch *> stretches;
    for (const HistorySpeedingStretch &stretch : *m_stretches) {
        if (stretch.m_tripSignature == signature)
            stretches.push_back(&stretch);
    }
    return stretches;
}
