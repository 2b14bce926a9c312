/*
 * Turns loosely typed JSON values and ISO times into text, numbers and UTC date-times, and reads
 * members straight from raw JSON bytes. The value readers return nullopt or an empty result for
 * input they cannot use, so a caller can tell a missing value from a real one. Times take two
 * roads: a strict arithmetic reader first, then Qt's parser for whatever that reader declines. The
 * raw-byte helpers share one walker that moves a single position through the text and hands out
 * views into it, without building a document. No state is kept between calls apart from one
 * constant table.
 */
#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <array>
#include <cmath>
#include <cstring>

namespace detail {

namespace {

// Accepts ASCII digits only, where QChar::isDigit would also take the digits of other scripts.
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
        // The colon test keeps a bare date from being taken for an offset: the last six characters
        // of "2024-05-01" are "-05-01", which start with a sign but have '-' where the colon
        // belongs.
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
        // A quote closes the string only after an even run of backslashes. In \" the run is one,
        // so the quote is escaped; in \\" it is two, an escaped backslash followed by the real
        // end. The count stops at `from` so that it never reads before the string.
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
    // Without a backslash the bytes are already the text, so the common case needs no parser.
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    // Rare: let Qt's parser decode the escapes.
    QByteArray wrapped = "[\"" + raw.toByteArray() + "\"]";
    // The string is wrapped in a one-element array because a QJsonDocument holds an array or an
    // object. A bad escape makes the parse fail, which leaves a document that is not an array.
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
    // Depth counts open braces and brackets together. Strings are jumped over whole, so a brace or
    // comma inside one changes nothing.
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
            // At depth zero this closer belongs to the enclosing object, as in `12}`, so it ends
            // the value and is left unread for the caller.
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

// The platform's usual form ("2024-05-01T10:00:00.123+10:00", "…Z"), read
// without QDateTime's general parser, which costs the stream more than the
// rest of a report's merge; nullopt for every other form, which the caller
// hands to Qt. What it reads gives what Qt's ISO reading gives, to the
// rounding of the fraction. `Text` holds UTF-16 or UTF-8 code units.
template<class Text> class IsoMSecsReader
{
public:
    IsoMSecsReader(Text text, bool zonelessIsUtc)
        : m_text(text)
        , m_zonelessIsUtc(zonelessIsUtc)
    { }

    std::optional<qint64> read() const
    {
        const qsizetype size = qsizetype(m_text.size());
        // The length test must come first: at() checks no bounds, and the fixed positions up to 13
        // are only sure to exist from 16 characters on, the length of "2024-05-01T10:00".
        if (size < 16 || at(4) != '-' || at(7) != '-' || (at(10) != 'T' && at(10) != ' ')
            || at(13) != ':')
            return std::nullopt;
        // digits() gives -1 for anything unreadable, so the range tests below also reject bad
        // characters. The month is tested before daysIn() uses it as an index.
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        const int hour = digits(11, 2);
        const int minute = digits(14, 2);
        // Year 0 and hour 24 are Qt's to judge.
        if (year <= 0 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour < 0
            || hour > 23 || minute < 0 || minute > 59)
            return std::nullopt;
        qsizetype pos = 16;
        int second = 0;
        int msec = 0;
        if (pos < size && at(pos) == ':') {
            second = digits(pos + 1, 2);
            if (second < 0 || second > 59)
                return std::nullopt;
            pos += 3;
            if (pos < size && at(pos) == '.') {
                const qsizetype start = ++pos;
                qint64 fraction = 0;
                // Nine digits at most, which keeps the index into tenthPowers() within its ten
                // entries. A tenth digit sends the text to Qt.
                while (pos < size && isDigitUnit(at(pos)) && pos - start < kMaxFractionDigits) {
                    fraction = fraction * 10 + (at(pos) - '0');
                    ++pos;
                }
                if (pos == start || (pos < size && isDigitUnit(at(pos))))
                    return std::nullopt;
                // As Qt rounds it, so that both roads agree to the millisecond.
                msec = qRound(1000 * (double(fraction) * tenthPowers()[std::size_t(pos - start)]));
            }
        }
        const std::optional<int> offset = offsetSeconds(pos);
        if (!offset)
            return std::nullopt;
        // The offset is subtracted because local time runs ahead of UTC by that amount: 10:00 at
        // +10:00 is 00:00 UTC.
        const qint64 seconds = daysSinceEpoch(year, month, day) * 86400 + (hour * 60 + minute) * 60
            + second - *offset;
        return seconds * 1000 + msec;
    }

private:
    static constexpr qsizetype kMaxFractionDigits = 9;

    // std::pow(0.1, digits), Qt's scale of a fraction, worked out once.
    static const std::array<double, kMaxFractionDigits + 1> &tenthPowers()
    {
        static const std::array<double, kMaxFractionDigits + 1> powers = [] {
            std::array<double, kMaxFractionDigits + 1> values {};
            for (std::size_t digits = 0; digits < values.size(); ++digits)
                values[digits] = std::pow(0.1, double(digits));
            return values;
        }();
        return powers;
    }
    static bool isDigitUnit(int unit) { return unit >= '0' && unit <= '9'; }
    static int unitOf(QChar unit) { return unit.unicode(); }
    // Through unsigned char, a byte of a multi-byte UTF-8 character becomes 128 or more and
    // matches none of the ASCII tests.
    static int unitOf(char unit) { return static_cast<unsigned char>(unit); }
    int at(qsizetype pos) const { return unitOf(m_text[pos]); }

    // Reads exactly `count` digits, or gives -1 when the text ends early or another character
    // turns up. This bounds check lets read() ask for seconds without testing the length first.
    int digits(qsizetype from, qsizetype count) const
    {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (i >= qsizetype(m_text.size()) || !isDigitUnit(at(i)))
                return -1;
            value = value * 10 + (at(i) - '0');
        }
        return value;
    }

    // "Z", "+10:00", "-0930", or nothing for a zoneless time read in UTC.
    std::optional<int> offsetSeconds(qsizetype pos) const
    {
        const qsizetype length = qsizetype(m_text.size()) - pos;
        // Without a zone and without leave to assume UTC, the time is local, which is left to Qt.
        if (length == 0)
            return m_zonelessIsUtc ? std::optional<int>(0) : std::nullopt;
        if (length == 1)
            return at(pos) == 'Z' ? std::optional<int>(0) : std::nullopt;
        // The zone must fill the rest of the text, five characters or six with a colon, so
        // trailing characters make the whole read fail.
        if (length != 5 && (length != 6 || at(pos + 3) != ':'))
            return std::nullopt;
        const int sign = at(pos) == '+' ? 1 : at(pos) == '-' ? -1 : 0;
        const int hours = digits(pos + 1, 2);
        // Counted from the end, so "+10:00" and "+1000" both find their minutes. "-0930" gives -(9
        // * 60 + 30) * 60 = -34200 seconds.
        const int minutes = digits(pos + length - 2, 2);
        if (sign == 0 || hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        return sign * (hours * 60 + minutes) * 60;
    }

    // The month must already be between 1 and 12. By the century rule 1900 has 28 days in February
    // and 2000 has 29.
    static int daysIn(int year, int month)
    {
        static constexpr std::array<int, 12> kDays {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return month == 2 && leap ? 29 : kDays[std::size_t(month - 1)];
    }

    // Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
    static qint64 daysSinceEpoch(int year, int month, int day)
    {
        // Years are counted from March, so that the leap day falls at the end of the year and
        // month lengths follow one formula. January and February therefore belong to the year
        // before.
        const qint64 y = year - (month <= 2 ? 1 : 0);
        // Plain division is enough because read() admits no year below 1, so `y` is never
        // negative.
        const qint64 era = y / 400;
        const qint64 yearOfEra = y - era * 400;
        const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        // An era is 400 years or 146097 days, and 719468 moves day zero to 1970-01-01. For that
        // date y is 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 584388 + 135080
        // - 719468 = 0.
        return era * 146097 + dayOfEra - 719468;
    }

    // A view in both uses, so the characters must outlive the reader. Both callers build a
    // temporary reader and read it at once.
    Text m_text;
    bool m_zonelessIsUtc;
};

} // namespace

bool isJsonInteger(const QJsonValue &value)
{
    // isDouble() holds for every JSON number; the variant's type tells those Qt keeps as 64-bit
    // integers from the others.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Integers avoid the double road, which would lose digits above 2^53 and could write large
        // values with an exponent.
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
    // Trimming comes before the test, so a string of blanks counts as missing, as do null and
    // undefined.
    QString text = jsonText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> jsonIdText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A whole number such as 12 becomes "12", while 1.5 is no id and gives nullopt. A string is
    // taken as it is, even when empty.
    if (isJsonInteger(value))
        return QString::number(value.toInteger());
    return std::nullopt;
}

std::optional<QString> jsonScalarText(const QJsonValue &value)
{
    // Unlike jsonText, this refuses booleans, arrays and objects.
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
    // The string "1" counts as true, but the string "true" does not.
    return value.isString() && value.toString() == u"1";
}

std::optional<QDateTime> parseIsoDateTime(QStringView text, bool zonelessIsUtc)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const std::optional<qint64> msecs = IsoMSecsReader(text, zonelessIsUtc).read())
        return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    // The zone is cut off first so that a time can be put between a bare date and its zone:
    // "2024-05-01Z" becomes "2024-05-01T00:00:00Z".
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
    // Without this, Qt would read a zoneless text as local time.
    if (zone.isEmpty() && zonelessIsUtc)
        zone = QStringLiteral("Z");
    const QDateTime parsed = QDateTime::fromString(body + zone, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Converted so that both roads return a date-time in UTC.
    return parsed.toUTC();
}

// Reads the UTF-8 bytes in place, so a text in the usual form needs no conversion to UTF-16. The
// fallback converts it and tries the strict reader again after trimming.
std::optional<QDateTime> parseUtf8IsoDateTime(std::string_view text, bool zonelessIsUtc)
{
    // Blanks around the text fail the fast road and are trimmed on Qt's.
    if (const std::optional<qint64> msecs = IsoMSecsReader(text, zonelessIsUtc).read())
        return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    return parseIsoDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())), zonelessIsUtc);
}

std::optional<QDateTime> jsonUtcTime(const QJsonValue &value)
{
    // Numbers are not taken as timestamps; only text is parsed.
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
        // The visitor runs before the rest of the object has been checked, so a caller must drop
        // what it gathered when the walk returns false.
        visit(std::move(*key), json.sliced(valueStart, pos - valueStart));
    }
}

} // namespace

// Walks the raw text because QJsonObject keeps its keys sorted and loses the document's order. A
// repeated key is listed each time it occurs.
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
    // A missing key and a failed walk both give a null view.
    return ok ? found : QByteArrayView();
}

QString joinLowered(const QStringList &parts)
{
    QString joined;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        // Tested on the joined text, so empty parts leave no stray blanks: "A", "" and "B" give "a
        // b".
        if (!joined.isEmpty())
            joined += u' ';
        joined += part;
    }
    return joined.toLower();
}

} // namespace detail
