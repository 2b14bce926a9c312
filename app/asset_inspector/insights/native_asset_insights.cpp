/*
 * Reads the platform's JSON reply into a NativeAssetInsights and throws at the first field that
 * breaks a rule. Small readers check one value each; section readers combine them, and fromJson
 * runs the sections and then the checks that span them. The daily lists share one template that
 * reads, sorts and compares them with the section's stated state. Since a failure leaves by
 * exception, a caller gets a complete result or none.
 */
#include "app/asset_inspector/insights/native_asset_insights.h"

#include "app/platform_data/live_map_exception.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to its source file.
const QString kAssetInsightsInvalid
    = u"The asset analysis response was not valid. Please refresh."_s;

namespace {

// Bounds both the window's length and the number of rows a section may carry.
constexpr int kMaxDays = 92;

[[noreturn]] void throwInvalidInsights()
{
    throw LiveMapFormatException(kAssetInsightsInvalid);
}

// Unlike an assert, this runs in every build, and the parsing below relies on it to stop before a
// bad value is used.
void require(bool condition)
{
    if (!condition)
        throwInvalidInsights();
}

QJsonObject requiredObject(const QJsonValue &value)
{
    require(value.isObject());
    return value.toObject();
}

// Expects a JSON string of one to ten digits without a leading zero: "12" passes, while the number
// 12, "0" and "012" are refused.
QString _id(const QJsonValue &value)
{
    static const QRegularExpression pattern(u"^[1-9][0-9]{0,9}$"_s);
    require(value.isString() && pattern.match(value.toString()).hasMatch());
    return value.toString();
}

QString requiredText(const QJsonValue &value, int max)
{
    require(value.isString());
    const QString text = value.toString();
    // The size counts UTF-16 units, so a character outside the basic plane uses two of the
    // allowance.
    require(!text.isEmpty() && text.size() <= max);
    // Control characters, line breaks and tabs among them, refuse the whole text instead of being
    // stripped.
    for (const QChar c : text)
        require(c.unicode() > 0x1F && c.unicode() != 0x7F);
    return text;
}

// A missing key arrives as undefined and is treated like null: no value, not an error. A wrong
// type or a negative number is an error, so absence and zero stay distinct.
std::optional<double> _number(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    require(value.isDouble());
    const double number = value.toDouble();
    require(std::isfinite(number) && number >= 0);
    return number;
}

double _requiredNumber(const QJsonValue &value)
{
    const std::optional<double> number = _number(value);
    require(number.has_value());
    return *number;
}

// An absent percentage passes; callers that need one check for it themselves.
std::optional<double> _percentage(const QJsonValue &value)
{
    const std::optional<double> number = _number(value);
    require(!number || *number <= 100);
    return number;
}

int _count(const QJsonValue &value)
{
    const double number = _requiredNumber(value);
    // The upper limit must be tested before the cast, since converting an out-of-range double to
    // int is undefined. 3.0 becomes 3, and 2.5 is refused.
    require(number == std::round(number) && number <= 2147483647.0);
    return int(number);
}

bool requiredBool(const QJsonValue &value)
{
    require(value.isBool());
    return value.toBool();
}

std::optional<QDateTime> _timestamp(const QJsonValue &value)
{
    // Qt reads an ISO text without a zone as local time, which would shift the instant from one
    // machine to the next. "2024-03-07T09:05:00Z" therefore passes and the same text without the Z
    // does not.
    static const QRegularExpression zone(u"(Z|[+-]\\d{2}:\\d{2})$"_s);
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    require(value.isString() && zone.match(value.toString()).hasMatch());
    const QDateTime instant = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    require(instant.isValid());
    return instant;
}

// The stated state has to agree with the rows: "empty" for none, "ready" for at least one. Any
// other word is refused.
void _state(const QJsonValue &value, bool empty)
{
    require(value == QJsonValue(empty ? u"empty"_s : u"ready"_s));
}

QJsonArray _rows(const QJsonValue &value)
{
    require(value.isArray() && value.toArray().size() <= kMaxDays);
    return value.toArray();
}

// Builds a section's list with the day reader passed in, which also fixes the row type. Rows may
// arrive in any order; sorting puts the oldest first. Duplicate dates survive this step and are
// refused later by withinWindow, once the window is at hand.
template<typename Day> QList<Day> days(const QJsonObject &section, Day (*read)(const QJsonObject &))
{
    QList<Day> rows;
    for (const QJsonValue &element : _rows(section.value(u"rows")))
        rows.append(read(requiredObject(element)));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Day &a, const Day &b) { return a.date < b.date; });
    _state(section.value(u"state"), rows.isEmpty());
    return rows;
}

AssetInsightsWindow readWindow(const QJsonObject &json)
{
    // Checks the characters of the zone name, not that such a zone exists: "Europe/Paris" passes,
    // a name with a space does not.
    static const QRegularExpression zone(u"^[A-Za-z0-9_+\\-/]+$"_s);
    AssetInsightsWindow window;
    window.from = assetInsightsDate(json.value(u"from"));
    window.to = assetInsightsDate(json.value(u"to"));
    // Both ends count as days, so the difference must stay below 92: 1 January to 2 April in a
    // common year is 91 days apart, 92 calendar days, and the longest range accepted.
    require(window.from <= window.to && window.from.daysTo(window.to) < kMaxDays);
    window.timezone = requiredText(json.value(u"timezone"), 80);
    require(zone.match(window.timezone).hasMatch());
    require(json.value(u"granularity") == QJsonValue(u"calendar_day"_s));
    return window;
}

AssetFuelDay fuelDay(const QJsonObject &json)
{
    AssetFuelDay day;
    day.date = assetInsightsDate(json.value(u"date"));
    day.consumedLitres = _number(json.value(u"fuel_consumed_l"));
    day.refuelledLitres = _number(json.value(u"fuel_refuelled_l"));
    day.refuelEvents = _count(json.value(u"refuel_events"));
    day.suspectedDrainLitres = _number(json.value(u"suspected_drain_l"));
    day.drainEvents = _count(json.value(u"drain_events"));
    day.level = _number(json.value(u"level"));
    day.litresAvailable = requiredBool(json.value(u"litres_available"));
    day.lastReadingAt = _timestamp(json.value(u"last_reading_at"));
    // These three values are checked and then dropped: a malformed one still refuses the reply,
    // though no field keeps it.
    _number(json.value(u"end_fuel_level_pct"));
    _number(json.value(u"end_fuel_level_l"));
    _timestamp(json.value(u"last_updated"));
    return day;
}

AssetFuelInsights readFuel(const QJsonObject &json)
{
    AssetFuelInsights fuel;
    fuel.rows = days(json, &fuelDay);
    const QJsonValue mode = json.value(u"level_mode");
    if (!mode.isNull() && !mode.isUndefined()) {
        // A given level mode must be one of the two known units; a missing one leaves the optional
        // empty.
        require(mode == QJsonValue(u"pct"_s) || mode == QJsonValue(u"l"_s));
        fuel.levelMode = mode.toString();
    }
    fuel.latestLevel = _number(json.value(u"latest_level"));
    // A level without a unit could not be labelled, so the mode has to be read before this check.
    require(!fuel.latestLevel || fuel.levelMode);
    fuel.hasAnyData = requiredBool(json.value(u"has_any_data"));
    // Rows contradict a claim of no data. The reverse, data but no rows in this window, is
    // accepted.
    require(fuel.hasAnyData || fuel.rows.isEmpty());
    const QJsonObject totals = requiredObject(json.value(u"totals"));
    fuel.totals.consumed = _requiredNumber(totals.value(u"consumed"));
    fuel.totals.refuelled = _requiredNumber(totals.value(u"refuelled"));
    fuel.totals.drained = _requiredNumber(totals.value(u"drained"));
    // The counts are validated but not stored.
    _count(totals.value(u"refuel_events"));
    _count(totals.value(u"drain_events"));
    _count(totals.value(u"days"));
    fuel.litresAvailable = requiredBool(json.value(u"litres_available"));
    return fuel;
}

AssetUtilisationDay utilisationDay(const QJsonObject &json)
{
    AssetUtilisationDay day;
    const QJsonValue source = json.value(u"source");
    // The struct already defaults to the daily rollup, so just the live case is assigned; a source
    // that is neither is refused.
    if (source == QJsonValue(u"live_reconstruction"_s))
        day.source = AssetUtilisationSource::liveReconstruction;
    else
        require(source == QJsonValue(u"daily_rollup"_s));
    day.date = assetInsightsDate(json.value(u"date"));
    // The three minute figures are mandatory here, unlike a fuel day's litres, which may be
    // absent.
    day.operatingMinutes = _requiredNumber(json.value(u"operating_minutes"));
    day.idleMinutes = _requiredNumber(json.value(u"idle_minutes"));
    day.movingMinutes = _requiredNumber(json.value(u"moving_minutes"));
    day.updatedAt = _timestamp(json.value(u"updated_at"));
    return day;
}

AssetUtilisationInsights readUtilisation(const QJsonObject &json)
{
    AssetUtilisationInsights utilisation;
    utilisation.rows = days(json, &utilisationDay);
    const QJsonObject totals = requiredObject(json.value(u"totals"));
    utilisation.totals.operatingMinutes = _requiredNumber(totals.value(u"operating_minutes"));
    utilisation.totals.idleMinutes = _requiredNumber(totals.value(u"idle_minutes"));
    utilisation.totals.movingMinutes = _requiredNumber(totals.value(u"moving_minutes"));
    utilisation.totals.utilisationPct = _number(totals.value(u"utilisation_pct"));
    // Kept as a loose map, with only its being an object checked; insightsIdleDefinition tests the
    // type of each entry it takes from such a map.
    utilisation.idleDefinition = requiredObject(json.value(u"idle_definition")).toVariantMap();
    utilisation.dataTimezone = requiredText(json.value(u"data_timezone"), 80);
    const QJsonValue note = json.value(u"reconstruction_note");
    if (!note.isNull() && !note.isUndefined())
        utilisation.reconstructionNote = requiredText(note, 500);
    return utilisation;
}

AssetEnergyDay energyDay(const QJsonObject &json)
{
    AssetEnergyDay day;
    day.date = assetInsightsDate(json.value(u"date"));
    // A day may lack any of its four percentages, but its sample count is required.
    day.minValue = _percentage(json.value(u"min_value"));
    day.maxValue = _percentage(json.value(u"max_value"));
    day.avgValue = _percentage(json.value(u"avg_value"));
    day.lastValue = _percentage(json.value(u"last_value"));
    day.samples = _count(json.value(u"samples"));
    day.lastReadingAt = _timestamp(json.value(u"last_reading_at"));
    _timestamp(json.value(u"last_updated"));
    return day;
}

AssetEnergyInsights readEnergy(const QJsonObject &json)
{
    // The later checks treat the figures as percentages from 0 to 100, so another metric or unit
    // is turned away first.
    require(json.value(u"metric_key") == QJsonValue(u"ev_soc_pct"_s));
    require(json.value(u"unit") == QJsonValue(u"%"_s));
    AssetEnergyInsights energy;
    energy.rows = days(json, &energyDay);
    energy.hasAnyData = requiredBool(json.value(u"has_any_data"));
    require(energy.hasAnyData || energy.rows.isEmpty());
    const std::optional<double> low = _percentage(json.value(u"low_threshold"));
    const std::optional<double> critical = _percentage(json.value(u"critical_threshold"));
    // Equal thresholds are allowed. The order matters to insightsChargeWarning, which returns
    // nothing above the low threshold before it looks at the critical one.
    require(low && critical && *critical <= *low);
    energy.lowThreshold = *low;
    energy.criticalThreshold = *critical;
    energy.latestPercent = _percentage(json.value(u"latest_percent"));
    energy.latestRecordedAt = _timestamp(json.value(u"latest_recorded_at"));
    requiredBool(json.value(u"energy_kwh_available"));
    return energy;
}

// Refuses a day outside the window, both ends included, and a second row for the same date. A
// chart can therefore look a day up by its date and find at most one row.
template<typename Day> void withinWindow(const QList<Day> &rows, const AssetInsightsWindow &window)
{
    QSet<QDate> seen;
    for (const Day &day : rows) {
        require(day.date >= window.from && day.date <= window.to && !seen.contains(day.date));
        seen.insert(day.date);
    }
}

} // namespace

QString assetInsightsDayText(QDate day)
{
    // The zero padding gives every part a fixed width, which assetInsightsDate depends on when it
    // compares its result with the input.
    return u"%1-%2-%3"_s.arg(day.year(), 4, 10, QChar(u'0'))
        .arg(day.month(), 2, 10, QChar(u'0'))
        .arg(day.day(), 2, 10, QChar(u'0'));
}

QDate assetInsightsDate(const QJsonValue &value)
{
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    require(value.isString() && pattern.match(value.toString()).hasMatch());
    const QString text = value.toString();
    // The pattern has fixed the positions, so the slices hold digits: "2024-03-07" gives 2024, 3
    // and 7.
    const QDate day(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    // QDate is invalid for a day such as 30 February. Writing the date back and comparing also
    // refuses a final newline, which the pattern's $ would let through.
    require(day.isValid() && assetInsightsDayText(day) == text);
    return day;
}

NativeAssetInsights NativeAssetInsights::fromJson(const QJsonObject &object)
{
    require(object.value(u"version") == QJsonValue(1));
    NativeAssetInsights insights;
    insights.window = readWindow(requiredObject(object.value(u"window")));
    insights.fuel = readFuel(requiredObject(object.value(u"fuel")));
    insights.utilisation = readUtilisation(requiredObject(object.value(u"utilisation")));
    const QJsonValue energyJson = object.value(u"energy");
    // Energy is optional as a whole: null or missing leaves it empty, but once present it must
    // pass all its checks.
    if (!energyJson.isNull() && !energyJson.isUndefined())
        insights.energy = readEnergy(requiredObject(energyJson));
    // The days were counted in the utilisation section's zone, so it must be the one the window
    // names.
    require(insights.utilisation.dataTimezone == insights.window.timezone);
    // These checks need both the window and the parsed rows, hence their place after the sections.
    withinWindow(insights.fuel.rows, insights.window);
    withinWindow(insights.utilisation.rows, insights.window);
    if (insights.energy)
        withinWindow(insights.energy->rows, insights.window);
    insights.websiteUserId = _id(object.value(u"website_user_id"));
    insights.assetId = _id(object.value(u"asset_id"));
    const QJsonValue client = object.value(u"client_id");
    if (!client.isNull() && !client.isUndefined())
        insights.clientId = _id(client);
    return insights;
}
