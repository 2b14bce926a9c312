#include "app/history/records/gauge_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <charconv>
#include <cmath>

namespace {

using namespace std::chrono;

// A view of the characters of a time text, UTF-8 or UTF-16.
template<class Char> struct Cursor
{
    const Char *at;
    const Char *end;

    bool done() const { return at == end; }
    bool isDigit() const { return at != end && *at >= '0' && *at <= '9'; }
    bool take(char c)
    {
        if (at == end || *at != Char(c))
            return false;
        ++at;
        return true;
    }
    // Exactly `count` digits.
    bool digits(int count, int &value)
    {
        if (end - at < count)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (*at < '0' || *at > '9')
                return false;
            value = value * 10 + (*at - '0');
        }
        return true;
    }
};

template<class Char> bool isDigitChar(Char c)
{
    return c >= '0' && c <= '9';
}

// Whether `text` ends in a numeric zone offset: a sign, two digits, an
// optional colon and two digits.
template<class Char> bool endsInOffset(const Char *begin, const Char *end)
{
    const qsizetype length = end - begin;
    const auto digitsAt
        = [&](qsizetype from) { return isDigitChar(end[from]) && isDigitChar(end[from + 1]); };
    if (length >= 5 && digitsAt(-4) && digitsAt(-2) && (end[-5] == '+' || end[-5] == '-'))
        return true;
    return length >= 6 && end[-3] == ':' && digitsAt(-5) && digitsAt(-2)
        && (end[-6] == '+' || end[-6] == '-');
}

// ISO 8601: [+-]YYYY(YY)-MM-DD, optionally followed by "T", "t" or a blank
// and hh[:mm[:ss[.fraction]]] and, when `zoned`, a zone ("Z", "z" or an
// offset) that must be there; without `zoned` the text is UTC and holds no
// zone. Dashes and colons may be left out, as the basic form does.
template<class Char>
std::optional<HistoryInstant> parseIso(const Char *begin, const Char *end, bool zoned)
{
    Cursor<Char> c {begin, end};
    int sign = 1;
    if (c.take('-'))
        sign = -1;
    else
        c.take('+');
    int year = 0;
    int yearDigits = 0;
    while (c.isDigit() && yearDigits < 6) {
        year = year * 10 + (*c.at - '0');
        ++c.at;
        ++yearDigits;
    }
    if (yearDigits < 4)
        return std::nullopt;
    int month = 0;
    int day = 0;
    c.take('-');
    if (!c.digits(2, month))
        return std::nullopt;
    c.take('-');
    if (!c.digits(2, day))
        return std::nullopt;
    const year_month_day date {std::chrono::year(sign * year), std::chrono::month(unsigned(month)),
                               std::chrono::day(unsigned(day))};
    if (!date.ok())
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 fraction = 0;
    minutes offset {0};
    if (!c.done()) {
        if (!c.take('T') && !c.take('t') && !c.take(' '))
            return std::nullopt;
        if (!c.digits(2, hour))
            return std::nullopt;
        const bool colon = c.take(':');
        if (c.isDigit()) {
            if (!c.digits(2, minute))
                return std::nullopt;
            c.take(':');
            if (c.isDigit()) {
                if (!c.digits(2, second))
                    return std::nullopt;
                if (c.take('.') || c.take(',')) {
                    if (!c.isDigit())
                        return std::nullopt;
                    int kept = 0;
                    for (; c.isDigit(); ++c.at) {
                        if (kept < 6) {
                            fraction = fraction * 10 + (*c.at - '0');
                            ++kept;
                        }
                    }
                    for (; kept < 6; ++kept)
                        fraction *= 10;
                }
            }
        } else if (colon) {
            return std::nullopt;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        if (zoned) {
            if (!c.take('Z') && !c.take('z')) {
                const bool ahead = c.take('+');
                if (!ahead && !c.take('-'))
                    return std::nullopt;
                int offsetHours = 0;
                int offsetMinutes = 0;
                if (!c.digits(2, offsetHours))
                    return std::nullopt;
                c.take(':');
                if (!c.digits(2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
                    return std::nullopt;
                offset = minutes((ahead ? 1 : -1) * (offsetHours * 60 + offsetMinutes));
            }
            zoned = false;
        }
    }
    if (!c.done() || zoned)
        return std::nullopt;
    return HistoryInstant(sys_days(date)) + hours(hour) + minutes(minute) + seconds(second)
        + microseconds(fraction) - offset;
}

template<class Char> bool isBlank(Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

template<class Char> std::optional<HistoryInstant> gaugeTimeOf(const Char *begin, const Char *end)
{
    while (begin != end && isBlank(*begin))
        ++begin;
    while (end != begin && isBlank(end[-1]))
        --end;
    if (begin == end)
        return std::nullopt;
    const bool zoned = end[-1] == 'Z' || end[-1] == 'z' || endsInOffset(begin, end);
    return parseIso(begin, end, zoned);
}

std::optional<double> numberOf(const char *begin, const char *end)
{
    while (begin != end && isBlank(*begin))
        ++begin;
    while (end != begin && isBlank(end[-1]))
        --end;
    // A leading plus is allowed; from_chars takes only a minus.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    if (begin == end)
        return std::nullopt;
    // Decimal digits only: no hexadecimal, infinities or NaN.
    for (const char *at = begin; at != end; ++at) {
        const char c = *at;
        if (!isDigitChar(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<HistoryInstant> gaugeTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const auto *begin = reinterpret_cast<const char16_t *>(text.utf16());
    return gaugeTimeOf(begin, begin + text.size());
}

std::optional<HistoryInstant> gaugeTimeUtf8(QByteArrayView text)
{
    return gaugeTimeOf(text.data(), text.data() + text.size());
}

std::optional<HistoryInstant> historyParseTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    const auto *begin = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = begin + text.size();
    const qsizetype length = text.size();
    const auto digitAt = [&](qsizetype from) { return isDigitChar(end[from]); };
    const auto signAt = [&](qsizetype from) { return end[from] == u'+' || end[from] == u'-'; };
    const bool zoned = text.endsWith(u'Z')
        || (length >= 6 && signAt(-6) && digitAt(-5) && digitAt(-4) && end[-3] == u':'
            && digitAt(-2) && digitAt(-1))
        || (length >= 5 && signAt(-5) && digitAt(-4) && digitAt(-3) && digitAt(-2) && digitAt(-1));
    return parseIso(begin, end, zoned);
}

std::optional<double> historyNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    const QByteArray text = value.toString().toUtf8();
    return numberOf(text.constData(), text.constData() + text.size());
}

std::optional<double> historyNumberUtf8(QByteArrayView text)
{
    return numberOf(text.data(), text.data() + text.size());
}

std::optional<QString> historyText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QString historyInstantText(HistoryInstant instant)
{
    const sys_days day = floor<days>(instant);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> clock(instant - day);
    const int year = int(date.year());
    const qint64 micros = clock.subseconds().count();
    QString text = year >= -9999 && year <= 9999
        ? (year < 0 ? QStringLiteral("-") : QString())
            + QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0'))
        : (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    text += QStringLiteral("-%1-%2T%3:%4:%5.%6")
                .arg(unsigned(date.month()), 2, 10, QLatin1Char('0'))
                .arg(unsigned(date.day()), 2, 10, QLatin1Char('0'))
                .arg(clock.hours().count(), 2, 10, QLatin1Char('0'))
                .arg(clock.minutes().count(), 2, 10, QLatin1Char('0'))
                .arg(qint64(clock.seconds().count()), 2, 10, QLatin1Char('0'))
                .arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    return text + u'Z';
}
