/*
 * Converts date-times to and from their stored text, the reader treating text with a numeric
 * offset apart from text taken as UTC.
 */
#include "app/prestart_data/store/stored_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

QString storedDateTimeText(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + u'Z';
}

std::optional<QDateTime> readStoredDateTime(const QString &text)
{
    static const QRegularExpression offset(QStringLiteral(" ?([-+])(\\d\\d)(?::?(\\d\\d))?$"));
    const QRegularExpressionMatch match = offset.match(text);
    QDateTime time;
    // A date's own hyphens are not an offset: one needs the time before it.
    if (match.hasMatch() && text.indexOf(u'T') >= 0 && match.capturedStart() > text.indexOf(u'T')) {
        const int sign = match.captured(1) == u"-" ? -1 : 1;
        // For -03:30 this is -(3 * 3600 + 30 * 60) = -12600; missing minutes count as 0.
        const int seconds
            = sign * (match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60);
        time = QDateTime::fromString(text.left(match.capturedStart()), Qt::ISODateWithMs);
        if (time.isValid()) {
            // This keeps the clock reading and changes only its zone, so 13:04:05 with +10:00
            // means 03:04:05 UTC.
            time.setTimeZone(QTimeZone(seconds));
            time = time.toLocalTime();
        }
    } else {
        // Without the Z, Qt would read the text as local time.
        const QString utc = text.endsWith(u'Z') ? text : text + u'Z';
        time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    }
    if (!time.isValid())
        return std::nullopt;
    return time;
}
