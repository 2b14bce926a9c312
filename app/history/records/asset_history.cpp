#include "app/history/records/asset_history.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_reply_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <simdjson.h>

namespace {

[[noreturn]] void fail(const char *message)
{
    throw LiveMapFormatException(QString::fromLatin1(message));
}

// ISO-8601 with seconds, an optional fraction and a required zone.
std::optional<HistoryInstant> parseRecordTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2}):([0-9]{2})"
                       "(?:\\.([0-9]{1,9}))?(Z|[+-][0-9]{2}:[0-9]{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 offsetSeconds = 0;
    const QString zone = match.captured(8);
    if (zone != u"Z") {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (zone.startsWith(u'-') ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    const qint64 micros = match.captured(7).leftJustified(6, QLatin1Char('0')).left(6).toLongLong();
    const qint64 epochMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    return HistoryInstant(std::chrono::milliseconds(epochMs) - std::chrono::seconds(offsetSeconds)
                          + std::chrono::microseconds(micros));
}

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

error_code readValue(od::value value, QJsonValue &out);

// Repeated keys keep their last value, as Qt's parser does.
error_code readObject(od::object object, QJsonObject &out)
{
    for (auto field : object) {
        std::string_view key;
        SIMDJSON_TRY(field.unescaped_key().get(key));
        od::value value;
        SIMDJSON_TRY(field.value().get(value));
        QJsonValue member;
        SIMDJSON_TRY(readValue(value, member));
        out.insert(toQString(key), member);
    }
    return SUCCESS;
}

error_code readArray(od::array array, QJsonArray &out)
{
    for (auto item : array) {
        od::value value;
        SIMDJSON_TRY(item.get(value));
        QJsonValue element;
        SIMDJSON_TRY(readValue(value, element));
        out.append(element);
    }
    return SUCCESS;
}

error_code readNumber(od::value value, QJsonValue &out)
{
    const std::string_view token = value.raw_json_token();
    od::number number;
    if (value.get_number().get(number) != SUCCESS) {
        // Beyond 64 bits: a double, as Qt reads it.
        out = QByteArray(token.data(), static_cast<qsizetype>(token.size())).trimmed().toDouble();
        return SUCCESS;
    }
    if (number.is_int64())
        out = static_cast<qint64>(number.get_int64());
    else
        out = number.as_double();
    return SUCCESS;
}

error_code readValue(od::value value, QJsonValue &out)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (type) {
    case od::json_type::object: {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        QJsonObject members;
        SIMDJSON_TRY(readObject(object, members));
        out = members;
        return SUCCESS;
    }
    case od::json_type::array: {
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        QJsonArray items;
        SIMDJSON_TRY(readArray(array, items));
        out = items;
        return SUCCESS;
    }
    case od::json_type::string: {
        std::string_view text;
        SIMDJSON_TRY(value.get_string().get(text));
        out = toQString(text);
        return SUCCESS;
    }
    case od::json_type::number:
        return readNumber(value, out);
    case od::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        out = truth;
        return SUCCESS;
    }
    default:
        out = QJsonValue(QJsonValue::Null);
        return SUCCESS;
    }
}

// One record's members as sent; a member the record repeats keeps its last
// value.
struct RecordFields
{
    QJsonValue recordTime;
    QJsonValue latitude;
    QJsonValue longitude;
    QJsonValue properties;
};

error_code readRecord(od::object object, RecordFields &fields)
{
    for (auto field : object) {
        std::string_view key;
        SIMDJSON_TRY(field.unescaped_key().get(key));
        od::value value;
        SIMDJSON_TRY(field.value().get(value));
        QJsonValue *target = key == "record_time" ? &fields.recordTime
            : key == "latitude"                   ? &fields.latitude
            : key == "longitude"                  ? &fields.longitude
            : key == "properties"                 ? &fields.properties
                                                  : nullptr;
        // Other members are skipped unread.
        if (target)
            SIMDJSON_TRY(readValue(value, *target));
    }
    return SUCCESS;
}

std::optional<double> coordinate(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        fail("Unexpected asset history record.");
    return value.toDouble();
}

AssetHistoryRecord toRecord(const RecordFields &fields)
{
    if (!fields.properties.isObject())
        fail("Missing asset history properties.");
    const std::optional<HistoryInstant> instant = fields.recordTime.isString()
        ? parseRecordTime(fields.recordTime.toString())
        : std::nullopt;
    if (!instant)
        fail("Invalid asset history timestamp.");
    return AssetHistoryRecord(*instant, coordinate(fields.latitude), coordinate(fields.longitude),
                              fields.properties.toObject());
}

// The records of the reply's last "records" member, or nullopt when that
// member is missing or not a list. Throws for a record that is not an object.
std::optional<QList<AssetHistoryRecord>> readRecords(od::object top)
{
    std::optional<QList<AssetHistoryRecord>> records;
    const auto check = [](error_code error) {
        // The text was checked as strict JSON before, so this is a shape
        // simdjson refused, such as a number beyond its range.
        if (error != SUCCESS)
            fail("Unexpected asset history data.");
    };
    for (auto field : top) {
        std::string_view key;
        check(field.unescaped_key().get(key));
        od::value value;
        check(field.value().get(value));
        od::json_type type;
        check(value.type().get(type));
        if (key != "records")
            continue;
        if (type != od::json_type::array) {
            records.reset();
            continue;
        }
        od::array array;
        check(value.get_array().get(array));
        QList<AssetHistoryRecord> list;
        for (auto item : array) {
            od::value element;
            check(item.get(element));
            check(element.type().get(type));
            if (type != od::json_type::object)
                fail("Unexpected asset history record.");
            od::object object;
            check(element.get_object().get(object));
            RecordFields fields;
            check(readRecord(object, fields));
            list.append(toRecord(fields));
        }
        records = std::move(list);
    }
    return records;
}

} // namespace

bool AssetHistoryRecord::hasPosition() const
{
    if (!m_latitude || !m_longitude)
        return false;
    const double latitude = std::abs(*m_latitude);
    const double longitude = std::abs(*m_longitude);
    return latitude <= 90 && longitude <= 180 && !(latitude < 1e-10 && longitude < 1e-10);
}

AssetHistory AssetHistory::fromJson(const QByteArray &reply)
{
    detail::requireJsonObjectText(reply);
    QByteArray text;
    text.reserve(reply.size() + simdjson::SIMDJSON_PADDING);
    text.append(reply);
    thread_local od::parser parser;
    od::document document;
    od::object top;
    if (parser
            .iterate(text.constData(), static_cast<std::size_t>(text.size()),
                     static_cast<std::size_t>(text.capacity()))
            .get(document)
        || document.get_object().get(top))
        fail("Unexpected asset history data.");
    std::optional<QList<AssetHistoryRecord>> records = readRecords(top);
    if (!records)
        fail("Unexpected asset history data.");
    std::stable_sort(records->begin(), records->end(),
                     [](const AssetHistoryRecord &a, const AssetHistoryRecord &b) {
                         return a.recordTime() < b.recordTime();
                     });
    return AssetHistory(std::move(*records));
}
