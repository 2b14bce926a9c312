/*
 * Turns loosely typed JSON values into CAN records, operator sign-ins, idle settings and logbook
 * trips, and answers questions about them. A record, sign-in or logbook trip without a readable
 * time is refused, while settings and the logbook itself fall back to defaults. A CAN record holds
 * its fuel levels as numbers read up front; its other fields come from JSON objects that copies of
 * the record share and that are built once. Sign-ins from a reply and from a trip summary go
 * through the same reading of their members, so that both kinds can be compared afterwards.
 */
#include "app/history/records/asset_history_items.h"

#include "app/history/records/asset_history_can_p.h"
#include "app/history/records/asset_history_trip.h"
#include "app/history/records/gauge_time.h"

#include "toolkit/html/html_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVariant>

#include <charconv>
#include <cmath>

namespace {

using namespace std::chrono;

const QString kPrestart = QStringLiteral("prestart");
const QString kDriverId = QStringLiteral("driverid");

// An integer or a text that is a positive 32-bit integer in decimal, written
// without a sign or leading zeros.
std::optional<QString> identifier(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong) {
        // A JSON number held as an integer converts to LongLong; 15.5 does not, and is refused
        // rather than cut to 15.
        text = QString::number(value.toInteger());
    } else {
        return std::nullopt;
    }
    // Ten digits fit a 64-bit integer, so the range test itself cannot overflow: 2147483648 passes
    // the pattern and is refused here.
    if (!pattern.match(text).hasMatch() || text.toLongLong() > 2147483647)
        return std::nullopt;
    return text;
}

std::optional<QString> trimmedText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QString htmlText(const QString &html)
{
    return HtmlDocument::parse(html).documentElement().text();
}

// Both spellings become the one used as the prefix of an event's id, since readOperatorMembers()
// compares the two. Spellings are matched exactly, and other text is passed on unchanged.
QString normalisedSource(const QJsonValue &value)
{
    const std::optional<QString> text = historyText(value);
    if (!text)
        return QString();
    if (*text == u"prestart" || *text == u"pre_start")
        return kPrestart;
    if (*text == u"driverid" || *text == u"driver_id")
        return kDriverId;
    return *text;
}

// The event's members other than its time and name.
void readOperatorMembers(const QJsonObject &json, AssetHistoryOperatorEvent &event)
{
    static const QRegularExpression idPattern(
        QStringLiteral("^(prestart|driverid):([1-9][0-9]{0,9})$"));
    event.source = normalisedSource(json.value(u"source"));
    event.registered = json.value(u"registered").isBool() && json.value(u"registered").toBool();
    if (const QJsonValue id = json.value(u"id"); id.isString()) {
        // An id must name the same source as the event. With source "pre_start", normalised to
        // "prestart", the id "prestart:15" is kept and "driverid:15" is dropped, leaving
        // identity() and matches() to use the other members.
        const QRegularExpressionMatch match = idPattern.match(id.toString());
        if (match.hasMatch() && match.captured(1) == event.source
            && match.captured(2).toLongLong() <= 2147483647)
            event.id = id.toString();
    }
    event.websiteUserId = identifier(json.value(u"website_user_id"));
    if (event.source == kPrestart) {
        event.preStartStatus = historyText(json.value(u"pre_start_status"));
        const QJsonValue answers = json.value(u"answers_available");
        // Only an explicit false or a status of "0" withholds the prestart id; a missing
        // "answers_available" does not.
        const bool unavailable = (answers.isBool() && !answers.toBool())
            || event.preStartStatus == QStringLiteral("0");
        if (!unavailable)
            event.prestartId = identifier(json.value(u"prestart_id"));
    }
    event.sourceLabel = trimmedText(json.value(u"source_label"));
}

} // namespace

// Shares its indexes with m_fuel, so a name's place here is also the place of its number. A change
// in length needs kFuelFieldCount changed too.
const QStringView AssetHistoryCanRecord::kFuelFields[kFuelFieldCount] = {
    u"Fuel Level (L)",    u"Fuel Level (OEM)", u"Fuel Level (Real)",
    u"OBD Fuel Level, L", u"Fuel Level",       u"OBD fuel level",
};

std::optional<double> historyCanNumberPrefix(QByteArrayView text)
{
    const char *at = text.data();
    const char *end = at + text.size();
    while (
        at != end
        && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v'))
        ++at;
    const char *start = at;
    if (at != end && (*at == '+' || *at == '-'))
        ++at;
    const char *digits = at;
    while (at != end && *at >= '0' && *at <= '9')
        ++at;
    // Digits before the point are optional only if some follow it: "5." and ".5" are read, "." and
    // "-" are not.
    const bool whole = at != digits;
    if (at != end && *at == '.') {
        ++at;
        const char *fraction = at;
        while (at != end && *at >= '0' && *at <= '9')
            ++at;
        if (!whole && at == fraction)
            return std::nullopt;
    } else if (!whole) {
        return std::nullopt;
    }
    if (at != end && (*at == 'e' || *at == 'E')) {
        // An e counts only with digits after it: "3e+2" gives 300, while "3e+" gives 3 because at
        // stays before the e.
        const char *exponent = at + 1;
        if (exponent != end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        const char *exponentDigits = exponent;
        while (exponent != end && *exponent >= '0' && *exponent <= '9')
            ++exponent;
        if (exponent != exponentDigits)
            at = exponent;
    }
    // from_chars takes no plus sign.
    if (*start == '+')
        ++start;
    double value = 0;
    // The scan above has set the end, so units after the number are not seen and words such as
    // "inf" never get this far. A number too large for a double, such as 1e999, is an error here
    // and gives nothing.
    const auto [stop, error] = std::from_chars(start, at, value);
    if (error != std::errc() || stop == start || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QJsonObject historyCanDecodedFields(const QJsonObject &raw)
{
    QJsonValue decoded = raw.value(u"can_data_decoded");
    if (decoded.isString())
        decoded = QJsonDocument::fromJson(decoded.toString().toUtf8()).object();
    if (!decoded.isObject())
        return {};
    const QJsonValue fields = decoded.toObject().value(u"fields");
    return fields.isObject() ? fields.toObject() : QJsonObject();
}

std::optional<double> historyCanFieldNumber(const QJsonObject &fields, QStringView name)
{
    const QJsonValue field = fields.value(name);
    if (!field.isObject())
        return std::nullopt;
    const QJsonValue value = field.toObject().value(u"value");
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    return historyCanNumberPrefix(value.toString().toUtf8());
}

std::optional<AssetHistoryCanRecord> AssetHistoryCanRecord::fromJson(const QJsonValue &json,
                                                                     const QString &key)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const std::optional<HistoryInstant> time = gaugeTime(object.value(u"record_time"));
    if (!time)
        return std::nullopt;
    AssetHistoryCanRecord record;
    record.m_id = historyText(object.value(u"id")).value_or(key);
    record.m_time = *time;
    auto built = std::make_shared<Json>();
    // Uses up the flag with the objects already at hand. Otherwise the first raw() or fields()
    // would run build(), which would parse the empty reply and replace both objects with empty
    // ones.
    std::call_once(built->once, [&built, &object] {
        built->raw = object;
        built->fields = historyCanDecodedFields(object);
    });
    // Filled for all the fuel names now, because fieldNumber() takes an empty entry as final and
    // does not go on to look in the objects.
    for (int i = 0; i < kFuelFieldCount; ++i)
        record.m_fuel[i] = historyCanFieldNumber(built->fields, kFuelFields[i]);
    record.m_json = std::move(built);
    return record;
}

const QJsonObject &AssetHistoryCanRecord::raw() const
{
    static const QJsonObject none;
    if (!m_json)
        return none;
    // Threads that arrive during the first build wait for it, so none sees half-made objects. The
    // returned reference points into the block that copies of the record share, and lasts only
    // while one of them holds it.
    m_json->build();
    return m_json->raw;
}

const QJsonObject &AssetHistoryCanRecord::fields() const
{
    static const QJsonObject none;
    if (!m_json)
        return none;
    m_json->build();
    return m_json->fields;
}

QJsonObject AssetHistoryCanRecord::asGaugePayload() const
{
    return QJsonObject {{m_id, raw()}};
}

std::optional<double> AssetHistoryCanRecord::fieldNumber(QStringView name) const
{
    // A fuel name is answered without building the JSON objects; another name builds them on first
    // use.
    for (int i = 0; i < kFuelFieldCount; ++i) {
        if (name == kFuelFields[i])
            return m_fuel[i];
    }
    return historyCanFieldNumber(fields(), name);
}

std::optional<AssetHistoryOperatorEvent> AssetHistoryOperatorEvent::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const std::optional<HistoryInstant> time = gaugeTime(object.value(u"time"));
    if (!time)
        return std::nullopt;
    AssetHistoryOperatorEvent event;
    event.time = time;
    const std::optional<QString> name = historyText(object.value(u"name"));
    const QString text = name ? htmlText(*name) : QString();
    event.name = text.trimmed().isEmpty() ? QStringLiteral("Unknown operator") : text;
    readOperatorMembers(object, event);
    return event;
}

std::optional<AssetHistoryOperatorEvent>
AssetHistoryOperatorEvent::fromSnapshot(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue name = object.value(u"name");
    if (object.isEmpty() || !name.isString() || name.toString().trimmed().isEmpty())
        return std::nullopt;
    AssetHistoryOperatorEvent event;
    event.time = gaugeTime(object.value(u"time"));
    event.name = name.toString();
    readOperatorMembers(object, event);
    return event;
}

QString AssetHistoryOperatorEvent::identity() const
{
    if (id)
        return *id;
    // JSON quoting keeps the parts apart whatever characters the name holds, and null keeps the
    // place of an absent time or user id.
    const QJsonArray parts {source, time ? QJsonValue(historyInstantText(*time)) : QJsonValue(),
                            name, registered,
                            websiteUserId ? QJsonValue(*websiteUserId) : QJsonValue()};
    return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

bool AssetHistoryOperatorEvent::matches(const AssetHistoryOperatorEvent &other) const
{
    if (id && other.id)
        return *id == *other.id;
    if (!time || !other.time)
        return false;
    // User ids count against a match only when both are known. So where ids do not decide, an
    // event lacking a user id can match two events whose user ids differ, and matching is not
    // transitive.
    if (websiteUserId && other.websiteUserId && *websiteUserId != *other.websiteUserId)
        return false;
    return source == other.source && *time == *other.time && name == other.name
        && registered == other.registered;
}

AssetHistoryIdleSettings AssetHistoryIdleSettings::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    AssetHistoryIdleSettings settings;
    if (const auto radius = historyNumber(object.value(u"radius_m")); radius && *radius > 0)
        settings.radiusM = *radius;
    if (const auto minutes = historyNumber(object.value(u"min_minutes")); minutes && *minutes > 0)
        settings.minMinutes = *minutes;
    return settings;
}

std::optional<AssetHistoryLogbookTrip> AssetHistoryLogbookTrip::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const std::optional<HistoryInstant> start = gaugeTime(object.value(u"start"));
    const std::optional<HistoryInstant> end = gaugeTime(object.value(u"end"));
    if (!json.isObject() || !start || !end || *end < *start)
        return std::nullopt;
    AssetHistoryLogbookTrip trip;
    trip.m_raw = object;
    trip.m_start = *start;
    trip.m_end = *end;
    return trip;
}

std::optional<QString> AssetHistoryLogbookTrip::id() const
{
    return historyText(m_raw.value(u"id"));
}

bool AssetHistoryLogbookTrip::needsAttention() const
{
    const QJsonValue value = m_raw.value(u"needs_attention");
    return value.isBool() && value.toBool();
}

std::optional<QString> AssetHistoryLogbookTrip::purpose() const
{
    return historyText(m_raw.value(u"purpose"));
}

std::optional<QString> AssetHistoryLogbookTrip::classification() const
{
    return historyText(m_raw.value(u"classification"));
}

AssetHistoryLogbook AssetHistoryLogbook::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    AssetHistoryLogbook logbook;
    const QJsonValue enrolled = object.value(u"enrolled");
    logbook.enrolled = enrolled.isBool() && enrolled.toBool();
    for (const QJsonValue &item : object.value(u"trips").toArray()) {
        // Unreadable trips are skipped, so indexes in trips may differ from those in the JSON
        // array.
        if (auto trip = AssetHistoryLogbookTrip::fromJson(item))
            logbook.trips.push_back(std::move(*trip));
    }
    return logbook;
}

const AssetHistoryLogbookTrip *AssetHistoryLogbook::forTrip(const AssetHistoryTrip &trip) const
{
    if (!enrolled)
        return nullptr;
    const HistoryInstant start = trip.startTime();
    const HistoryInstant end = trip.endTime();
    constexpr seconds kMargin {90};
    const AssetHistoryLogbookTrip *best = nullptr;
    microseconds bestScore {};
    for (const AssetHistoryLogbookTrip &candidate : trips) {
        // The margins let in trips that do not overlap: for a trip from 10:00 to 10:30, a logbook
        // trip starting at 10:31 is a candidate, but one starting at 10:31:30 is not.
        if (!(candidate.end() > start - kMargin && candidate.start() < end + kMargin))
            continue;
        // Negative for a gap: the logbook trip starting at 10:31 scores minus one minute, so one
        // with real overlap beats it.
        const microseconds score
            = std::min(candidate.end(), end) - std::max(candidate.start(), start);
        // The first candidate has to be taken by the !best test, since a negative score would not
        // beat the initial zero. On a tie the earlier listed one stays.
        if (!best || score > bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    return best;
}
