/*
 * Turns a watchlist readings reply into checked facts and answers what a rule may know about an
 * asset at a given moment. readMapWatchlistFactsReply checks the envelope of a batch first, then
 * builds each asset through MapWatchlistFacts::fromJson, and one bad entry throws away the whole
 * batch. Missing optional readings become empty optionals, while malformed ones throw. valueFor
 * later decides per field whether a stored reading is recent enough to use, so age is judged at
 * query time and not at parse time. NativeWatchlistFactsSnapshot supplies the time for that,
 * advancing the platform's observed time by a local elapsed timer.
 */
#include "app/platform_data/map_watchlist_facts.h"

#include "app/platform_data/map_json.h"
#include "app/platform_data/map_platform_id.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kUnverified = QStringLiteral("The watchlist response could not be verified.");
const QString kInvalidReadings = QStringLiteral("Invalid watchlist readings.");
const QString kUnrequested = QStringLiteral("Unrequested or duplicate watchlist readings.");
const QString kInvalidAsset = QStringLiteral("Invalid watchlist asset facts.");
const QString kInvalidCan = QStringLiteral("Invalid watchlist CAN facts.");
const QString kInvalidCanFreshness = QStringLiteral("Invalid watchlist CAN freshness.");
const QString kInvalidTimestamp = QStringLiteral("Invalid watchlist timestamp.");
const QString kInvalidState = QStringLiteral("Invalid watchlist state.");
const QString kInvalidReading = QStringLiteral("Invalid watchlist reading.");

// Upper limit for voltage and speed; fuel has its own limit of 100.
constexpr double kMaxReading = 1'000'000'000;

// Looking up a missing key in a QJsonObject yields an undefined value, so a missing key and an
// explicit null count the same here.
bool isAbsentOrNull(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Text of at most 50 characters with a zone ("Z" or ±hh:mm), as ISO 8601.
std::optional<QDateTime> zonedTime(const QJsonValue &value, const QString &message)
{
    // Tests only the end of the text, since a time without a zone would be ambiguous;
    // parseIsoDateTime has to accept the rest.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$"));
    if (!value.isString() || value.toString().size() > 50
        || !zone.match(value.toString()).hasMatch())
        throw LiveMapFormatException(message);
    std::optional<QDateTime> time = detail::parseIsoDateTime(value.toString(), true);
    if (!time)
        throw LiveMapFormatException(message);
    return time;
}

std::optional<QDateTime> optionalTime(const QJsonValue &value)
{
    if (isAbsentOrNull(value))
        return std::nullopt;
    return zonedTime(value, kInvalidTimestamp);
}

std::optional<bool> optionalState(const QJsonValue &value)
{
    if (isAbsentOrNull(value))
        return std::nullopt;
    if (!value.isBool())
        throw LiveMapFormatException(kInvalidState);
    return value.toBool();
}

// Both limits are inclusive: with a max of 100, 0 and 100 pass, while -1 and 100.5 throw. Numbers
// sent as text throw as well.
std::optional<double> optionalReading(const QJsonValue &value, double max)
{
    if (isAbsentOrNull(value))
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0
        || value.toDouble() > max)
        throw LiveMapFormatException(kInvalidReading);
    return value.toDouble();
}

double minutesSince(const QDateTime &then, const QDateTime &now)
{
    // Dividing as double keeps part minutes, so 90 seconds give 1.5.
    return double(then.secsTo(now)) / 60.0;
}

} // namespace

MapWatchlistFacts MapWatchlistFacts::fromJson(const QJsonObject &json, int freshnessMinutes)
{
    MapWatchlistFacts facts;
    const QJsonValue assetId = json.value(QLatin1StringView("asset_id"));
    const QJsonValue fresh = json.value(QLatin1StringView("fresh"));
    // The id and the fresh flag are the only mandatory members; without either the asset is
    // refused outright.
    if (!assetId.isString() || !isMapPlatformId(assetId.toString()) || !fresh.isBool())
        throw LiveMapFormatException(kInvalidAsset);
    facts.m_assetId = assetId.toString();
    facts.m_fresh = fresh.toBool();
    facts.m_freshnessMinutes = freshnessMinutes;

    const QJsonValue can = json.value(QLatin1StringView("can"));
    if (!isAbsentOrNull(can) && !can.isObject())
        throw LiveMapFormatException(kInvalidCan);
    // An absent or null "can" converts to an empty object, so the lookup below finds nothing and
    // the CAN data counts as not fresh.
    const QJsonObject canObject = can.toObject();
    const QJsonValue canFresh = canObject.value(QLatin1StringView("fresh"));
    if (!isAbsentOrNull(canFresh) && !canFresh.isBool())
        throw LiveMapFormatException(kInvalidCanFreshness);
    facts.m_canFresh = canFresh.isBool() && canFresh.toBool();

    facts.m_observedAt = optionalTime(json.value(QLatin1StringView("observed_at")));
    facts.m_ignition = optionalState(json.value(QLatin1StringView("ignition")));
    facts.m_movement = optionalState(json.value(QLatin1StringView("movement")));
    facts.m_idling = optionalState(json.value(QLatin1StringView("idling")));
    facts.m_idleSince = optionalTime(json.value(QLatin1StringView("idle_since")));
    // The fuel level sits on the asset itself, but valueFor judges its age by the CAN block's
    // recorded_at, not by observed_at.
    facts.m_fuelPercent = optionalReading(json.value(QLatin1StringView("fuel_percent")), 100);
    facts.m_voltage = optionalReading(json.value(QLatin1StringView("voltage")), kMaxReading);
    facts.m_speed = optionalReading(json.value(QLatin1StringView("speed")), kMaxReading);
    if (can.isObject())
        facts.m_canRecordedAt = optionalTime(canObject.value(QLatin1StringView("recorded_at")));
    return facts;
}

bool MapWatchlistFacts::within(const std::optional<QDateTime> &time, const QDateTime &now) const
{
    if (!time)
        return false;
    // Both ends count as inside. With a window of 15 minutes, an age of 900,000 ms passes and
    // 900,001 ms does not. A time later than now gives a negative age and is refused too.
    const qint64 age = time->msecsTo(now);
    return age >= 0 && age <= qint64(m_freshnessMinutes) * 60'000;
}

bool MapWatchlistFacts::liveReadingIsCurrent(const QDateTime &now) const
{
    // The platform's flag alone is not enough: the reading also ages out locally as now moves past
    // the window.
    return m_fresh && within(m_observedAt, now);
}

std::optional<MapWatchlistValue> MapWatchlistFacts::valueFor(MapWatchlistField field,
                                                             const QDateTime &now) const
{
    // These two helpers rewrap a stored optional as the optional variant that valueFor returns,
    // keeping "no reading" distinct from false and from 0.
    const auto flag = [](const std::optional<bool> &value) -> std::optional<MapWatchlistValue> {
        if (!value)
            return std::nullopt;
        return *value;
    };
    const auto number = [](const std::optional<double> &value) -> std::optional<MapWatchlistValue> {
        if (!value)
            return std::nullopt;
        return *value;
    };
    const bool current = liveReadingIsCurrent(now);
    switch (field) {
    case MapWatchlistField::ignition:
        return current ? flag(m_ignition) : std::nullopt;
    case MapWatchlistField::movement:
        return current ? flag(m_movement) : std::nullopt;
    case MapWatchlistField::voltage:
        return current ? number(m_voltage) : std::nullopt;
    case MapWatchlistField::speed:
        return current ? number(m_speed) : std::nullopt;
    // An asset known not to be idling has idled for 0 minutes, whatever idle_since says. An
    // unknown idling state, or an idle start that is missing or in the future, gives no value.
    case MapWatchlistField::idleMinutes:
        if (!current || !m_idling)
            return std::nullopt;
        if (!*m_idling)
            return 0.0;
        if (!m_idleSince || *m_idleSince > now)
            return std::nullopt;
        return minutesSince(*m_idleSince, now);
    // Deliberately independent of current: the age of an old report is the answer itself. A report
    // from three hours ago yields 180 even when the freshness window is 15 minutes.
    case MapWatchlistField::lastReportMinutes:
        if (!m_observedAt || *m_observedAt > now)
            return std::nullopt;
        return minutesSince(*m_observedAt, now);
    // Fuel depends on the CAN flag and CAN time only, so it can be usable while the live readings
    // are stale, and the other way round.
    case MapWatchlistField::fuelPercent:
        if (!m_canFresh || !within(m_canRecordedAt, now))
            return std::nullopt;
        return number(m_fuelPercent);
    }
    return std::nullopt;
}

NativeWatchlistFactsSnapshot::NativeWatchlistFactsSnapshot(QHash<QString, MapWatchlistFacts> facts,
                                                           QDateTime observedAt)
    : m_facts(std::move(facts))
    , m_observedAt(std::move(observedAt))
{
    // Starts together with the stored observed time; now() measures from this point.
    m_clock.start();
}

const MapWatchlistFacts *NativeWatchlistFactsSnapshot::factsFor(const QString &assetId) const
{
    const auto found = m_facts.constFind(assetId);
    // Points into m_facts, so the result must not be used after the snapshot is gone. An unknown
    // id gives null, which mapWatchlistMatches accepts.
    return found == m_facts.constEnd() ? nullptr : &*found;
}

QDateTime NativeWatchlistFactsSnapshot::now() const
{
    // An observed time of 10:00:00 asked 90 seconds after construction gives 10:01:30, without
    // consulting the local wall clock.
    return m_observedAt.addMSecs(m_clock.elapsed());
}

MapWatchlistFactsBatch readMapWatchlistFactsReply(const QJsonObject &reply,
                                                  const QStringList &batchIds,
                                                  const QString &expectedWebsiteUserId,
                                                  std::optional<int> freshnessMinutes,
                                                  const QSet<QString> &reported)
{
    const QJsonValue version = reply.value(QLatin1StringView("version"));
    const QJsonValue user = reply.value(QLatin1StringView("website_user_id"));
    const QJsonValue freshness = reply.value(QLatin1StringView("freshness_minutes"));
    const QJsonValue assets = reply.value(QLatin1StringView("assets"));
    // Fewer assets than requested ids are accepted, more are not. The freshness window must be a
    // whole number from 1 to 1440, both included.
    if (!version.isDouble() || version.toDouble() != 1 || !user.isString()
        || user.toString() != expectedWebsiteUserId || !detail::isJsonInteger(freshness)
        || freshness.toDouble() < 1 || freshness.toDouble() > 1440 || !assets.isArray()
        || assets.toArray().size() > batchIds.size())
        throw LiveMapFormatException(kUnverified);
    MapWatchlistFactsBatch batch;
    batch.freshnessMinutes = freshness.toInt();
    // Later batches must repeat the window of the first, so that one fetch judges all its assets
    // alike.
    if (freshnessMinutes && *freshnessMinutes != batch.freshnessMinutes)
        throw LiveMapFormatException(kUnverified);
    std::optional<QDateTime> observed;
    try {
        observed = zonedTime(reply.value(QLatin1StringView("observed_at")), kUnverified);
    } catch (const LiveMapFormatException &) {
        throw LiveMapFormatException(kUnverified);
    }
    // zonedTime either returns a time or throws, so the optional is filled here.
    batch.observedAt = *observed;
    // Starting from the ids of earlier batches lets one lookup catch repeats both within this
    // reply and across batches. The caller's set stays unchanged, so the caller has to add this
    // batch's ids itself.
    QSet<QString> seen = reported;
    for (const QJsonValue &entry : assets.toArray()) {
        if (!entry.isObject())
            throw LiveMapFormatException(kInvalidReadings);
        MapWatchlistFacts facts
            = MapWatchlistFacts::fromJson(entry.toObject(), batch.freshnessMinutes);
        if (!batchIds.contains(facts.assetId()) || seen.contains(facts.assetId()))
            throw LiveMapFormatException(kUnrequested);
        seen.insert(facts.assetId());
        batch.facts.append(std::move(facts));
    }
    return batch;
}
