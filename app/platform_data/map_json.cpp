#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <cstring>

namespace detail {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "+10:00", "-0930" at the end of `text`.
bool endsWithNumericOffset(QStringView text)
{
    auto digitsAt = [&](qsizetype from) { return isDigit(text[from]) && isDigit(text[from + 1]); };
    for (qsizetype length : {6, 5}) {
        if (text.size() < length)
            continue;
        const qsizetype start = text.size() - length;
        if (text[start] != u'+' && text[start] != u'-')
            continue;
        if (length == 6 && text[start + 3] != u':')
            continue;
        if (digitsAt(start + 1) && digitsAt(text.size() - 2))
            return true;
    }
    return false;
}

// The position of the quote that closes the JSON string whose text starts
// at `from`, or -1 when the text ends first.
qsizetype closingQuote(QByteArrayView json, qsizetype from)
{
    qsizetype pos = from;
    while (true) {
        const void *found = std::memchr(json.data() + pos, '"', std::size_t(json.size() - pos));
        if (!found)
            return -1;
        pos = static_cast<const char *>(found) - json.data();
        qsizetype backslashes = 0;
        while (pos - backslashes - 1 >= from && json[pos - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return pos;
        ++pos;
    }
}

// Reads one JSON string starting at the opening quote; `pos` ends after the
// closing quote. Nullopt for a malformed string.
std::optional<QString> readJsonString(QByteArrayView json, qsizetype &pos)
{
    const qsizetype start = pos + 1;
    const qsizetype end = closingQuote(json, start);
    if (end < 0)
        return std::nullopt;
    pos = end + 1;
    const QByteArrayView raw = json.sliced(start, end - start);
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    // Rare: let Qt's parser decode the escapes.
    QByteArray wrapped = "[\"" + raw.toByteArray() + "\"]";
    const QJsonDocument document = QJsonDocument::fromJson(wrapped);
    if (!document.isArray())
        return std::nullopt;
    return document.array().at(0).toString();
}

void skipWhitespace(QByteArrayView json, qsizetype &pos)
{
    while (pos < json.size()
           && (json[pos] == ' ' || json[pos] == '\n' || json[pos] == '\r' || json[pos] == '\t'))
        ++pos;
}

// Skips one JSON value; false when the text ends inside it.
bool skipJsonValue(QByteArrayView json, qsizetype &pos)
{
    int depth = 0;
    while (pos < json.size()) {
        const char c = json[pos];
        if (c == '"') {
            const qsizetype end = closingQuote(json, pos + 1);
            if (end < 0)
                return false;
            pos = end + 1;
            if (depth == 0)
                return true;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return true;
            if (--depth == 0) {
                ++pos;
                return true;
            }
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
            return true;
        }
        ++pos;
    }
    return depth == 0;
}

int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i >= text.size() || !isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

// The platform's usual form ("2024-05-01T10:00:00.123+10:00", "…Z") read
// without QDateTime's general parser, which is slow enough to show in a
// fleet of thousands; nullopt for every other form, which the caller hands
// to Qt.
std::optional<qint64> fastIsoMSecs(QStringView text, bool zonelessIsUtc)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    if (text.size() < 17 || year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0
        || text[4] != u'-' || text[7] != u'-' || (text[10] != u'T' && text[10] != u' ')
        || text[13] != u':' || hour > 23 || minute > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    qsizetype pos = 16;
    int second = 0;
    double fraction = 0;
    if (pos < text.size() && text[pos] == u':') {
        second = digitsAt(text, pos + 1, 2);
        if (second < 0 || second > 59)
            return std::nullopt;
        pos += 3;
        if (pos < text.size() && text[pos] == u'.') {
            double scale = 0.1;
            const qsizetype start = ++pos;
            while (pos < text.size() && isDigit(text[pos])) {
                fraction += (text[pos].unicode() - u'0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start)
                return std::nullopt;
        }
    }
    qint64 offsetSeconds = 0;
    const QStringView zone = text.sliced(pos);
    if (zone == u"Z" || (zone.isEmpty() && zonelessIsUtc)) {
        offsetSeconds = 0;
    } else if ((zone.size() == 6 && zone[3] == u':') || zone.size() == 5) {
        const int hours = digitsAt(zone, 1, 2);
        const int minutes = digitsAt(zone, zone.size() - 2, 2);
        if ((zone[0] != u'+' && zone[0] != u'-') || hours < 0 || minutes < 0 || hours > 23
            || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone[0] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const qint64 days = date.toJulianDay() - kUnixEpochJulianDay;
    const qint64 seconds = days * 86400 + (hour * 60 + minute) * 60 + second - offsetSeconds;
    return seconds * 1000 + qRound64(fraction * 1000);
}

} // namespace

bool isJsonInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        if (isJsonInteger(value))
            return QString::number(value.toInteger());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

std::optional<QString> jsonOptionalText(const QJsonValue &value)
{
    QString text = jsonText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> jsonIdText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (isJsonInteger(value))
        return QString::number(value.toInteger());
    return std::nullopt;
}

std::optional<QString> jsonScalarText(const QJsonValue &value)
{
    if (value.isString() || value.isDouble())
        return jsonText(value);
    return std::nullopt;
}

std::optional<double> jsonNumber(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

bool jsonTruth(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() == 1;
    return value.isString() && value.toString() == u"1";
}

std::optional<QDateTime> parseIsoDateTime(QStringView text, bool zonelessIsUtc)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const std::optional<qint64> msecs = fastIsoMSecs(text, zonelessIsUtc))
        return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    qsizetype zoneLength = 0;
    if (text.endsWith(u'Z'))
        zoneLength = 1;
    else if (endsWithNumericOffset(text))
        zoneLength = text[text.size() - 3] == u':' ? 6 : 5;
    QString body = text.first(text.size() - zoneLength).toString();
    // A date alone is the start of that day.
    if (body.size() == 10)
        body += QStringLiteral("T00:00:00");
    QString zone = text.last(zoneLength).toString();
    if (zone.isEmpty() && zonelessIsUtc)
        zone = QStringLiteral("Z");
    const QDateTime parsed = QDateTime::fromString(body + zone, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

std::optional<QDateTime> jsonUtcTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return parseIsoDateTime(value.toString(), true);
}

namespace {

// Walks the top-level object of `json`, calling visit(key, valueText) per
// member in document order; false when `json` is not a well-formed object.
template<class Visit> bool forEachTopLevelMember(QByteArrayView json, Visit &&visit)
{
    qsizetype pos = 0;
    skipWhitespace(json, pos);
    if (pos >= json.size() || json[pos] != '{')
        return false;
    ++pos;
    while (true) {
        skipWhitespace(json, pos);
        if (pos >= json.size())
            return false;
        if (json[pos] == '}')
            return true;
        if (json[pos] == ',') {
            ++pos;
            continue;
        }
        if (json[pos] != '"')
            return false;
        std::optional<QString> key = readJsonString(json, pos);
        if (!key)
            return false;
        skipWhitespace(json, pos);
        if (pos >= json.size() || json[pos] != ':')
            return false;
        ++pos;
        skipWhitespace(json, pos);
        const qsizetype valueStart = pos;
        if (!skipJsonValue(json, pos))
            return false;
        visit(std::move(*key), json.sliced(valueStart, pos - valueStart));
    }
}

} // namespace

QStringList jsonObjectKeysInOrder(QByteArrayView json)
{
    QStringList keys;
    const bool ok = forEachTopLevelMember(
        json, [&keys](QString key, QByteArrayView) { keys.append(std::move(key)); });
    return ok ? keys : QStringList();
}

QByteArrayView jsonObjectMemberText(QByteArrayView json, QStringView key)
{
    QByteArrayView found;
    const bool ok = forEachTopLevelMember(json, [&](const QString &name, QByteArrayView value) {
        if (name == key)
            found = value;
    });
    return ok ? found : QByteArrayView();
}

QString joinLowered(const QStringList &parts)
{
    QString joined;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += u' ';
        joined += part;
    }
    return joined.toLower();
}

} // namespace detail
