/*
 * Turns the platform's JSON replies for an asset's change log and device log into checked value
 * types, and turns a user's filters into query pairs. Both page readers go through the local
 * helpers, which return a value or throw one and the same format error, so a page comes back whole
 * or not at all. The filter types check themselves in their constructors; bad dates and kinds
 * raise the argument error, while overlong filter text goes through text() and so raises the
 * format error. validateDeviceRange() is a separate step that the caller has to ask for, since the
 * constructor accepts a range of any length.
 */
#include "app/asset_control/records/asset_control_history_records.h"

#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_json.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Being noreturn, it lets helpers such as storedValue() and optionalId() end in a call to it with
// no value returned afterwards.
[[noreturn]] void invalid()
{
    throw AssetControlFormatException(QStringLiteral("Invalid asset history data."));
}

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Text of at most `max` units; tab, line feed and carriage return allowed.
QString text(const QJsonValue &value, qsizetype max, bool emptyAllowed = true)
{
    // A missing or null member is no string and is refused here too, so a caller that accepts
    // absence has to test absent() first.
    if (!value.isString())
        invalid();
    const QString text = value.toString();
    if (text.size() > max || (!emptyAllowed && text.isEmpty()))
        invalid();
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        if ((code < 32 && code != 9 && code != 10 && code != 13) || code == 127)
            invalid();
    }
    return text;
}

QJsonArray list(const QJsonValue &value, qsizetype max)
{
    // A missing or null list is refused rather than read as empty: a reply with nothing to list
    // has to send [].
    if (!value.isArray() || value.toArray().size() > max)
        invalid();
    return value.toArray();
}

QJsonObject object(const QJsonValue &value)
{
    if (!value.isObject())
        invalid();
    return value.toObject();
}

int integer(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || number < 1 || number > 100000)
        invalid();
    return int(number);
}

std::optional<QDateTime> time(const QJsonValue &value)
{
    // Null stands for an unknown time. A missing key is undefined, not null, so it falls through
    // to text() and is refused: the key has to be present.
    if (value.isNull())
        return std::nullopt;
    const QString written = text(value, 100, false);
    // Qt reads an ISO text without a zone as local time, which would make the instant depend on
    // the machine. The text therefore has to end in "Z" or an offset such as "+02:00".
    static const QRegularExpression zone(QStringLiteral("(?:Z|[+-]\\d{2}:\\d{2})$"));
    if (!zone.match(written).hasMatch())
        invalid();
    QDateTime read = QDateTime::fromString(written, Qt::ISODateWithMs);
    if (!read.isValid())
        read = QDateTime::fromString(written, Qt::ISODate);
    if (!read.isValid())
        invalid();
    return read;
}

// Keeps the id as text and refuses a JSON number. The pattern allows 19 digits, which can still be
// too many for 64 bits: 9223372036854775807 passes, while 9223372036854775808 fits the pattern and
// is then refused by toLongLong().
QString bigAutoId(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,18}$"));
    if (!value.isString() || !pattern.match(value.toString()).hasMatch())
        invalid();
    bool fits = false;
    value.toString().toLongLong(&fits);
    if (!fits)
        invalid();
    return value.toString();
}

// One item that is no string, a null for instance, refuses the whole list. Empty strings pass.
QStringList strings(const QJsonValue &value)
{
    QStringList items;
    for (const QJsonValue &item : list(value, 500))
        items.append(text(item, 10000));
    return items;
}

// Lets through the kinds of JSON value a history cell can hold. Objects and undefined end in the
// default branch, so a missing "before" is refused while an explicit null is kept. Change rows
// pass true for listsAllowed, device log values false.
QJsonValue storedValue(const QJsonValue &value, bool listsAllowed)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Bool:
        return value;
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            invalid();
        return value;
    case QJsonValue::String:
        return text(value, 20000);
    case QJsonValue::Array:
        if (!listsAllowed)
            invalid();
        return QJsonArray::fromStringList(strings(value));
    default:
        invalid();
    }
}

// Keeps the reply's order and compares keys exactly, so "Site" and "site" are two choices, while a
// repeated key refuses the whole reply.
QList<AssetControlHistoryChoice> choices(const QJsonValue &value)
{
    QList<AssetControlHistoryChoice> read;
    QSet<QString> keys;
    for (const QJsonValue &entry : list(value, 1000)) {
        const QJsonObject choice = object(entry);
        AssetControlHistoryChoice item {text(choice.value(u"key"), 100, false),
                                        text(choice.value(u"label"), 300, false)};
        if (keys.contains(item.key))
            invalid();
        // The key has to be copied into the set before the move below, which leaves item.key
        // unspecified.
        keys.insert(item.key);
        read.append(std::move(item));
    }
    return read;
}

std::optional<QString> optionalId(const QJsonValue &value)
{
    if (absent(value))
        return std::nullopt;
    // The shared id check throws its own sentence. It is caught and thrown again through
    // invalid(), so that a history reply fails with one message whatever part of it was wrong.
    try {
        return AssetControlJson::id(value);
    } catch (const AssetControlFormatException &) {
        invalid();
    }
}

QString requiredId(const QJsonValue &value)
{
    const std::optional<QString> id = optionalId(value);
    if (!id)
        invalid();
    return *id;
}

// The pattern fixes the shape, QDate refuses days that are not in the calendar, such as
// 2023-02-29, and writing the date back has to give the same text. The constructor below relies on
// the fixed width when it compares two days as text.
bool canonicalDay(const QString &day)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!pattern.match(day).hasMatch())
        return false;
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date.year() >= 1900 && date.year() <= 2999
        && AssetControlHistoryDates::day(date) == day;
}

AssetControlChange change(const QJsonObject &json)
{
    AssetControlChange entry;
    entry.id = text(json.value(u"id"), 300, false);
    entry.actor = text(json.value(u"actor"), 1000);
    // Called for its check alone. AssetControlChange has no field for this member, yet a reply
    // with a bad one is refused; object_type and a file's event_id are handled the same way.
    text(json.value(u"actor_kind"), 100);
    entry.actorKindLabel = text(json.value(u"actor_kind_label"), 300);
    entry.source = text(json.value(u"source"), 1000);
    entry.summary = text(json.value(u"summary"), 16000);
    entry.action = text(json.value(u"action"), 300);
    entry.objectLabel = text(json.value(u"object_label"), 1000);
    text(json.value(u"object_type"), 300);
    const QJsonValue legacy = json.value(u"legacy");
    if (!legacy.isBool())
        invalid();
    entry.legacy = legacy.toBool();
    // May be missing or null, and then reads as false, whereas "legacy" above has to be a boolean.
    const QJsonValue truncated = json.value(u"details_truncated");
    if (!absent(truncated) && !truncated.isBool())
        invalid();
    entry.detailsTruncated = truncated.toBool(false);
    entry.occurredAt = time(json.value(u"occurred_at"));
    for (const QJsonValue &value : list(json.value(u"rows"), 500)) {
        const QJsonObject row = object(value);
        // Required but not kept: the stored before and after show by their own JSON type whether
        // they are lists.
        if (!row.value(u"is_list").isBool())
            invalid();
        // The two sides are checked apart from each other, so a row may go from null to a list.
        // "added" and "removed" have to be sent as lists even when they are empty.
        entry.rows.append({text(row.value(u"label"), 1000, false),
                           storedValue(row.value(u"before"), true),
                           storedValue(row.value(u"after"), true), strings(row.value(u"added")),
                           strings(row.value(u"removed"))});
    }
    for (const QJsonValue &value : list(json.value(u"files"), 100)) {
        const QJsonObject file = object(value);
        bigAutoId(file.value(u"event_id"));
        entry.files.append(text(file.value(u"name"), 1000, false));
    }
    return entry;
}

} // namespace

// Either end may be left out, which leaves the range open on that side. The members are filled
// first and checked afterwards, so the tests see exactly what the object would hold.
AssetControlHistoryDates::AssetControlHistoryDates(std::optional<QString> from,
                                                   std::optional<QString> to)
    : m_from(std::move(from))
    , m_to(std::move(to))
{
    for (const std::optional<QString> &day : {m_from, m_to}) {
        if (day && !canonicalDay(*day))
            throw AssetControlArgumentException(QStringLiteral("Invalid history date."));
    }
    // Text order is date order here because canonicalDay() has fixed the digits: "2024-03-05"
    // sorts before "2024-10-01". Equal ends pass as a range of one day.
    if (m_from && m_to && *m_from > *m_to)
        throw AssetControlArgumentException(
            QStringLiteral("The history end must follow its start."));
}

// Pads the fields to four, two and two digits, so 5 March 2024 gives "2024-03-05". canonicalDay()
// compares its input with this form, so a change here changes which days are accepted.
QString AssetControlHistoryDates::day(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QList<QPair<QString, QString>> AssetControlHistoryDates::query() const
{
    QList<QPair<QString, QString>> query;
    if (m_from)
        query.append({QStringLiteral("date_from"), *m_from});
    if (m_to)
        query.append({QStringLiteral("date_to"), *m_to});
    return query;
}

void AssetControlHistoryDates::validateDeviceRange() const
{
    // A range that is open at either end is not limited here.
    if (!m_from || !m_to)
        return;
    const QDate from = QDate::fromString(*m_from, QStringLiteral("yyyy-MM-dd"));
    const QDate to = QDate::fromString(*m_to, QStringLiteral("yyyy-MM-dd"));
    // daysTo() counts the steps between the ends, one less than the days covered. 1 to 31 January
    // gives 30 and passes; 1 January to 1 February gives 31, covers 32 days and is refused.
    if (from.daysTo(to) >= 31)
        throw AssetControlArgumentException(QStringLiteral("Choose up to 31 calendar days."));
}

// The author is trimmed before it is checked, so a tab at either end is dropped and one in the
// middle is refused. An empty author passes and is left out of the query.
AssetControlChangesFilter::AssetControlChangesFilter(QString who, QString kind, QString what,
                                                     QString field, AssetControlHistoryDates dates)
    : m_who(who.trimmed())
    , m_kind(std::move(kind))
    , m_what(std::move(what))
    , m_field(std::move(field))
    , m_dates(std::move(dates))
{
    // Before the length, so that a pasted tab is named for what it is.
    if (assetControlHasControl(m_who))
        throw AssetControlArgumentException(
            QStringLiteral("Use a printable history author filter."));
    // The text converts to a QJsonValue on the way in, and the call is made for the length limit
    // alone; its result is dropped.
    text(m_who, 120);
    if (!m_kind.isEmpty() && m_kind != u"people" && m_kind != u"system")
        throw AssetControlArgumentException(QStringLiteral("Unknown change author filter."));
    text(m_what, 100);
    text(m_field, 100);
}

QList<QPair<QString, QString>> AssetControlChangesFilter::query() const
{
    QList<QPair<QString, QString>> query;
    // The order of this list is the order of the query pairs. Pointers spare a copy of the member
    // texts.
    for (auto [key, value] : {std::pair {"who", &m_who}, std::pair {"kind", &m_kind},
                              std::pair {"what", &m_what}, std::pair {"field", &m_field}}) {
        if (!value->isEmpty())
            query.append({QString::fromLatin1(key), *value});
    }
    query.append(m_dates.query());
    return query;
}

// Refuses parts that contradict each other as well as parts that are malformed. Entry ids are
// compared within this one page, so a caller that joins pages gets no promise about repeats
// between them.
AssetControlChangesPage AssetControlChangesPage::fromJson(const QJsonObject &json)
{
    AssetControlChangesPage page;
    page.assetId = requiredId(json.value(u"asset_id"));
    page.timezone = text(json.value(u"timezone"), 100, false);
    page.clientId = optionalId(json.value(u"client_id"));
    QSet<QString> ids;
    for (const QJsonValue &entry : list(json.value(u"items"), 25)) {
        AssetControlChange read = change(object(entry));
        if (ids.contains(read.id))
            invalid();
        ids.insert(read.id);
        page.items.append(std::move(read));
    }
    page.page = integer(json.value(u"page"));
    const QJsonValue next = json.value(u"next_page");
    // The last page sends null or nothing. On page 3 no value but 4 is accepted, so following
    // next_page can neither skip a page nor run in a circle.
    if (!absent(next)) {
        page.nextPage = integer(next);
        if (*page.nextPage != page.page + 1)
            invalid();
    }
    page.startedAt = time(json.value(u"started_at"));
    page.fieldChoices = choices(json.value(u"field_choices"));
    page.recordGroups = choices(json.value(u"record_groups"));
    const QJsonValue more = json.value(u"has_more");
    // has_more and next_page have to say the same. An empty page can't name a next one either, so
    // a caller that pages on gets at least one entry for each step.
    if (!more.isBool() || more.toBool() != page.nextPage.has_value()
        || (page.nextPage && page.items.isEmpty()))
        invalid();
    return page;
}

bool AssetControlDeviceLogColumn::isDateTime() const
{
    return type == u"dt" || type == u"datetime";
}

// Undefined means that the record has no such key, unlike a null that was sent for it.
// assetControlHistoryValue() shows both as "Not recorded".
QJsonValue AssetControlDeviceLogRecord::value(const QString &key) const
{
    for (const auto &[name, value] : values) {
        if (name == key)
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// nullopt means that no display text was sent for the key, which is not the same as an empty one.
std::optional<QString> AssetControlDeviceLogRecord::displayValue(const QString &key) const
{
    for (const auto &[name, value] : displayValues) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// Reads the columns before the records, because a record's values have to name a column. A record
// may leave columns out; value() then gives Undefined for them.
AssetControlDeviceLogPage AssetControlDeviceLogPage::fromJson(const QJsonObject &json)
{
    static const QRegularExpression columnKey(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    AssetControlDeviceLogPage page;
    page.assetId = requiredId(json.value(u"asset_id"));
    page.timezone = text(json.value(u"timezone"), 100, false);
    const QJsonObject source = object(json.value(u"source"));
    page.backend = text(source.value(u"backend"), 100);
    // These words state how the log was built, and a reply with another word, or none, is refused.
    // The loop over neighbouring records further down checks the promised newest-first order.
    if (source.value(u"ordering") != QJsonValue(u"recorded_at_desc"_qs)
        || source.value(u"corrections") != QJsonValue(u"canonical_map_neighbours"_qs)
        || source.value(u"live_mode") != QJsonValue(u"manual"_qs))
        invalid();
    page.clientId = optionalId(json.value(u"client_id"));
    if (!absent(source.value(u"tracker_id")))
        page.trackerId = text(source.value(u"tracker_id"), 300);
    const QJsonValue cursor = json.value(u"next_cursor");
    if (!absent(cursor)) {
        if (!cursor.isString())
            invalid();
        try {
            page.nextCursor = assetControlCursor(cursor.toString());
        } catch (const AssetControlFormatException &) {
            invalid();
        }
    }
    const QJsonArray columns = list(json.value(u"columns"), 100);
    if (columns.isEmpty())
        invalid();
    QSet<QString> keys;
    for (const QJsonValue &entry : columns) {
        const QJsonObject column = object(entry);
        // The last member is a placeholder until default_visible has been checked to be a boolean.
        AssetControlDeviceLogColumn read {text(column.value(u"key"), 100, false),
                                          text(column.value(u"label"), 300, false),
                                          text(column.value(u"type"), 100, false), false};
        const QJsonValue visible = column.value(u"default_visible");
        if (!columnKey.match(read.key).hasMatch() || keys.contains(read.key) || !visible.isBool())
            invalid();
        read.defaultVisible = visible.toBool();
        keys.insert(read.key);
        page.columns.append(std::move(read));
    }
    QSet<QString> ids;
    for (const QJsonValue &entry : list(json.value(u"items"), 100)) {
        const QJsonObject record = object(entry);
        AssetControlDeviceLogRecord read;
        read.id = bigAutoId(record.value(u"id"));
        read.recordedAt = time(record.value(u"recorded_at"));
        const QJsonObject values = object(record.value(u"values"));
        if (values.size() > 100)
            invalid();
        for (auto value = values.begin(); value != values.end(); ++value) {
            if (!keys.contains(value.key()))
                invalid();
            read.values.append({value.key(), storedValue(value.value(), false)});
        }
        const QJsonValue display = record.value(u"display_values");
        if (!absent(display)) {
            const QJsonObject shown = object(display);
            if (shown.size() > 100)
                invalid();
            for (auto value = shown.begin(); value != shown.end(); ++value) {
                // A display text needs a value beside it: display_values may cover fewer keys than
                // values, but no others.
                if (!values.contains(value.key()))
                    invalid();
                read.displayValues.append({value.key(), text(value.value(), 16000)});
            }
        }
        if (ids.contains(read.id))
            invalid();
        ids.insert(read.id);
        page.items.append(std::move(read));
    }
    // Times may repeat but not rise, and records without a time come last. 10:05, 10:05, 10:01,
    // null passes; 10:01 followed by 10:05 is refused, and so is null followed by any time.
    for (qsizetype index = 1; index < page.items.size(); ++index) {
        const std::optional<QDateTime> &earlier = page.items[index - 1].recordedAt;
        const std::optional<QDateTime> &later = page.items[index].recordedAt;
        if (later && (!earlier || *earlier < *later))
            invalid();
    }
    const QJsonValue more = json.value(u"has_more");
    if (!more.isBool() || more.toBool() != page.nextCursor.has_value()
        || (page.nextCursor && page.items.isEmpty()))
        invalid();
    return page;
}

// Calls itself for list items, so ["a", "", true] gives "a, Not recorded, Yes". An empty list
// gives an empty text, not "Not recorded".
QString assetControlHistoryValue(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return QStringLiteral("Not recorded");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items.append(assetControlHistoryValue(item));
        return items.join(QStringLiteral(", "));
    }
    // Fifteen significant digits hide binary rounding, so the sum of 0.1 and 0.2 shows as 0.3.
    // From 1e15 upwards the number is written with an exponent.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}
