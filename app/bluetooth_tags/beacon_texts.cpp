/*
 * Turns signal strengths and times into the short English texts shown with a sighting. Ages are
 * counted between two instants, while days and clock times are first converted to local time.
 * Missing or invalid times give a fixed text instead of an error.
 */
#include "app/bluetooth_tags/beacon_texts.h"

#include <array>

using namespace Qt::StringLiterals;

namespace beaconTexts {

namespace {

QString dayLabel(const QDate &day, const QDate &today)
{
    // Positive for past days. A day after today gives a negative count and so falls through to the
    // day and month form, which carries no year.
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Yesterday"_s;
    static const std::array<const char16_t *, 12> months {u"Jan", u"Feb", u"Mar", u"Apr",
                                                          u"May", u"Jun", u"Jul", u"Aug",
                                                          u"Sep", u"Oct", u"Nov", u"Dec"};
    return QString::number(day.day()) + u' '
        + QString::fromUtf16(months[std::size_t(day.month() - 1)]);
}

} // namespace

QString signalQuality(int rssiDbm)
{
    // The limits are tested from strongest down and each includes its own value: -55 is very
    // close, -56 strong, -70 still strong and -71 fair.
    if (rssiDbm >= -55)
        return u"Very close"_s;
    if (rssiDbm >= -70)
        return u"Strong"_s;
    if (rssiDbm >= -82)
        return u"Fair"_s;
    return u"Weak"_s;
}

QString age(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return u"Time unavailable"_s;
    // Whole minutes, rounded towards zero. A time ahead of now gives zero or less and reads as
    // just now; 119 minutes later divide to one hour.
    const qint64 minutes = time->msecsTo(now) / 60000;
    if (minutes < 1)
        return u"Just now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"m ago"_s;
    if (minutes < 1440)
        return QString::number(minutes / 60) + u"h ago"_s;
    return QString::number(minutes / 1440) + u"d ago"_s;
}

QString clock(const QDateTime &localTime)
{
    const int hour = localTime.time().hour();
    // Hours 0 and 12 both show as 12 on the dial, and 13 shows as 1.
    const int dial = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(dial) + u':'
        + QStringLiteral("%1").arg(localTime.time().minute(), 2, 10, QLatin1Char('0'))
        + (hour < 12 ? u" AM"_s : u" PM"_s);
}

QString sightingTime(const std::optional<QDateTime> &time, const std::optional<QDateTime> &earliest,
                     const QDateTime &now)
{
    if (!time || !time->isValid())
        return u"Time unavailable"_s;
    const QDateTime local = time->toLocalTime();
    // Both dates are local, so the day changes at local midnight and not at UTC midnight.
    const QString day = dayLabel(local.date(), now.toLocalTime().date());
    if (earliest && earliest->isValid()) {
        const QDateTime first = earliest->toLocalTime();
        // The shown texts are compared, not the instants: a visit from 9:05:10 to 9:05:50 would
        // read as a range from 9:05 to 9:05, so it takes the single time with its age instead. A
        // visit begun on an earlier day does the same.
        if (first.date() == local.date() && clock(first) != clock(local))
            return day + u", "_s + clock(first) + u" – "_s + clock(local);
    }
    return day + u", "_s + clock(local) + u" · "_s + age(time, now);
}

QString scanTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return u"Time unavailable"_s;
    return time->toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString rssiText(const std::optional<int> &rssiDbm)
{
    return rssiDbm ? QString::number(*rssiDbm) + u" dBm"_s : u"—"_s;
}

} // namespace beaconTexts
