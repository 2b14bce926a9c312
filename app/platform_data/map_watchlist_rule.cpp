/*
 * Parses, writes and evaluates watchlist rules, each comparing one field of an asset with a fixed
 * value. The MapWatchlistRule constructor holds the checks on which operators and values suit a
 * field, so a rule that exists is a valid comparison. matches asks MapWatchlistFacts::valueFor for
 * the reading and gives true, false or no verdict. mapWatchlistMatches joins the verdicts of a
 * list with "and", keeping "unknown" apart from "no".
 */
#include "app/platform_data/map_watchlist_rule.h"

#include "app/platform_data/map_watchlist_facts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cmath>

namespace {

const QString kInvalidRule = QStringLiteral("Invalid watchlist rule.");
const QString kInvalidOperator = QStringLiteral("Invalid watchlist operator.");
const QString kInvalidField = QStringLiteral("Invalid watchlist field.");
const QString kValueRequired = QStringLiteral("A watchlist value is required.");
const QString kInvalidComparison = QStringLiteral("Invalid watchlist comparison.");
const QString kTooManyRules = QStringLiteral("A watchlist supports up to eight rules.");

constexpr int kMaxRules = 8;
constexpr double kMaxValue = 1'000'000'000;

// parseMapWatchlistField searches this list, so a field missing here is rejected when read even if
// it has a wire name.
const std::array<MapWatchlistField, 7> kFields {
    MapWatchlistField::ignition,    MapWatchlistField::movement,
    MapWatchlistField::idleMinutes, MapWatchlistField::lastReportMinutes,
    MapWatchlistField::fuelPercent, MapWatchlistField::voltage,
    MapWatchlistField::speed,
};
const std::array<MapWatchlistOperator, 5> kOperators {
    MapWatchlistOperator::eq, MapWatchlistOperator::lt,  MapWatchlistOperator::lte,
    MapWatchlistOperator::gt, MapWatchlistOperator::gte,
};

// These fields take a boolean and only "eq"; the other fields take a number and any operator.
bool isOnOff(MapWatchlistField field)
{
    return field == MapWatchlistField::ignition || field == MapWatchlistField::movement;
}

bool compare(double reading, MapWatchlistOperator op, double value)
{
    switch (op) {
    case MapWatchlistOperator::eq:
        // Exact equality without tolerance: a reading of 12.01 does not equal 12.
        return reading == value;
    case MapWatchlistOperator::lt:
        return reading < value;
    case MapWatchlistOperator::lte:
        return reading <= value;
    case MapWatchlistOperator::gt:
        return reading > value;
    case MapWatchlistOperator::gte:
        return reading >= value;
    }
    return false;
}

// A number in JSON text: whole numbers read as integers stay integers.
QByteArray numberText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects at the top level, so the number is wrapped in
    // an array and the brackets are cut off again: [12.5] becomes 12.5.
    return QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
}

} // namespace

QString mapWatchlistFieldWire(MapWatchlistField field)
{
    switch (field) {
    case MapWatchlistField::ignition:
        return QStringLiteral("ignition");
    case MapWatchlistField::movement:
        return QStringLiteral("movement");
    case MapWatchlistField::idleMinutes:
        return QStringLiteral("idle_minutes");
    case MapWatchlistField::lastReportMinutes:
        return QStringLiteral("last_report_minutes");
    case MapWatchlistField::fuelPercent:
        return QStringLiteral("fuel_percent");
    case MapWatchlistField::voltage:
        return QStringLiteral("voltage");
    case MapWatchlistField::speed:
        return QStringLiteral("speed");
    }
    return {};
}

MapWatchlistField parseMapWatchlistField(const QString &wire)
{
    // Searching by the written names keeps reading and writing in step. The match is exact and
    // case-sensitive.
    for (MapWatchlistField field : kFields) {
        if (mapWatchlistFieldWire(field) == wire)
            return field;
    }
    throw LiveMapFormatException(kInvalidField);
}

QString mapWatchlistOperatorWire(MapWatchlistOperator op)
{
    switch (op) {
    case MapWatchlistOperator::eq:
        return QStringLiteral("eq");
    case MapWatchlistOperator::lt:
        return QStringLiteral("lt");
    case MapWatchlistOperator::lte:
        return QStringLiteral("lte");
    case MapWatchlistOperator::gt:
        return QStringLiteral("gt");
    case MapWatchlistOperator::gte:
        return QStringLiteral("gte");
    }
    return {};
}

MapWatchlistRule::MapWatchlistRule(MapWatchlistField field, MapWatchlistOperator op,
                                   QJsonValue value)
    : m_field(field)
    , m_op(op)
    , m_value(std::move(value))
{
    // Returns before the numeric check, which would refuse a boolean.
    if (isOnOff(field)) {
        if (op != MapWatchlistOperator::eq || !m_value.isBool())
            throw LiveMapFormatException(kInvalidComparison);
        return;
    }
    // Limits are inclusive: fuel accepts 0 and 100 but not 100.5, whereas voltage and speed may go
    // up to kMaxValue.
    const double max = field == MapWatchlistField::fuelPercent ? 100 : kMaxValue;
    if (!m_value.isDouble() || !std::isfinite(m_value.toDouble()) || m_value.toDouble() < 0
        || m_value.toDouble() > max)
        throw LiveMapFormatException(kInvalidComparison);
}

MapWatchlistRule MapWatchlistRule::fromJson(const QJsonObject &json)
{
    // A size of three together with the three required keys rules out any extra member.
    if (json.size() != 3 || !json.contains(QLatin1StringView("field"))
        || !json.contains(QLatin1StringView("operator"))
        || !json.contains(QLatin1StringView("value")))
        throw LiveMapFormatException(kInvalidRule);
    const QJsonValue opValue = json.value(QLatin1StringView("operator"));
    std::optional<MapWatchlistOperator> op;
    // The wire names differ from one another, so at most one candidate matches. A value that is
    // not text matches none and ends in the operator error below.
    for (MapWatchlistOperator candidate : kOperators) {
        if (opValue.isString() && opValue.toString() == mapWatchlistOperatorWire(candidate))
            op = candidate;
    }
    if (!op)
        throw LiveMapFormatException(kInvalidOperator);
    const QJsonValue fieldValue = json.value(QLatin1StringView("field"));
    if (!fieldValue.isString())
        throw LiveMapFormatException(kInvalidField);
    const MapWatchlistField field = parseMapWatchlistField(fieldValue.toString());
    const QJsonValue value = json.value(QLatin1StringView("value"));
    // Caught here so that a null value gets its own message; the constructor would report an
    // invalid comparison instead.
    if (value.isNull() || value.isUndefined())
        throw LiveMapFormatException(kValueRequired);
    return MapWatchlistRule(field, *op, value);
}

QByteArray MapWatchlistRule::toJsonText() const
{
    // The text is put together by hand without escaping, which works because the field and
    // operator names are fixed plain words. A speed rule reads
    // {"field":"speed","operator":"gt","value":80}.
    const QByteArray value
        = m_value.isBool() ? QByteArray(m_value.toBool() ? "true" : "false") : numberText(m_value);
    return "{\"field\":\"" + mapWatchlistFieldWire(m_field).toLatin1() + "\",\"operator\":\""
        + mapWatchlistOperatorWire(m_op).toLatin1() + "\",\"value\":" + value + '}';
}

QJsonObject MapWatchlistRule::toJson() const
{
    return {{QStringLiteral("field"), mapWatchlistFieldWire(m_field)},
            {QStringLiteral("operator"), mapWatchlistOperatorWire(m_op)},
            {QStringLiteral("value"), m_value}};
}

bool MapWatchlistRule::operator==(const MapWatchlistRule &other) const
{
    return m_field == other.m_field && m_op == other.m_op && m_value == other.m_value;
}

MapWatchlistVerdict MapWatchlistRule::matches(const MapWatchlistFacts &facts,
                                              const QDateTime &now) const
{
    // No usable reading means undecided, not false: a stale speed says nothing about whether the
    // asset is above the limit.
    const std::optional<MapWatchlistValue> reading = facts.valueFor(m_field, now);
    if (!reading)
        return std::nullopt;
    // The kind of the rule's value selects the kind of reading expected; a reading of the other
    // kind leaves the rule undecided.
    if (m_value.isBool()) {
        if (const bool *flag = std::get_if<bool>(&*reading))
            return *flag == m_value.toBool();
        return std::nullopt;
    }
    // The reading stands on the left: for "gt" 80, a reading of 80 gives false and 80.5 gives
    // true.
    if (const double *number = std::get_if<double>(&*reading))
        return compare(*number, m_op, m_value.toDouble());
    return std::nullopt;
}

QList<MapWatchlistRule> parseMapWatchlistRules(const QJsonValue &value)
{
    // No rules at all is valid and gives an empty list, which mapWatchlistMatches treats as
    // matching every asset.
    if (value.isNull() || value.isUndefined())
        return {};
    // Eight entries pass and nine throw. A value that is not an array gets the same message.
    if (!value.isArray() || value.toArray().size() > kMaxRules)
        throw LiveMapFormatException(kTooManyRules);
    QList<MapWatchlistRule> rules;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            throw LiveMapFormatException(kInvalidRule);
        // An invalid entry throws out of the loop, so a partly read list is never returned.
        rules.append(MapWatchlistRule::fromJson(entry.toObject()));
    }
    return rules;
}

MapWatchlistVerdict mapWatchlistMatches(const QList<MapWatchlistRule> &rules,
                                        const MapWatchlistFacts *facts, const QDateTime &now)
{
    // Comes before the null check so that an empty list matches even an asset without facts.
    if (rules.isEmpty())
        return true;
    if (!facts)
        return std::nullopt;
    bool undecided = false;
    for (const MapWatchlistRule &rule : rules) {
        const MapWatchlistVerdict verdict = rule.matches(*facts, now);
        // An empty verdict does not compare equal to false, so only a definite "no" ends the loop.
        // One such rule settles the result whatever the others say, even after an undecided one.
        if (verdict == false)
            return false;
        if (!verdict)
            undecided = true;
    }
    // Waits until every rule has been asked, since a later one could still be false: unknown then
    // false gives false, while unknown then true gives no verdict.
    if (undecided)
        return std::nullopt;
    return true;
}
