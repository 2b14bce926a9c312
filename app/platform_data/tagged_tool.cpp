#include "app/platform_data/tagged_tool.h"

#include "app/platform_data/map_json.h"

#include <GeographicLib/Geodesic.hpp>

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

constexpr qint64 kVisitGapMs = 900 * 1000;
constexpr qint64 kMaxBeaconId = std::numeric_limits<qint32>::max();
constexpr double kVisitMetres = 150;

bool isAbsentToolValue(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

bool isNumberOrAbsent(const QJsonValue &value)
{
    return isAbsentToolValue(value) || value.isDouble();
}

std::optional<QDateTime> tagTime(const QJsonValue &value)
{
    if (isAbsentToolValue(value))
        return std::nullopt;
    return detail::parseIsoDateTime(detail::jsonText(value), false);
}

std::optional<int> truncated(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    return static_cast<int>(std::clamp(number, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

bool sameReceiver(const ToolReader &a, const ToolReader &b)
{
    if (a.assetId() || b.assetId())
        return a.assetId() && b.assetId() && *a.assetId() == *b.assetId();
    return a.name() == b.name();
}

// The distance on a plane tangent to WGS-84 at the pair's mean latitude:
// within millimetres of the geodesic over the few hundred metres where it is
// used, far off only where it says so (near the poles, across long spans).
std::optional<double> planeMetres(const MapPosition &a, const MapPosition &b)
{
    constexpr double kAxis = 6378137.0;
    constexpr double kEccentricity2 = 6.69437999014e-3;
    constexpr double kRadians = std::numbers::pi / 180;
    double longitudes = b.longitude - a.longitude;
    if (longitudes > 180)
        longitudes -= 360;
    else if (longitudes < -180)
        longitudes += 360;
    const double latitude = (a.latitude + b.latitude) / 2 * kRadians;
    if (std::abs(longitudes) > 1 || std::abs(b.latitude - a.latitude) > 1
        || std::abs(latitude) > 89 * kRadians)
        return std::nullopt;
    const double sine = std::sin(latitude);
    const double w = std::sqrt(1 - kEccentricity2 * sine * sine);
    const double meridian = kAxis * (1 - kEccentricity2) / (w * w * w);
    const double normal = kAxis / w;
    return std::hypot((b.latitude - a.latitude) * kRadians * meridian,
                      longitudes * kRadians * normal * std::cos(latitude));
}

// WGS-84's inverse problem always converges, so nearly antipodal readings
// come out as far apart as they are instead of failing. It is solved only
// for pairs the plane cannot tell apart from the limit.
bool closeInPlace(const ToolReader &a, const ToolReader &b)
{
    if (!a.position() || !b.position())
        return true;
    if (const std::optional<double> plane = planeMetres(*a.position(), *b.position())) {
        if (*plane < kVisitMetres - 5)
            return true;
        if (*plane > kVisitMetres + 5)
            return false;
    }
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.position()->latitude, a.position()->longitude,
                                             b.position()->latitude, b.position()->longitude,
                                             metres);
    if (!std::isfinite(metres))
        metres = 0;
    return std::round(metres) <= kVisitMetres;
}

BeaconSightingSession buildSession(QList<ToolReader> group, qsizetype index)
{
    BeaconSightingSession session {
        .id = {},
        .readerName = group.first().name(),
        .latest = group.first(),
        .earliest = group.last(),
        .position = std::nullopt,
        .strongestRssi = std::nullopt,
        .bestBars = 0,
        .sightings = {},
    };
    for (const ToolReader &reading : group) {
        if (!session.position)
            session.position = reading.position();
        if (reading.rssiDbm())
            session.strongestRssi
                = std::max(session.strongestRssi.value_or(*reading.rssiDbm()), *reading.rssiDbm());
        session.bestBars = std::max(session.bestBars, reading.effectiveBars());
    }
    const ToolReader &latest = session.latest;
    const QString receiver = latest.assetId() ? *latest.assetId() : latest.name();
    const qint64 time = latest.observedAt() ? latest.observedAt()->toMSecsSinceEpoch() : index;
    session.id = QStringLiteral("visit-") + receiver + u'-' + QString::number(time) + u'-'
        + QString::number(index);
    session.sightings = std::move(group);
    return session;
}

} // namespace

std::optional<QString> beaconObjectId(const QJsonValue &value)
{
    const std::optional<QString> text = detail::jsonIdText(value);
    if (!text || text->isEmpty() || text->size() > 10 || text->front() == u'0')
        return std::nullopt;
    // Ten digits at most fit a 64-bit number: read here, without the copy
    // of the text that its conversion makes.
    qint64 number = 0;
    for (QChar c : *text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number > kMaxBeaconId)
        return std::nullopt;
    return text;
}

BeaconId beaconIdNumber(const std::optional<QString> &text)
{
    return text ? BeaconId(text->toInt()) : 0;
}

namespace {

// beaconIdNumber(beaconObjectId(value)), without the text of an integer id:
// every tag and each of its readings holds a few, and their texts made a
// tenth of a fleet's first read of its tags. An integer's text is its
// decimal digits, which name an object id from 1 up.
BeaconId beaconIdOf(const QJsonValue &value)
{
    if (value.isString())
        return beaconIdNumber(beaconObjectId(value));
    if (!detail::isJsonInteger(value))
        return 0;
    const qint64 number = value.toInteger();
    return number >= 1 && number <= kMaxBeaconId ? BeaconId(number) : 0;
}

} // namespace

std::optional<ToolReader> ToolReader::fromJson(const QJsonObject &json)
{
    const QJsonValue rssi = json.value(QLatin1String("rssi_dbm"));
    const QJsonValue bars = json.value(QLatin1String("signal_bars"));
    if (!isNumberOrAbsent(rssi) || !isNumberOrAbsent(bars))
        return std::nullopt;
    ToolReader reader;
    reader.m_assetId = beaconIdOf(json.value(QLatin1String("asset_id")));
    reader.m_name = QStringLiteral("Unknown receiver");
    for (const char *key : {"name", "reader_name"}) {
        const QJsonValue name = json.value(QLatin1String(key));
        if (!isAbsentToolValue(name)) {
            reader.m_name = detail::jsonText(name);
            break;
        }
    }
    reader.m_position = TaggedTool::positionOf(json);
    reader.m_observedAt = tagTime(json.value(QLatin1String("observed_at")));
    reader.m_rssiDbm = truncated(rssi);
    reader.m_signalBars = qint8(std::clamp(truncated(bars).value_or(0), 0, 4));
    // Made once: a value of a text is a container of its own, made anew on
    // each reading before.
    static const QJsonValue recent(QStringLiteral("recent"));
    if (json.value(QLatin1String("state")) == recent)
        reader.m_freshUntil = tagTime(json.value(QLatin1String("fresh_until")));
    return reader;
}

bool ToolReader::recent(const QDateTime &now) const
{
    return m_freshUntil && *m_freshUntil > now;
}

int ToolReader::effectiveBars() const
{
    if (m_signalBars > 0)
        return m_signalBars;
    if (!m_rssiDbm)
        return 0;
    if (*m_rssiDbm >= -65)
        return 4;
    if (*m_rssiDbm >= -75)
        return 3;
    if (*m_rssiDbm >= -85)
        return 2;
    return 1;
}

ToolReader ToolReader::withPosition(std::optional<MapPosition> position) const
{
    ToolReader copy = *this;
    copy.m_position = position;
    return copy;
}

void TaggedTool::shareReaderName(ToolReader &latest, const QList<ToolReader> &readers)
{
    // The last sighting's receiver is as a rule one of the readers: one
    // string for both, where a fleet's map holds every tag.
    for (const ToolReader &reader : readers) {
        if (reader.m_name == latest.m_name) {
            latest.m_name = reader.m_name;
            return;
        }
    }
}

std::optional<TaggedTool> TaggedTool::fromJson(const QJsonObject &json)
{
    const QJsonValue name = json.value(QLatin1String("name"));
    const QJsonValue assetName = json.value(QLatin1String("asset_name"));
    const QJsonValue readers = json.value(QLatin1String("readers"));
    const QJsonValue position = json.value(QLatin1String("position"));
    const BeaconId id = beaconIdOf(json.value(QLatin1String("id")));
    if (id == 0 || !name.isString() || !(isAbsentToolValue(assetName) || assetName.isString())
        || !(isAbsentToolValue(readers) || readers.isArray())
        || !(isAbsentToolValue(position) || position.isObject()))
        return std::nullopt;
    TaggedTool tool;
    tool.m_id = id;
    tool.m_name = name.toString();
    tool.m_assetId = beaconIdOf(json.value(QLatin1String("asset_id")));
    if (assetName.isString())
        tool.m_assetName = assetName.toString();
    for (const QJsonValue &element : readers.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        if (beaconIdOf(object.value(QLatin1String("asset_id"))) == 0)
            continue;
        std::optional<ToolReader> reader = ToolReader::fromJson(object);
        if (!reader)
            return std::nullopt;
        tool.m_readers.append(std::move(*reader));
    }
    const QJsonObject place = position.toObject();
    tool.m_position = positionOf(position);
    tool.m_observedAt = tagTime(place.value(QLatin1String("observed_at")));
    const QJsonValue readerAsset = place.value(QLatin1String("reader_asset_id"));
    // An object id's text is jsonText()'s of it.
    tool.m_readerAsset = beaconIdOf(readerAsset);
    if (tool.m_readerAsset == 0 && !isAbsentToolValue(readerAsset))
        tool.m_readerAssetText = detail::jsonText(readerAsset);
    const QJsonValue readerName = place.value(QLatin1String("reader_name"));
    if (readerName.isString()) {
        // The place read as a reading whose receiver is the reader it names:
        // a copy of the place with those two members put in took a fleet's
        // first read of its tags a tenth of its time.
        tool.m_latestReader = ToolReader::fromJson(place);
        if (!tool.m_latestReader)
            return std::nullopt;
        tool.m_latestReader->m_assetId = tool.m_readerAsset;
        tool.m_latestReader->m_name = readerName.toString();
        shareReaderName(*tool.m_latestReader, tool.m_readers);
    }
    return tool;
}

std::optional<MapPosition> TaggedTool::positionOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue latitude = object.value(QLatin1String("latitude"));
    const QJsonValue longitude = object.value(QLatin1String("longitude"));
    if (!latitude.isDouble() || !longitude.isDouble())
        return std::nullopt;
    const MapPosition point {latitude.toDouble(), longitude.toDouble()};
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude)
        || std::abs(point.latitude) > 90 || std::abs(point.longitude) > 180)
        return std::nullopt;
    return point;
}

QList<BeaconSightingSession> groupBeaconSightings(const QList<ToolReader> &readings)
{
    QList<BeaconSightingSession> sessions;
    if (readings.isEmpty())
        return sessions;
    sessions.reserve(readings.size() / 4 + 1);
    // Sorted by key: newest first, untimed readings last.
    std::vector<qint64> keys;
    keys.reserve(std::size_t(readings.size()));
    for (const ToolReader &reading : readings)
        keys.push_back(reading.observedAt() ? -reading.observedAt()->toMSecsSinceEpoch()
                                            : std::numeric_limits<qint64>::max());
    std::vector<qsizetype> order(std::size_t(readings.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[std::size_t(a)] < keys[std::size_t(b)];
    });
    // A visit is a run of the walk, copied once its length is known.
    const auto close = [&](std::size_t from, std::size_t to) {
        QList<ToolReader> group;
        group.reserve(qsizetype(to - from));
        for (std::size_t step = from; step < to; ++step)
            group.append(readings[order[step]]);
        sessions.append(buildSession(std::move(group), sessions.size()));
    };
    std::size_t start = 0;
    for (std::size_t step = 1; step < order.size(); ++step) {
        const qsizetype at = order[step];
        const qsizetype previous = order[step - 1];
        const ToolReader &reading = readings[at];
        const ToolReader &before = readings[previous];
        const bool timed = reading.observedAt() && before.observedAt();
        const bool joins = timed && sameReceiver(before, reading)
            && keys[std::size_t(at)] - keys[std::size_t(previous)] <= kVisitGapMs
            && closeInPlace(before, reading);
        if (joins)
            continue;
        close(start, step);
        start = step;
    }
    close(start, order.size());
    return sessions;
}
