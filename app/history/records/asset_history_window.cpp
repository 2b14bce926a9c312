#include "app/history/records/asset_history_window.h"

#include <QDateTime>

namespace {

HistoryInstant instantOf(const QDateTime &time)
{
    return HistoryInstant(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

QString utcText(HistoryInstant instant)
{
    const auto since = instant.time_since_epoch();
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(since);
    QString text = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::UTC)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Microseconds only when there are any, so whole milliseconds read as
    // the platform writes them.
    if (const auto rest = (since - milliseconds).count(); rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text + u'Z';
}

} // namespace

AssetHistoryWindow AssetHistoryWindow::forDay(QDate day)
{
    const QDateTime start = day.startOfDay();
    const QDateTime next = day.addDays(1).startOfDay();
    return AssetHistoryWindow(instantOf(start), instantOf(next) - std::chrono::milliseconds(1));
}

QList<QPair<QString, QString>> AssetHistoryWindow::queryParameters() const
{
    return {{QStringLiteral("start_date_time"), utcText(m_start)},
            {QStringLiteral("end_date_time"), utcText(m_end)}};
}
