/*
 * Pins the platform's local time to one zone object, built on first use and shared by later calls,
 * from which today's date and a day's first instant are both derived.
 */
#include "tools/demo_platform/routes/platform_clock.h"

QString demoPlatformZoneName()
{
    return QStringLiteral("Australia/Brisbane");
}

const QTimeZone &demoPlatformZone()
{
    // A machine without the zone database still keeps Brisbane's offset.
    static const QTimeZone zone = [] {
        const QTimeZone named(demoPlatformZoneName().toLatin1());
        return named.isValid() ? named : QTimeZone(10 * 3600);
    }();
    return zone;
}

QDate demoPlatformToday()
{
    // At 15:00 UTC it is 01:00 in Brisbane, so the date is already the next one.
    return QDateTime::currentDateTimeUtc().toTimeZone(demoPlatformZone()).date();
}

QDateTime demoPlatformDayStart(QDate day)
{
    return QDateTime(day, QTime(0, 0), demoPlatformZone());
}
