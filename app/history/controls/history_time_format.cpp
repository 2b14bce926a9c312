/*
 * Converts between instants and local time: what is shown passes through localDateTime(), and
 * instantAt() leads back.
 */
#include "app/history/controls/history_time_format.h"

#include <QLocale>
#include <QTimeZone>

#include <chrono>

namespace {

const QLocale &appLocale()
{
    // Built once and shared. Day and month names therefore do not follow the system's language.
    static const QLocale locale(QLocale::English, QLocale::Australia);
    return locale;
}

} // namespace

QDateTime HistoryTimeFormat::localDateTime(HistoryInstant moment)
{
    // Floor, not truncation, keeps moments before 1970 in order: -1500 µs becomes -2 ms, not -1.
    const auto millis
        = std::chrono::floor<std::chrono::milliseconds>(moment).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

QDate HistoryTimeFormat::localDate(HistoryInstant moment)
{
    return localDateTime(moment).date();
}

HistoryInstant HistoryTimeFormat::instantAt(QDate date, int hours, int minutes, int seconds)
{
    // The milliseconds are zero, so an instant does not survive the round trip exactly.
    const QDateTime local(date, QTime(hours, minutes, seconds), Qt::LocalTime);
    return HistoryInstant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

QString HistoryTimeFormat::mediumDate(QDate date)
{
    return appLocale().toString(date, QStringLiteral("ddd d MMM yyyy"));
}

QString HistoryTimeFormat::_clock(HistoryInstant moment)
{
    return localDateTime(moment).time().toString(QStringLiteral("HH:mm:ss"));
}

QString HistoryTimeFormat::_formatDateTime(HistoryInstant moment)
{
    return mediumDate(localDate(moment)) + QLatin1Char(' ') + _clock(moment);
}
