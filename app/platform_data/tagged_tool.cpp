#include "app/platform_data/tagged_tool.h"

#include "app/platform_data/map_json.h"
#include "toolkit/foundation/simdjson_text.h"

#include <GeographicLib/Geodesic.hpp>

#include <QJsonArray>
#include <QVarLengthArray>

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

// A character's code unit, in UTF-8 or UTF-16 text.
int codeUnit(char c)
{
    return static_cast<unsigned char>(c);
}

int codeUnit(QChar c)
{
    return c.unicode();
}

// The object id that text names: one to ten ASCII digits, no leading zero,
// at most 2^31 - 1; 0 for other text.
template<class Text> BeaconId idOfDigits(const Text &text)
{
    if (text.empty() || text.size() > 10 || codeUnit(text.front()) == '0')
        return 0;
    qint64 number = 0;
    for (const auto c : text) {
        const int unit = codeUnit(c);
        if (unit < '0' || unit > '9')
            return 0;
        number = number * 10 + (unit - '0');
    }
    return number > kMaxBeaconId ? 0 : BeaconId(number);
}

BeaconId idOfInteger(qint64 number)
{
    return number >= 1 && number <= kMaxBeaconId ? BeaconId(number) : 0;
}

// A map place from its two numbers: finite and within the world's bounds.
std::optional<MapPosition> placeOf(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180)
        return std::nullopt;
    return MapPosition {latitude, longitude};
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
    if (!text || idOfDigits(QStringView(*text)) == 0)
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
    return idOfInteger(value.toInteger());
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
    return placeOf(latitude.toDouble(), longitude.toDouble());
}

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// What TaggedTool::fromJson() reads through Qt's objects, read from
// simdjson's: a member's last value where a key repeats, as Qt keeps it.
struct Members
{
    static constexpr std::size_t kMost = 6;
    std::optional<element> values[kMost];
};

template<std::size_t N>
Members membersOf(simdjson::dom::object object, const std::string_view (&keys)[N])
{
    static_assert(N <= Members::kMost);
    Members members;
    for (const simdjson::dom::key_value_pair member : object) {
        for (std::size_t k = 0; k < N; ++k) {
            if (member.key == keys[k])
                members.values[k] = member.value;
        }
    }
    return members;
}

bool isAbsentElement(const std::optional<element> &value)
{
    return !value || value->is_null();
}

bool isNumberElement(const element &value)
{
    const element_type type = value.type();
    return type == element_type::INT64 || type == element_type::UINT64
        || type == element_type::DOUBLE;
}

bool isNumberOrAbsentElement(const std::optional<element> &value)
{
    return isAbsentElement(value) || isNumberElement(*value);
}

bool isStringOrAbsentElement(const std::optional<element> &value)
{
    return isAbsentElement(value) || value->is_string();
}

// beaconIdOf() of the value Qt's reader makes of `value`: a number beyond
// 64 bits it holds as a double, and a whole double as an integer.
BeaconId idOfElement(const std::optional<element> &value)
{
    if (!value)
        return 0;
    switch (value->type()) {
    case element_type::STRING:
        return idOfDigits(value->get_string().value_unsafe());
    case element_type::INT64:
        return idOfInteger(value->get_int64().value_unsafe());
    case element_type::DOUBLE: {
        const simdjsontext::QtNumber held
            = simdjsontext::heldNumber(value->get_double().value_unsafe());
        return std::holds_alternative<qint64>(held) ? idOfInteger(std::get<qint64>(held)) : 0;
    }
    default:
        return 0;
    }
}

// QJsonValue::toDouble() of the number Qt's reader makes of `value`.
std::optional<double> numberOfElement(const std::optional<element> &value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case element_type::INT64:
        return double(value->get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value->get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return std::visit([](auto held) { return double(held); },
                          simdjsontext::heldNumber(value->get_double().value_unsafe()));
    default:
        return std::nullopt;
    }
}

// Whether ToolReader::fromJson() refuses a reading that TaggedTool::fromJson()
// reads (one whose "asset_id" is an object id).
bool refusedReading(const element &reading)
{
    if (!reading.is_object())
        return false;
    static constexpr std::string_view kKeys[] {"asset_id", "rssi_dbm", "signal_bars"};
    const Members members = membersOf(reading.get_object().value_unsafe(), kKeys);
    return idOfElement(members.values[0]) != 0
        && !(isNumberOrAbsentElement(members.values[1])
             && isNumberOrAbsentElement(members.values[2]));
}

struct PlacedTag
{
    MapPosition position;
    std::optional<element> observedAt;
};

// The place of a tag that TaggedTool::fromJson() reads as `asset`'s and
// places; nullopt for a tag it refuses, of another asset or without a place.
std::optional<PlacedTag> placedTag(const element &tag, BeaconId asset)
{
    if (!tag.is_object())
        return std::nullopt;
    static constexpr std::string_view kKeys[] {"asset_id",   "id",      "name",
                                               "asset_name", "readers", "position"};
    const Members members = membersOf(tag.get_object().value_unsafe(), kKeys);
    const auto &[assetId, id, name, assetName, readers, position] = members.values;
    if (idOfElement(assetId) != asset || idOfElement(id) == 0 || !name || !name->is_string()
        || !isStringOrAbsentElement(assetName) || !(isAbsentElement(readers) || readers->is_array())
        || !position || !position->is_object())
        return std::nullopt;
    static constexpr std::string_view kPlaceKeys[] {"latitude",    "longitude", "observed_at",
                                                    "reader_name", "rssi_dbm",  "signal_bars"};
    const Members place = membersOf(position->get_object().value_unsafe(), kPlaceKeys);
    const std::optional<double> latitude = numberOfElement(place.values[0]);
    const std::optional<double> longitude = numberOfElement(place.values[1]);
    const std::optional<MapPosition> at
        = latitude && longitude ? placeOf(*latitude, *longitude) : std::nullopt;
    if (!at)
        return std::nullopt;
    // A place that names its reader is read as a reading too.
    if (place.values[3] && place.values[3]->is_string()
        && !(isNumberOrAbsentElement(place.values[4]) && isNumberOrAbsentElement(place.values[5])))
        return std::nullopt;
    if (readers && readers->is_array()) {
        const simdjson::dom::array readings = readers->get_array().value_unsafe();
        for (const element reading : readings) {
            if (refusedReading(reading))
                return std::nullopt;
        }
    }
    return PlacedTag {*at, place.values[2]};
}

// tagTime() of the value, or nullopt when only Qt's text of it would tell.
std::optional<std::optional<QDateTime>> placedTime(const std::optional<element> &value)
{
    if (isAbsentElement(value))
        return std::optional<QDateTime>();
    if (!value->is_string())
        return std::nullopt;
    return detail::parseUtf8IsoDateTime(value->get_string().value_unsafe(), false);
}

} // namespace

std::optional<std::optional<MapPosition>> locatedTagPosition(std::string_view beacons,
                                                             QStringView assetId)
{
    // A tag names its asset by an object id: an asset of another id has none.
    const BeaconId asset = idOfDigits(assetId);
    if (asset == 0)
        return std::optional<MapPosition>();
    // Kept for the thread: the buffers a tag list needs are small, and made
    // anew for each asset they cost as much as the reading.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::array list;
    if (parser.parse(beacons.data(), beacons.size()).get_array().get(list) != simdjson::SUCCESS)
        return std::nullopt;
    QVarLengthArray<PlacedTag, 4> placed;
    for (const element tag : list) {
        if (std::optional<PlacedTag> one = placedTag(tag, asset))
            placed.append(*one);
    }
    if (placed.isEmpty())
        return std::optional<MapPosition>();
    if (placed.size() == 1)
        return std::optional(placed.front().position);
    // Only among several placed tags does the time tell.
    std::optional<QDateTime> locatedAt;
    qsizetype located = 0;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const std::optional<std::optional<QDateTime>> time = placedTime(placed[i].observedAt);
        if (!time)
            return std::nullopt;
        if (i == 0 || locatesOver(*time, locatedAt)) {
            located = i;
            locatedAt = *time;
        }
    }
    return std::optional(placed[located].position);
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
