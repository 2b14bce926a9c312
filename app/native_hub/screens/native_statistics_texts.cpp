/*
 * Turns the raw values of a statistics report into the wording and the chart scale its screen
 * shows. The functions keep no changing state and work from their arguments alone. A missing
 * value, an unlisted name or a zero total ends in a fallback text and not in an error.
 */
#include "app/native_hub/screens/native_statistics_texts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NativeStatisticsTexts {

QString utcStamp(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-dd HH:mm"_s) + u" UTC"_s;
}

QString stamp(const QMap<QDateTime, QString> &labels, const QDateTime &time)
{
    // Keys match by exact instant, so a label made for a time one second off is not found and the
    // UTC stamp steps in.
    const auto label = labels.constFind(time.toUTC());
    return label != labels.cend() ? *label : utcStamp(time);
}

QString duration(std::optional<double> seconds)
{
    if (!seconds)
        return u"Not recorded"_s;
    // The unit is picked before rounding, so 3599 seconds read 60.0 min and 3600 read 1.0 hr.
    if (*seconds < 60)
        return QString::number(*seconds, 'f', 0) + u" sec"_s;
    if (*seconds < 3600)
        return QString::number(*seconds / 60, 'f', 1) + u" min"_s;
    return QString::number(*seconds / 3600, 'f', 1) + u" hr"_s;
}

QString counterLabel(const QString &name)
{
    static const QHash<QString, QString> known {
        {u"sent"_s, u"Provider accepted"_s},
        {u"accepted"_s, u"Provider accepted"_s},
        {u"push_sent"_s, u"Push provider accepted"_s},
        {u"sms_sent"_s, u"SMS reported submitted (routing)"_s},
        {u"push_unknown"_s, u"Push outcome unknown"_s},
        {u"sms_unknown"_s, u"SMS outcome unknown"_s},
        {u"sms_failed"_s, u"SMS reported failure (routing)"_s},
        {u"failed"_s, u"Recorded failed attempts"_s},
        {u"unknown"_s, u"Unknown outcome"_s},
        {u"baseline"_s, u"Geofence baseline initialization"_s},
        {u"disabled"_s, u"Disabled or no recipients"_s},
        {u"sending"_s, u"Awaiting recorded outcome"_s},
        {u"sms_sending"_s, u"SMS outcome unresolved"_s},
        {u"pending"_s, u"Routing not completed"_s},
        {u"routing"_s, u"Routing not completed"_s},
        {u"invalid"_s, u"Invalid registration"_s},
        {u"not_recorded_events"_s, u"Events without recorded evidence"_s},
        {u"without_accepted_timestamp"_s, u"Events without an acceptance timestamp"_s},
        {u"recorded_events_in_window"_s, u"Rows recorded in this time window"_s},
    };
    if (const auto label = known.constFind(name); label != known.cend())
        return *label;
    // A name without an entry is still readable: "push_retry" becomes "Push Retry".
    QStringList pieces = name.split(u'_');
    for (QString &piece : pieces) {
        // Doubled underscores split into empty pieces, which have no first character to raise.
        if (!piece.isEmpty())
            piece[0] = piece.at(0).toUpper();
    }
    return pieces.join(u' ');
}

QString clockLabel(const QString &clock)
{
    if (clock == u"recorded"_s)
        return u"Recorded time"_s;
    if (clock == u"submitted"_s)
        return u"Provider accepted"_s;
    return u"Occurrence time"_s;
}

QString change(const NativeNotificationStatistics &statistics)
{
    if (statistics.changePercent) {
        const double percent = *statistics.changePercent;
        return (percent >= 0 ? u"+"_s : QString()) + QString::number(percent, 'f', 1) + u'%';
    }
    // Nothing in the prior period leaves no base for a percentage; 0 against 0 goes on to the
    // dash.
    if (statistics.previousRecordedEvents == 0 && statistics.recordedEvents >= 1)
        return u"New activity"_s;
    return u"—"_s;
}

QString share(int count, int total)
{
    if (total == 0)
        return u"0"_s;
    // The 100.0 keeps the division out of integers: 3 of 8 gives 37.5, not 37.
    return QString::number(count * 100.0 / total, 'f', 1);
}

double dailyMaximum(const NativeNotificationStatistics &statistics)
{
    // Starting at 1 lets charts of empty days divide by the result. Peaks of 4 now and 9 before
    // give 9.
    double maximum = 1.0;
    for (const QList<NativeStatisticsDay> *days : {&statistics.daily, &statistics.previousDaily}) {
        for (const NativeStatisticsDay &day : *days)
            maximum = std::max(maximum, double(day.count));
    }
    return maximum;
}

} // namespace NativeStatisticsTexts
