/*
 * Converts between history instants and local Qt times, turns presets and custom ends into
 * windows, and writes dates as text. Both kinds of range pass through instantOf() into
 * AssetHistoryWindow::range(), and the texts come back through localTimeOf(), so the two
 * conversions must stay a matching pair.
 */
#include "app/history/history_range.h"

using namespace Qt::StringLiterals;

namespace HistoryRange {

const QLocale &locale()
{
    static const QLocale english(QLocale::English, QLocale::Australia);
    return english;
}

const QList<Preset> &presets()
{
    static const QList<Preset> list {{"today", "Today"},
                                     {"yesterday", "Yesterday"},
                                     {"24h", "Last 24 hours"},
                                     {"7d", "Last 7 days"}};
    return list;
}

HistoryInstant instantOf(const QDateTime &time)
{
    return HistoryInstant(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

QDateTime localTimeOf(HistoryInstant instant)
{
    // Rounds towards the past, even before 1970, so an instant never reads as a later millisecond
    // than its own.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime);
}

QDate localDateOf(HistoryInstant instant)
{
    return localTimeOf(instant).date();
}

std::optional<Choice> preset(const QString &value, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    if (value == u"yesterday"_s)
        return Choice(today.addDays(-1));
    if (value == u"custom"_s || value == u"day"_s)
        return std::nullopt;
    // Also the answer for "today" and for any value not recognised: from local midnight until now.
    QDateTime start = today.startOfDay();
    if (value == u"24h"_s)
        start = local.addSecs(-86400);
    else if (value == u"7d"_s)
        start = today.addDays(-6).startOfDay();
    return Choice(AssetHistoryWindow::range(instantOf(start), instantOf(local)));
}

std::variant<QString, AssetHistoryWindow> customRange(const QDateTime &start, const QDateTime &end,
                                                      const QDateTime &now)
{
    const QDateTime last = end > now ? now : end;
    // Compares against the end already cut to now, so a start in the future is refused. The limit
    // is elapsed time, and exactly 92 days still passes.
    if (last < start || start.msecsTo(last) > kMaxRangeSeconds * 1000)
        return kCustomRangeError;
    return AssetHistoryWindow::range(instantOf(start), instantOf(last));
}

QString instantText(HistoryInstant instant)
{
    const QDateTime time = localTimeOf(instant);
    return dayText(time.date()) + u' ' + time.time().toString(u"HH:mm:ss"_s);
}

QString dayText(QDate day)
{
    return locale().toString(day, u"d MMM yyyy"_s);
}

QString compactRangeText(const AssetHistoryWindow &window)
{
    return locale().toString(localDateOf(window.start()), u"d/M/yy"_s) + u" – "_s
        + locale().toString(localDateOf(window.end()), u"d/M/yy"_s);
}

QString rangeText(const AssetHistoryWindow &window)
{
    return instantText(window.start()) + u" – "_s + instantText(window.end());
}

QString desktopLabel(QDate day, const std::optional<AssetHistoryWindow> &range)
{
    return range ? compactRangeText(*range) : dayText(day);
}

QString desktopTooltip(const std::optional<AssetHistoryWindow> &range)
{
    if (!range)
        return u"Choose a day or date range · Local time"_s;
    return rangeText(*range) + u" · Local time"_s;
}

} // namespace HistoryRange
