/*
 * Turns history records into the cells of a table and sorts them by a column. A column is either
 * built in, found by its key, or raw, found by a path into the record's JSON properties. Each
 * gives two views of a record: text() for display and sortValue() for ordering, which
 * historyDataSortedRecords() compares. A raw column's id encodes its whole path, so
 * historyDataColumnFromId() can rebuild the column from the id alone.
 */
#include "app/history/data_list/history_data_columns.h"

#include "app/history/records/gauge_time.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The longest path in keys, applied both when columns are collected and when an id is read back.
constexpr qsizetype kMaximumPath = 64;
// The longest raw column id accepted, prefix included, checked before any decoding.
constexpr qsizetype kMaximumRawId = 16384;
const QString kMissing = u"—"_s;
const QString kNoFix = u"No GPS fix"_s;

// Writes any JSON value on one line. A string comes out quoted and escaped, which the raw titles
// rely on.
QString compactText(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar as a JSON text: wrap it in an array and take the inside.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: true is written as [true], six bytes, of which the middle four are
    // kept.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The fewest digits that read back as the same double, so 0.1 stays 0.1 and 60.0 becomes 60.
QString shortestNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Latitudes keep one decimal zero when whole, as a double's text does.
QString shortestReal(double value)
{
    QString text = shortestNumber(value);
    // A value of -33 becomes "-33.0", while a text with a point or an exponent is left as it is.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s))
        text += u".0"_s;
    return text;
}

// Reads a whole text as a number, or gives nothing. Hexadecimal counts too: "0x1F" is 31 and
// "-0x10" is -16, while "12 km" is no number.
std::optional<double> textNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // This is a view into trimmed, which has to live as long as it does.
    QStringView digits(trimmed);
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    if (digits.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        const qulonglong hex = digits.mid(2).toULongLong(&ok, 16);
        if (ok)
            return negative ? -double(hex) : double(hex);
        return std::nullopt;
    }
    const double value = trimmed.toDouble(&ok);
    // "inf" and "nan" sort as texts.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Gives the value a JSON property sorts by. Numeric texts become numbers, so "9" comes before
// "10". Null and undefined give nothing and so sort last.
std::optional<HistoryDataSortValue> sortable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (std::isfinite(value.toDouble()))
            return value.toDouble();
        return std::nullopt;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::String:
        if (const std::optional<double> number = textNumber(value.toString()))
            return *number;
        return value.toString();
    case QJsonValue::Object:
    case QJsonValue::Array:
        return compactText(value);
    default:
        return std::nullopt;
    }
}

// Follows the path one key at a time through nested objects; it must hold at least one key. A key
// that is absent gives nothing, while one that holds null gives a null value, which text() shows
// as null.
std::optional<QJsonValue> atPath(const AssetHistoryRecord &record, const QStringList &path)
{
    QJsonValue current = record.property(path.front());
    if (current.isUndefined())
        return std::nullopt;
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (!current.isObject() || !current.toObject().contains(path[i]))
            return std::nullopt;
        current = current.toObject().value(path[i]);
    }
    return current;
}

// Takes a real JSON boolean and nothing else: 1 or "true" counts as not reported.
std::optional<bool> flag(const AssetHistoryRecord &record, QStringView key)
{
    const QJsonValue value = record.property(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// The kind's place in the variant, which is what orders values of different kinds.
int rank(const HistoryDataSortValue &value)
{
    return int(value.index());
}

// Returns -1, 0 or 1. Values of different kinds are ordered by kind alone, which keeps the order
// consistent in a column that mixes numbers and texts.
int compare(const HistoryDataSortValue &a, const HistoryDataSortValue &b)
{
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    // The ranks are equal here, so b holds the same kind as a and std::get cannot throw. Texts
    // compare case-sensitively, with "Z" before "a".
    return std::visit(
        [&](const auto &left) {
            using Value = std::decay_t<decltype(left)>;
            const Value &right = std::get<Value>(b);
            if constexpr (std::is_same_v<Value, QString>)
                return QString::compare(left, right) < 0 ? -1 : (left == right ? 0 : 1);
            else
                return left < right ? -1 : (right < left ? 1 : 0);
        },
        a);
}

} // namespace

HistoryDataColumn::HistoryDataColumn(QString key, QString title, double defaultWidth,
                                     double minimumWidth, QStringList path)
    : m_key(std::move(key))
    , m_title(std::move(title))
    , m_defaultWidth(defaultWidth)
    , m_minimumWidth(minimumWidth)
    , m_path(std::move(path))
{ }

// text() and sortValue() branch on these keys. A new key needs a branch in both, or its cells show
// a dash and have no value to sort by. The numbers are the default and minimum widths.
const QList<HistoryDataColumn> &HistoryDataColumn::builtIn()
{
    static const QList<HistoryDataColumn> columns {
        {u"time"_s, u"Time (GPS/display)"_s, 180, 150},
        {u"speed"_s, u"Speed"_s, 94, 80},
        {u"event"_s, u"Event"_s, 190, 110},
        {u"address"_s, u"Address"_s, 250, 140},
        {u"coordinates"_s, u"Coordinates"_s, 220, 180},
        {u"id"_s, u"Record ID"_s, 140, 90},
        {u"deviceTime"_s, u"Device time (measured)"_s, 190, 150},
        {u"ignition"_s, u"Ignition (reported)"_s, 150, 110},
        {u"movement"_s, u"Movement (reported)"_s, 160, 110},
        {u"hasGps"_s, u"GPS fix"_s, 130, 100},
        {u"latitude"_s, u"Latitude"_s, 150, 100},
        {u"longitude"_s, u"Longitude"_s, 150, 100},
    };
    return columns;
}

// The path "a", "b" gives the title Raw: ["a"]["b"]. The quotes keep a key that itself contains
// brackets readable.
HistoryDataColumn HistoryDataColumn::raw(const QStringList &path)
{
    QString title = u"Raw: "_s;
    for (const QString &key : path)
        title += u'[' + compactText(QJsonValue(key)) + u']';
    return {historyDataRawColumnId(path), title, 180, 100, path};
}

QString HistoryDataColumn::text(const AssetHistoryRecord &record) const
{
    if (isRaw()) {
        const std::optional<QJsonValue> value = atPath(record, m_path);
        if (!value)
            return kMissing;
        // A string is shown without its JSON quotes, and other values as compact JSON.
        return value->isString() ? value->toString() : compactText(*value);
    }
    if (m_key == u"time")
        return historyDataLocalTime(record.time());
    if (m_key == u"deviceTime") {
        const std::optional<HistoryInstant> device = historyDataDeviceTime(record);
        return device ? historyDataLocalTime(*device) : kMissing;
    }
    if (m_key == u"speed") {
        const std::optional<double> speed = record.speed();
        return speed ? shortestNumber(*speed) + u" km/h"_s : kMissing;
    }
    if (m_key == u"event") {
        const QString label = record.eventLabel();
        return label.isEmpty() ? kMissing : label;
    }
    if (m_key == u"address")
        return record.address().value_or(kMissing);
    if (m_key == u"coordinates") {
        // hasPosition() has to be checked before the latitude and longitude are dereferenced, here
        // and in the branches below.
        if (!record.hasPosition())
            return kNoFix;
        // Five decimals keep the pair short, while the separate latitude and longitude columns
        // show every digit.
        return QString::number(*record.latitude(), 'f', 5) + u", "_s
            + QString::number(*record.longitude(), 'f', 5);
    }
    if (m_key == u"latitude")
        return record.hasPosition() ? shortestReal(*record.latitude()) : kNoFix;
    if (m_key == u"longitude")
        return record.hasPosition() ? shortestReal(*record.longitude()) : kNoFix;
    if (m_key == u"id")
        return record.id().value_or(kMissing);
    if (m_key == u"ignition" || m_key == u"movement") {
        const std::optional<bool> value = flag(
            record, m_key == u"ignition" ? u"ignition_input_status" : u"movement_trip_status");
        return value ? (*value ? u"true"_s : u"false"_s) : kMissing;
    }
    if (m_key == u"hasGps")
        return record.hasPosition() ? u"Valid GPS fix"_s : kNoFix;
    return kMissing;
}

// Gives typed values where text() gives words, so a speed of 100 sorts after 20 instead of as the
// text "100 km/h". No value means the record goes last.
std::optional<HistoryDataSortValue>
HistoryDataColumn::sortValue(const AssetHistoryRecord &record) const
{
    if (isRaw()) {
        const std::optional<QJsonValue> value = atPath(record, m_path);
        return value ? sortable(*value) : std::nullopt;
    }
    if (m_key == u"time")
        return record.time();
    if (m_key == u"deviceTime") {
        if (const std::optional<HistoryInstant> device = historyDataDeviceTime(record))
            return *device;
        return std::nullopt;
    }
    if (m_key == u"speed") {
        if (const std::optional<double> speed = record.speed())
            return *speed;
        return std::nullopt;
    }
    if (m_key == u"event") {
        const QString label = record.eventLabel();
        return label.isEmpty() ? std::nullopt : std::optional<HistoryDataSortValue>(label);
    }
    if (m_key == u"address") {
        if (const std::optional<QString> address = record.address())
            return *address;
        return std::nullopt;
    }
    if (m_key == u"coordinates") {
        if (!record.hasPosition())
            return std::nullopt;
        // Uses full precision, so records that look alike at five decimals can still differ. The
        // pair is compared as one text.
        return shortestNumber(*record.latitude()) + u',' + shortestNumber(*record.longitude());
    }
    if (m_key == u"latitude" || m_key == u"longitude") {
        if (!record.hasPosition())
            return std::nullopt;
        return m_key == u"latitude" ? *record.latitude() : *record.longitude();
    }
    if (m_key == u"id") {
        // The property itself is preferred, because it keeps a numeric id a number. The record's
        // own text is used when the property is absent, and a text of digits also sorts as a
        // number.
        const QJsonValue id = record.property(u"id");
        if (!id.isUndefined())
            return sortable(id);
        if (const std::optional<QString> text = record.id())
            return sortable(QJsonValue(*text));
        return std::nullopt;
    }
    if (m_key == u"ignition" || m_key == u"movement") {
        if (const std::optional<bool> value = flag(
                record, m_key == u"ignition" ? u"ignition_input_status" : u"movement_trip_status"))
            return *value;
        return std::nullopt;
    }
    if (m_key == u"hasGps")
        return record.hasPosition();
    return std::nullopt;
}

// Lists the built-in columns in their fixed order, followed by a raw column for each distinct
// property path, ordered by title.
QList<HistoryDataColumn> historyDataColumns(const AssetHistory &history)
{
    // Keyed by column id, so a path that turns up twice yields one column.
    std::map<QString, QStringList> paths;
    for (QStringList &path : history.propertyPaths(kMaximumPath))
        paths.try_emplace(historyDataRawColumnId(path), std::move(path));
    QList<HistoryDataColumn> raw;
    raw.reserve(qsizetype(paths.size()));
    for (const auto &[id, path] : paths)
        raw << HistoryDataColumn::raw(path);
    std::stable_sort(raw.begin(), raw.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.title(), b.title()) < 0;
    });
    return HistoryDataColumn::builtIn() + raw;
}

// Writes the path as compact JSON in URL-safe base64 without padding: the path "a" is ["a"] in
// JSON and gives raw:WyJhIl0. The same path must keep giving the same id, since
// historyDataColumnFromId() compares against it.
QString historyDataRawColumnId(const QStringList &path)
{
    const QByteArray json
        = QJsonDocument(QJsonArray::fromStringList(path)).toJson(QJsonDocument::Compact);
    return u"raw:"_s
        + QString::fromLatin1(
               json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Finds a built-in column by its key, or rebuilds a raw one from its id; anything malformed gives
// nothing. The closing comparison also turns away other spellings of a path, such as JSON with
// spaces in it.
std::optional<HistoryDataColumn> historyDataColumnFromId(const QString &id)
{
    for (const HistoryDataColumn &column : HistoryDataColumn::builtIn()) {
        if (column.key() == id)
            return column;
    }
    if (!id.startsWith(u"raw:"_s) || id.size() > kMaximumRawId)
        return std::nullopt;
    // Skips the four characters of the prefix. Decoding stops at the first character outside the
    // alphabet instead of passing over it.
    const auto decoded = QByteArray::fromBase64Encoding(
        id.mid(4).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // The decoder reports malformed UTF-8, which QString::fromUtf8() would quietly replace.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    // An empty path has to be refused, because atPath() takes the first key without checking.
    if (array.isEmpty() || array.size() > kMaximumPath)
        return std::nullopt;
    QStringList path;
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return std::nullopt;
        path << element.toString();
    }
    // Only the canonical form names a column.
    if (historyDataRawColumnId(path) != id)
        return std::nullopt;
    return HistoryDataColumn::raw(path);
}

std::vector<const AssetHistoryRecord *>
historyDataSortedRecords(const std::vector<const AssetHistoryRecord *> &records,
                         const HistoryDataColumn &column, bool descending)
{
    // Each record's value is worked out once here, not again in every comparison.
    std::vector<std::optional<HistoryDataSortValue>> values;
    values.reserve(records.size());
    for (const AssetHistoryRecord *record : records)
        values.push_back(column.sortValue(*record));
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Sorts places rather than records. Ties fall back to the original place, so equal records
    // keep their order although std::sort alone does not promise it.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto &left = values[a];
        const auto &right = values[b];
        // Records without a value go last in both directions, so this test comes before descending
        // is considered. Values 5, none, 9, 5 give the places 0, 3, 2, 1 ascending and 2, 0, 3, 1
        // descending.
        if (!left || !right) {
            if (!left && !right)
                return a < b;
            return bool(left);
        }
        const int c = compare(*left, *right);
        if (c == 0)
            return a < b;
        return descending ? c > 0 : c < 0;
    });
    std::vector<const AssetHistoryRecord *> sorted;
    sorted.reserve(records.size());
    for (std::size_t index : order)
        sorted.push_back(records[index]);
    return sorted;
}

// Writes the local time to the millisecond and adds three more digits when the instant has
// microseconds.
QString historyDataLocalTime(HistoryInstant instant)
{
    const qint64 us = instant.time_since_epoch().count();
    // Rounds down before 1970 as well, which keeps the remainder between 0 and 999: -1 µs gives -1
    // ms and 999 µs.
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    const int micro = int(us - ms * 1000);
    QString text
        = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // Padded to three digits, so 250 ms and 5 µs end in .250005.
    if (micro != 0)
        text += u"%1"_s.arg(micro, 3, 10, QChar(u'0'));
    return text;
}

// A property that is absent, empty or not a string counts as no device time. Other texts are left
// to historyParseTime() to accept or refuse.
std::optional<HistoryInstant> historyDataDeviceTime(const AssetHistoryRecord &record)
{
    const QJsonValue device = record.property(u"record_time_device");
    if (!device.isString() || device.toString().isEmpty())
        return std::nullopt;
    return historyParseTime(device);
}
