/*
 * Turns a JSON reply of notification statistics into typed figures, or refuses it with an
 * exception. Both forms of fromJson() end in readStatistics(), which takes single members from the
 * object, and the long lists and maps from a NativeStatisticsValues that either of() or the caller
 * has filled. Small readers check one value each; checkConsistency() and checkCoverage() then
 * compare the figures with one another, so they run after the fields they use are read.
 * NativeStatisticsQuery::parameters() makes the request, and verify() holds the reply against that
 * same query and action.
 */
#include "app/native_hub/native_statistics.h"

#include "app/native_hub/native_hub_json.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_json.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// The largest value a 32-bit int holds, so the cast in count() loses nothing.
constexpr qint64 kMaxCount = 2147483647;
// The LL suffix makes the product 64 bits wide: 91 days are 7,862,400,000 milliseconds, more than
// a 32-bit int can hold.
constexpr qint64 kMaxWindowMsecs = 91LL * 24 * 3600 * 1000;

const QString kInconsistent = u"Inconsistent notification statistics."_s;
const QString kCoverage = u"Inconsistent statistics coverage."_s;
const QString kScopeChanged = u"Notification statistics scope changed."_s;
const QString kIdentifier = u"Invalid statistics identifier."_s;
const QString kNinetyDays = u"Choose at most 90 calendar days."_s;

[[noreturn]] void fail(const QString &message)
{
    throw LiveMapFormatException(message);
}

void require(bool holds, const QString &message)
{
    if (!holds)
        fail(message);
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QJsonObject object(const QJsonValue &value)
{
    require(value.isObject(), u"Invalid statistics object."_s);
    return value.toObject();
}

QString text(const QJsonValue &value, qsizetype limit = 400)
{
    const QString result = value.toString();
    // toString() gives an empty string for a value of another type, so isString() is what refuses
    // it. An empty text passes, the limit counts UTF-16 units, and tabs and line breaks are
    // refused with the other codes below 32.
    bool valid = value.isString() && result.size() <= limit;
    for (const QChar c : result)
        valid = valid && c.unicode() >= 32 && c.unicode() != 127;
    require(valid, u"Invalid statistics text."_s);
    return result;
}

QString identifier(const QJsonValue &value)
{
    // More than ten characters fail here already, with the message for text and not the one for
    // identifiers.
    const QString result = text(value, 10);
    require(NativeHubJson::isIdentifier(result), kIdentifier);
    return result;
}

std::optional<QString> optionalIdentifier(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return identifier(value);
}

QDateTime time(const QJsonValue &value)
{
    const QString raw = text(value, 50);
    // The offset is looked for in the raw text before parsing, so a time without one is refused
    // with its own message.
    require(NativeHubJson::endsWithZone(raw), u"Statistics time needs an offset."_s);
    const std::optional<QDateTime> parsed = detail::parseIsoDateTime(raw, false);
    require(parsed.has_value(), u"Invalid statistics time."_s);
    return *parsed;
}

std::optional<QDateTime> optionalTime(const QJsonValue &value)
{
    // Only a missing or null time counts as none; one that is present but malformed still throws.
    if (isAbsent(value))
        return std::nullopt;
    return time(value);
}

int digitsOf(QStringView text)
{
    // There is no overflow check: dayOf() passes at most four digits. Signs and digits outside
    // ASCII give -1, which dayOf() refuses as a number below 1.
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// yyyy-mm-dd naming a real date of year 1 or later, as QDate reads it and
// writes it back the same: checked by hand, as a reply holds hundreds.
std::optional<QDate> dayOf(QStringView raw)
{
    // The length is tested first, so the two index reads and the slices below stay within the
    // text.
    if (raw.size() != 10 || raw[4] != u'-' || raw[7] != u'-')
        return std::nullopt;
    const int year = digitsOf(raw.first(4));
    const int month = digitsOf(raw.sliced(5, 2));
    const int day = digitsOf(raw.sliced(8, 2));
    // The month must be known to lie in 1 to 12 before it indexes the table of month lengths.
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    static constexpr int kDaysInMonth[] {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 2024-02-29 passes, as 28 + 1 days are allowed in a leap year. 1900-02-29 does not, as 1900
    // divides by 100 but not by 400.
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return QDate(year, month, day);
}

QString day(const QJsonValue &value)
{
    // The text is returned as it was sent; dayOf() only proves that it names a real date.
    const QString raw = text(value, 10);
    require(dayOf(raw).has_value(), u"Invalid statistics date."_s);
    return raw;
}

double number(const QJsonValue &value, bool isSigned = false)
{
    // Zero passes in both modes; `isSigned` lets through negative values, as a percentage of
    // change needs.
    require(value.isDouble() && std::isfinite(value.toDouble())
                && (isSigned || value.toDouble() >= 0),
            u"Invalid statistics value."_s);
    return value.toDouble();
}

std::optional<double> optionalNumber(const QJsonValue &value, bool isSigned = false)
{
    if (isAbsent(value))
        return std::nullopt;
    return number(value, isSigned);
}

int count(const QJsonValue &value, qint64 maximum = kMaxCount)
{
    // toInteger() gives 0 for a text or a fraction, and 0 would pass the range, so the integer
    // test has to be there as well.
    require(detail::isJsonInteger(value) && value.toInteger() >= 0 && value.toInteger() <= maximum,
            u"Invalid statistics count."_s);
    return int(value.toInteger());
}

QJsonArray list(const QJsonValue &value, qsizetype limit)
{
    require(value.isArray() && value.toArray().size() <= limit, u"Invalid statistics list."_s);
    return value.toArray();
}

using EntryRow = std::variant<NativeStatisticsEntryValues, QJsonValue>;

const QList<EntryRow> &list(const NativeStatisticsRows &rows, qsizetype limit)
{
    // The result refers into `rows`, so the caller must keep them alive while it loops. `limit` is
    // only an upper bound; lists that need an exact length are checked again in
    // checkConsistency().
    require(rows.list && rows.rows.size() <= limit, u"Invalid statistics list."_s);
    return rows.rows;
}

// An entry sent as no object has only its value.
const NativeStatisticsEntryValues &object(const EntryRow &row)
{
    const auto *values = std::get_if<NativeStatisticsEntryValues>(&row);
    require(values, u"Invalid statistics object."_s);
    return *values;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

using Members = QList<std::pair<QString, QJsonValue>>;

// A map's members as its Qt object holds them: each key once with its last
// value, in key order. ASCII keys, all a valid reply has, sort as bytes,
// which is Qt's order for them; any other key leaves the order to Qt.
Members orderedMembers(const NativeStatisticsMembers &map)
{
    if (!std::all_of(map.members.begin(), map.members.end(),
                     [](const auto &member) { return isAscii(member.first); })) {
        // Inserting in the order sent lets a later value replace an earlier one under the same
        // key.
        QJsonObject json;
        for (const auto &[key, value] : map.members)
            json.insert(key, value);
        Members members;
        for (auto member = json.constBegin(); member != json.constEnd(); ++member)
            members.append({member.key(), member.value()});
        return members;
    }
    const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
    Members sorted = map.members;
    // The sort must be stable: equal keys keep the order they were sent in, so the last of a run
    // is the last one sent. A map that arrives in order skips the sort.
    if (!std::is_sorted(sorted.begin(), sorted.end(), byKey))
        std::stable_sort(sorted.begin(), sorted.end(), byKey);
    Members members;
    for (qsizetype at = 0; at < sorted.size(); ++at) {
        // Members a=1, b=2, a=3 sort to a=1, a=3, b=2, and this leaves a=3, b=2. Comparing only
        // with the next entry also means that an entry moved from below is not looked at again.
        if (at + 1 < sorted.size() && sorted[at + 1].first == sorted[at].first)
            continue;
        members.append(std::move(sorted[at]));
    }
    return members;
}

// ^[a-z][a-z0-9_]{0,63}$ as QRegularExpression matches it: "$" also
// matches before a last line feed.
bool isCounterName(QStringView name)
{
    // One line feed is dropped for the check only: "read\n" passes, while "read\n\n" fails on the
    // line feed that remains.
    if (name.endsWith(u'\n'))
        name.chop(1);
    if (name.isEmpty() || name.size() > 64 || name.front() < u'a' || name.front() > u'z')
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

NativeStatisticsCounters counters(const NativeStatisticsMembers &map)
{
    require(map.object, u"Invalid statistics object."_s);
    // Repeats are merged before the limit counts, so 33 members of which two share a name still
    // pass.
    const Members members = orderedMembers(map);
    require(members.size() <= 32, u"Too many statistics counters."_s);
    NativeStatisticsCounters result;
    for (const auto &[name, value] : members) {
        require(isCounterName(name), u"Invalid statistics counter."_s);
        result.append({name, count(value)});
    }
    return result;
}

NativeStatisticsResponseTimes responseTimes(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    NativeStatisticsResponseTimes times {
        .respondedEvents = count(json.value("responded_events"_L1)),
        .medianSeconds = optionalNumber(json.value("median_seconds"_L1)),
        .p90Seconds = optionalNumber(json.value("p90_seconds"_L1)),
    };
    const bool none = !times.medianSeconds && !times.p90Seconds;
    const bool both = times.medianSeconds && times.p90Seconds;
    // Without responses both figures must be absent; with responses both must be there, and the
    // 90th percentile may not lie below the median. Three responses with a median of 40 and a p90
    // of 30 are refused. `both` is tested before either is dereferenced.
    const bool valid
        = times.respondedEvents == 0 ? none : both && *times.p90Seconds >= *times.medianSeconds;
    require(valid, u"Invalid response-time distribution."_s);
    return times;
}

QList<NativeStatisticsDay> days(const NativeStatisticsRows &rows)
{
    QList<NativeStatisticsDay> result;
    // Up to 92 rows pass; a window of 91 days that starts at noon touches just that many calendar
    // dates.
    for (const EntryRow &row : list(rows, 92)) {
        const NativeStatisticsEntryValues &entry = object(row);
        result.append({day(entry.date), count(entry.count)});
    }
    return result;
}

NativeStatisticsAsset assetOf(const NativeStatisticsEntryValues &entry)
{
    return {identifier(entry.assetId), text(entry.assetName), count(entry.count)};
}

void readContext(NativeNotificationStatistics &stats, const QJsonObject &json)
{
    const QJsonValue clientId = json.value("client_id"_L1);
    stats.context.eventId = identifier(json.value("event_id"_L1));
    stats.context.notificationId = identifier(json.value("notification_id"_L1));
    stats.context.assetId = identifier(json.value("asset_id"_L1));
    stats.context.clientId = optionalIdentifier(clientId);
    stats.context.notificationName = text(json.value("notification_name"_L1));
    // The type is checked as a short text but not kept.
    text(json.value("notification_type"_L1), 10);
    stats.context.assetName = text(json.value("asset_name"_L1));
}

void readDistributions(NativeNotificationStatistics &stats, const NativeStatisticsValues &values)
{
    stats.daily = days(values.daily);
    stats.previousDaily = days(values.previousDaily);
    // The limits here, 7, 24 and 7 * 24 = 168, only stop lists that are too long.
    // checkConsistency() asks for these exact sizes and no repeats.
    for (const EntryRow &row : list(values.weekdays, 7)) {
        const NativeStatisticsEntryValues &weekday = object(row);
        // Weekdays run from 0 to 6, and hours below from 0 to 23. The check on distinct heatmap
        // cells relies on these ranges.
        NativeStatisticsWeekday read {.weekday = count(weekday.weekday, 6),
                                      .count = count(weekday.count)};
        // The number of occurrences must be valid but is not kept; the equivalent days are.
        count(weekday.dayOccurrences, 92);
        read.equivalentDays = number(weekday.equivalentDays);
        read.averagePerDay = optionalNumber(weekday.averagePerDay);
        stats.weekdays.append(read);
    }
    for (const EntryRow &row : list(values.hours, 24)) {
        const NativeStatisticsEntryValues &hour = object(row);
        stats.hours.append({count(hour.hour, 23), count(hour.count)});
    }
    for (const EntryRow &row : list(values.heatmap, 168)) {
        const NativeStatisticsEntryValues &cell = object(row);
        stats.heatmap.append({count(cell.weekday, 6), count(cell.hour, 23), count(cell.count)});
    }
}

void readRepeats(NativeNotificationStatistics &stats, const QJsonObject &repeats)
{
    stats.repeatGroups = count(repeats.value("groups"_L1));
    stats.repeatEvents = count(repeats.value("repeat_events"_L1));
    stats.largestGroup = count(repeats.value("largest_group"_L1));
    stats.intervalCount = count(repeats.value("interval_count"_L1));
    // At most the 1440 minutes of a day, the same upper bound that parameters() sets for the gap
    // it asks for.
    stats.gapMinutes = count(repeats.value("gap_minutes"_L1), 1440);
    stats.medianGapSeconds = optionalNumber(repeats.value("median_gap_seconds"_L1));
    stats.shortestGapSeconds = optionalNumber(repeats.value("shortest_gap_seconds"_L1));
}

void readTimelineItems(NativeNotificationStatistics &stats, const NativeInboxItemRows &items)
{
    // `other` then holds the value that was no array, so list() throws and nothing below runs.
    if (!items.list)
        list(items.other, 100);
    // Refused as list() refuses a longer list.
    if (items.rows.size() > 100)
        list(QJsonValue(QJsonValue::Undefined), 100);
    for (const auto &row : items.rows) {
        // A row holds a plain QJsonValue only when it was sent as something other than an object.
        // object() then throws, so `values` is not null where it is dereferenced.
        const auto *values = std::get_if<NativeInboxItemValues>(&row);
        if (!values)
            object(std::get<QJsonValue>(row));
        stats.timeline.append({NativeInboxItem::fromValues(*values), time(values->recordedAt),
                               optionalTime(values->submittedAt)});
    }
}

void readTimeline(NativeNotificationStatistics &stats, const QJsonObject &timeline,
                  const NativeInboxItemRows &items)
{
    readTimelineItems(stats, items);
    stats.nextBefore = optionalIdentifier(timeline.value("next_before"_L1));
    // Zero passes here and is refused in checkConsistency(), which also holds the number of items
    // against this limit.
    stats.timelineLimit = count(timeline.value("limit"_L1), 100);
}

qint64 sumOf(const auto &entries)
{
    // The sum is 64 bits wide because 168 cells of up to 2147483647 each would overflow an int.
    qint64 sum = 0;
    for (const auto &entry : entries)
        sum += entry.count;
    return sum;
}

template<typename T, typename Key> bool distinct(const QList<T> &entries, Key key)
{
    // decltype does not evaluate first(), so an empty list is fine here and counts as distinct. A
    // repeated key is stored once, which leaves the set smaller than the list.
    QSet<decltype(key(entries.first()))> seen;
    for (const T &entry : entries)
        seen.insert(key(entry));
    return seen.size() == entries.size();
}

void checkConsistency(const NativeNotificationStatistics &stats)
{
    // msecsTo() is negative when the end comes first, which the upper bound alone would let
    // through, so the order of the two times is tested as well.
    const qint64 window = stats.start.msecsTo(stats.end);
    require(stats.end > stats.start && window <= kMaxWindowMsecs, kInconsistent);
    // The previous window may touch the current one or leave a gap before it, but may not overlap
    // it.
    require(stats.previousEnd > stats.previousStart && stats.previousEnd <= stats.start,
            kInconsistent);
    require(stats.timelineLimit >= 1 && stats.timeline.size() <= stats.timelineLimit,
            kInconsistent);
    require(
        distinct(stats.timeline,
                 [](const NativeStatisticsTimelineItem &entry) { return entry.item.id; })
            && distinct(stats.daily, [](const NativeStatisticsDay &entry) { return entry.date; }),
        kInconsistent);
    // Seven distinct values between 0 and 6 mean that each weekday is there exactly once. The
    // hours and the heatmap below are proved complete in the same way.
    require(stats.weekdays.size() == 7
                && distinct(stats.weekdays,
                            [](const NativeStatisticsWeekday &entry) { return entry.weekday; }),
            kInconsistent);
    require(
        stats.hours.size() == 24
            && distinct(stats.hours, [](const NativeStatisticsHour &entry) { return entry.hour; }),
        kInconsistent);
    require(stats.heatmap.size() == 168
                && distinct(stats.heatmap,
                            [](const NativeStatisticsCell &entry) {
                                // Gives each cell its own number from 0 to 167: weekday 2 at hour
                                // 5 is 2 * 24 + 5 = 53. No two cells share one, as hours end at
                                // 23.
                                return entry.weekday * 24 + entry.hour;
                            }),
            kInconsistent);
    const qint64 recorded = stats.recordedEvents;
    // Each breakdown must account for the same events: with 10 recorded, the days, hours, weekdays
    // and heatmap cells must each add up to 10.
    require(sumOf(stats.daily) == recorded && sumOf(stats.hours) == recorded
                && sumOf(stats.weekdays) == recorded && sumOf(stats.heatmap) == recorded
                && sumOf(stats.previousDaily) == stats.previousRecordedEvents,
            kInconsistent);
    // The cursor for the next page is the id of the last item shown. An empty timeline can
    // therefore have no cursor, and that is tested before last() is called.
    require(
        !stats.nextBefore
            || (!stats.timeline.isEmpty() && *stats.nextBefore == stats.timeline.last().item.id),
        kInconsistent);
}

void checkCoverage(const NativeNotificationStatistics &stats)
{
    bool valid = true;
    // All four counters must be in the reply, even when their value is 0;
    // nativeStatisticsCounter() could not tell a missing one from zero.
    for (const char *name : {"read", "acknowledged", "snoozed", "unread"}) {
        bool present = false;
        for (const auto &[counter, value] : stats.engagement)
            present = present || counter == QLatin1StringView(name);
        valid = valid && present;
    }
    // A counter may equal the recorded events but not exceed them; the counters need not add up to
    // them.
    for (const auto &[counter, value] : stats.engagement)
        valid = valid && value <= stats.recordedEvents;
    // The last line ties two facts together: no events means no last event time, and at least one
    // event requires it.
    valid = valid && stats.eligibleEvents >= stats.firstRead.respondedEvents
        && stats.eligibleEvents >= stats.firstAck.respondedEvents
        && stats.recordedEvents >= stats.affectedAssets
        && (stats.recordedEvents == 0) == !stats.lastEventAt;
    // The window includes its start and excludes its end, so an event at the very end belongs
    // outside.
    if (stats.lastEventAt)
        valid = valid && *stats.lastEventAt >= stats.start && *stats.lastEventAt < stats.end;
    require(valid, kCoverage);
}

QString utcText(const QDateTime &instant)
{
    // 10:00 at +02:00 is sent as 08:00:00.000Z. verify() compares the reply's instant with the
    // query's exactly, so a dropped fraction of a second would make them differ.
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

NativeStatisticsRows rowsOf(const QJsonValue &value)
{
    NativeStatisticsRows rows;
    rows.list = value.isArray();
    if (!rows.list) {
        // Nothing is refused while converting: a value of the wrong type is kept, and list() or
        // object() throws when readStatistics() comes to it.
        rows.other = value;
        return rows;
    }
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject()) {
            rows.rows.append(entry);
            continue;
        }
        const QJsonObject json = entry.toObject();
        NativeStatisticsEntryValues values;
        for (auto member = json.constBegin(); member != json.constEnd(); ++member) {
            // The slot points into `values`, so the row is moved into the list only after its last
            // member is stored. Unknown members have no slot and are passed over.
            if (QJsonValue *slot = values.slot(member.key().toUtf8()))
                *slot = member.value();
        }
        rows.rows.append(std::move(values));
    }
    return rows;
}

NativeStatisticsMembers membersOf(const QJsonValue &value)
{
    NativeStatisticsMembers map;
    map.object = value.isObject();
    if (!map.object) {
        map.other = value;
        return map;
    }
    const QJsonObject json = value.toObject();
    // A QJsonObject holds each key once, so no repeats reach orderedMembers() by this way.
    for (auto member = json.constBegin(); member != json.constEnd(); ++member)
        map.members.append({member.key(), member.value()});
    return map;
}

NativeInboxItemRows itemRowsOf(const QJsonValue &value)
{
    NativeInboxItemRows items;
    items.list = value.isArray();
    if (!items.list) {
        items.other = value;
        return items;
    }
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isObject())
            items.rows.append(NativeInboxItemValues::of(entry.toObject()));
        else
            items.rows.append(entry);
    }
    return items;
}

} // namespace

QJsonValue *NativeStatisticsEntryValues::slot(QByteArrayView key)
{
    // One set of slots serves every kind of row: days, weekdays, hours, heatmap cells, assets and
    // repeat groups. The table is built on each call because it holds addresses inside this
    // object, and a returned pointer is good only as long as the object stays in place.
    const std::pair<std::string_view, QJsonValue *> slots[] {
        {"date", &date},
        {"count", &count},
        {"weekday", &weekday},
        {"hour", &hour},
        {"day_occurrences", &dayOccurrences},
        {"equivalent_days", &equivalentDays},
        {"average_per_day", &averagePerDay},
        {"asset_id", &assetId},
        {"asset_name", &assetName},
        {"start", &start},
        {"end", &end},
    };
    for (const auto &[name, value] : slots) {
        if (key == QByteArrayView(name.data(), qsizetype(name.size())))
            return value;
    }
    return nullptr;
}

NativeStatisticsValues NativeStatisticsValues::of(const QJsonObject &json)
{
    NativeStatisticsValues values;
    values.daily = rowsOf(json.value("daily"_L1));
    values.previousDaily = rowsOf(json.value("previous_daily"_L1));
    values.weekdays = rowsOf(json.value("weekdays"_L1));
    values.hours = rowsOf(json.value("hours"_L1));
    values.heatmap = rowsOf(json.value("heatmap"_L1));
    // toObject() gives an empty object when the parent is missing or of another type, so the inner
    // value is just undefined here. readStatistics() checks the parents themselves.
    values.topGroups = rowsOf(json.value("repeats"_L1).toObject().value("top_groups"_L1));
    values.assets = rowsOf(json.value("assets"_L1));
    values.engagement = membersOf(json.value("engagement"_L1).toObject().value("current"_L1));
    const QJsonObject delivery = json.value("delivery"_L1).toObject();
    for (std::size_t group = 0; group < kDeliveryGroups.size(); ++group) {
        const std::string_view name = kDeliveryGroups[group];
        // The index joins a group's name to its counters; readStatistics() pairs them by the same
        // index, so both arrays must keep one order.
        values.delivery[group]
            = membersOf(delivery.value(QLatin1StringView(name.data(), qsizetype(name.size()))));
    }
    values.timeLabels = membersOf(json.value("time_labels"_L1));
    values.timelineItems = itemRowsOf(json.value("timeline"_L1).toObject().value("items"_L1));
    return values;
}

int nativeStatisticsCounter(const NativeStatisticsCounters &counters, const QString &name)
{
    for (const auto &[counter, value] : counters) {
        if (counter == name)
            return value;
    }
    // A name that is not there counts as zero.
    return 0;
}

QList<std::pair<QString, QString>>
NativeStatisticsQuery::parameters(const NativeNotificationStatisticsAction &action) const
{
    static const QStringList ranges {u"24h"_s, u"7d"_s, u"30d"_s, u"90d"_s, u"custom"_s};
    static const QStringList clocks {u"occurrence"_s, u"recorded"_s, u"submitted"_s};
    static const QRegularExpression zone(u"^[A-Za-z0-9_+/\\-]{1,80}$"_s);
    // The notification and asset ids must be valid although only the event id is sent; verify()
    // later compares all three with the reply.
    bool ids = NativeHubJson::isIdentifier(action.eventId)
        && NativeHubJson::isIdentifier(action.notificationId)
        && NativeHubJson::isIdentifier(action.assetId);
    ids = ids && (!action.clientId || NativeHubJson::isIdentifier(*action.clientId));
    require(ids, kIdentifier);
    require((scope == u"asset"_s || scope == u"all"_s) && ranges.contains(range)
                && clocks.contains(clock) && repeatGapMinutes >= 1 && repeatGapMinutes <= 1440,
            u"Invalid statistics selection."_s);
    if (clientId != u"all"_s) {
        require(NativeHubJson::isIdentifier(clientId), kIdentifier);
        // A query names either "all" or the action's own client. An action without a client
        // matches no single one, as an empty optional is unequal to any text.
        require(action.clientId == clientId, u"The alert belongs to another client."_s);
    }
    require(!timezone || zone.match(*timezone).hasMatch(), u"Invalid statistics timezone."_s);
    if (range == u"custom"_s) {
        const std::optional<QDate> first = from ? dayOf(*from) : std::nullopt;
        const std::optional<QDate> last = to ? dayOf(*to) : std::nullopt;
        // Both ends count, so a difference of 89 days is 90 calendar days: 2023-01-01 to
        // 2023-03-31 passes, and to 2023-04-01 is refused. Missing or malformed dates give the
        // same message.
        require(first && last && first->year() >= 1970 && *last >= *first
                    && first->daysTo(*last) < 90,
                kNinetyDays);
    } else {
        // Dates left over from a custom range are refused, not ignored, when another range is
        // chosen.
        require(!from && !to, u"Custom dates need a custom range."_s);
    }
    require(!timelineBefore || NativeHubJson::isIdentifier(*timelineBefore), kIdentifier);
    // These parameters are sent every time; those below are added only when the query sets them.
    QList<std::pair<QString, QString>> items {
        {u"event_id"_s, action.eventId},
        {u"scope"_s, scope},
        {u"client_id"_s, clientId},
        {u"range"_s, range},
        {u"clock"_s, clock},
        {u"repeat_gap_minutes"_s, QString::number(repeatGapMinutes)},
        {u"timeline_limit"_s, QString::number(timelineLimit)},
    };
    if (timezone)
        items.append({u"timezone"_s, *timezone});
    if (from)
        items.append({u"from"_s, *from});
    if (to)
        items.append({u"to"_s, *to});
    if (timelineBefore)
        items.append({u"timeline_before"_s, *timelineBefore});
    if (asOf)
        items.append({u"as_of"_s, utcText(*asOf)});
    return items;
}

QString NativeNotificationStatistics::timezone() const
{
    return selection.value("timezone"_L1).toString();
}

QDateTime NativeNotificationStatistics::asOf() const
{
    // Gives an invalid QDateTime when the text does not parse. readStatistics() has checked this
    // member, so that does not happen for statistics it returned.
    return detail::parseIsoDateTime(selection.value("as_of"_L1).toString(), false)
        .value_or(QDateTime());
}

std::optional<QString> NativeNotificationStatistics::today() const
{
    const QJsonValue value = selection.value("today"_L1);
    if (isAbsent(value))
        return std::nullopt;
    return value.toString();
}

namespace {

NativeNotificationStatistics readStatistics(const QJsonObject &json,
                                            const NativeStatisticsValues &values)
{
    const QJsonValue version = json.value("version"_L1);
    // The version is settled before anything else, so a reply of another version is refused as
    // such and not for some member it lacks.
    require(version.isDouble() && version.toDouble() == 1, u"Invalid statistics version."_s);
    const QJsonObject overview = object(json.value("overview"_L1));
    const QJsonObject window = object(json.value("window"_L1));
    const QJsonObject repeats = object(json.value("repeats"_L1));
    const QJsonObject engagement = object(json.value("engagement"_L1));
    const QJsonObject history = object(engagement.value("history"_L1));
    const QJsonObject timeline = object(json.value("timeline"_L1));
    NativeNotificationStatistics stats;
    stats.selection = object(json.value("selection"_L1));
    // Only the shape is checked here; the counters of each group come from `values` further down.
    object(json.value("delivery"_L1));
    // Time labels are optional: missing or null gives an empty map, while any other value that is
    // no object is refused.
    if (!values.timeLabels.object)
        require(isAbsent(values.timeLabels.other), u"Invalid statistics object."_s);
    const Members labels = orderedMembers(values.timeLabels);
    require(labels.size() <= 512, u"Too many statistics time labels."_s);
    text(stats.selection.value("timezone"_L1), 80);
    // The order of the timeline must be "id_desc": the next page is asked for by the last item's
    // id, and verify() expects the ids to lie below the cursor.
    require(window.value("partial_days"_L1).isBool()
                && timeline.value("ordering"_L1) == QJsonValue(u"id_desc"_s),
            u"Invalid statistics window or timeline ordering."_s);
    stats.partialDays = window.value("partial_days"_L1).toBool();

    // Only the form of the id is checked here; it is neither kept nor compared with an account.
    identifier(json.value("website_user_id"_L1));
    readContext(stats, object(json.value("context"_L1)));
    stats.start = time(window.value("start"_L1));
    stats.end = time(window.value("end"_L1));
    stats.previousStart = time(window.value("previous_start"_L1));
    stats.previousEnd = time(window.value("previous_end"_L1));
    stats.recordedEvents = count(overview.value("recorded_events"_L1));
    stats.previousRecordedEvents = count(overview.value("previous_recorded_events"_L1));
    stats.affectedAssets = count(overview.value("affected_assets"_L1));
    stats.averagePerDay = number(overview.value("average_per_day"_L1));
    stats.lastEventAt = optionalTime(overview.value("last_event_at"_L1));
    // The only figure read here that may be negative, hence the `true`.
    stats.changePercent = optionalNumber(overview.value("change_percent"_L1), true);
    readDistributions(stats, values);

    readRepeats(stats, repeats);
    // Each key is itself a time and goes through time(), so a label whose key lacks an offset is
    // refused.
    for (const auto &[instant, label] : labels)
        stats.timeLabels.insert(time(instant), text(label, 120));
    for (const EntryRow &row : list(values.topGroups, 50)) {
        const NativeStatisticsEntryValues &group = object(row);
        NativeStatisticsRepeatGroup read;
        // Assigns only the asset part of the group through its base type, so assetOf() serves both
        // lists; the group's own times follow.
        static_cast<NativeStatisticsAsset &>(read) = assetOf(group);
        read.start = time(group.start);
        read.end = time(group.end);
        stats.topGroups.append(read);
    }
    for (const EntryRow &row : list(values.assets, 50))
        stats.assets.append(assetOf(object(row)));
    stats.engagement = counters(values.engagement);
    stats.trackingStartedAt = optionalTime(history.value("tracking_started_at"_L1));
    stats.eligibleEvents = count(history.value("eligible_events"_L1));
    stats.historicalNotRecorded = count(history.value("historical_not_recorded"_L1));
    stats.firstRead = responseTimes(history.value("first_read"_L1));
    stats.firstAck = responseTimes(history.value("first_ack"_L1));
    for (std::size_t group = 0; group < values.delivery.size(); ++group) {
        const std::string_view name = NativeStatisticsValues::kDeliveryGroups[group];
        stats.delivery.insert(QString::fromLatin1(name.data(), qsizetype(name.size())),
                              counters(values.delivery[group]));
    }
    readTimeline(stats, timeline, values.timelineItems);
    for (const QJsonValue &notice : list(json.value("notices"_L1), 20))
        stats.notices.append(text(notice, 1000));

    // The cross checks start here, after all the figures they compare have been read and each has
    // passed its own check.
    checkConsistency(stats);
    // Checked for its form and dropped: asOf() and today() read these members from the selection
    // again when asked.
    time(stats.selection.value("as_of"_L1));
    if (!isAbsent(stats.selection.value("today"_L1)))
        day(stats.selection.value("today"_L1));
    checkCoverage(stats);
    return stats;
}

} // namespace

NativeNotificationStatistics NativeNotificationStatistics::fromJson(const QJsonObject &json)
{
    return readStatistics(json, NativeStatisticsValues::of(json));
}

NativeNotificationStatistics
NativeNotificationStatistics::fromJson(const QJsonObject &json,
                                       const NativeStatisticsValues &values)
{
    // The long lists and maps are taken from `values` alone, so `json` may lack them. Their
    // parents, such as "repeats", "engagement", "delivery" and "timeline", must still be there as
    // objects.
    return readStatistics(json, values);
}

void NativeNotificationStatistics::verify(const NativeNotificationStatisticsAction &action,
                                          const NativeStatisticsQuery &query) const
{
    const QJsonValue echoedClient = selection.value("client_id"_L1);
    // The client ids are both optional, and two empty ones are equal, so an action without a
    // client needs a context without one.
    bool same = context.eventId == action.eventId && context.notificationId == action.notificationId
        && context.assetId == action.assetId && context.clientId == action.clientId;
    same = same && selection.value("scope"_L1) == QJsonValue(query.scope)
        && selection.value("range"_L1) == QJsonValue(query.range)
        && selection.value("clock"_L1) == QJsonValue(query.clock);
    same = same
        && (query.clientId == u"all"_s ? echoedClient.isNull()
                                       : echoedClient == QJsonValue(query.clientId));
    // A missing gap reads as -1, which cannot equal the 1 to 1440 minutes that parameters()
    // accepts. The gap is compared twice, in the selection and in the repeats.
    same = same && selection.value("repeat_gap_minutes"_L1).toDouble(-1) == query.repeatGapMinutes
        && gapMinutes == query.repeatGapMinutes;
    // Timezone and instant are compared only if the query set them; otherwise the reply's own
    // choice stands.
    same = same && (!query.timezone || timezone() == *query.timezone);
    if (query.range == u"custom"_s)
        same = same && query.from && query.to
            && selection.value("from"_L1) == QJsonValue(*query.from)
            && selection.value("to"_L1) == QJsonValue(*query.to);
    same = same && timelineLimit == query.timelineLimit;
    // Compares instants, not texts, so 12:00 at +02:00 equals 10:00 UTC.
    same = same && (!query.asOf || asOf() == *query.asOf);
    // Under the asset scope a single asset or timeline item of another asset refuses the whole
    // reply.
    if (query.scope == u"asset"_s) {
        for (const NativeStatisticsAsset &asset : assets)
            same = same && asset.assetId == action.assetId;
        for (const NativeStatisticsTimelineItem &entry : timeline)
            same = same && entry.item.assetId == action.assetId;
    }
    for (const NativeStatisticsTimelineItem &entry : timeline) {
        if (query.clientId != u"all"_s)
            same = same && entry.item.clientId == query.clientId;
        // Ids are compared as numbers, since as text "99" would come after "100". The test is
        // strict because the cursor's own item was already on the page before.
        if (query.timelineBefore)
            same = same && entry.item.id.toLongLong() < query.timelineBefore->toLongLong();
    }
    require(same, kScopeChanged);
}
