#include "app/history/records/asset_history_window.h"

#include "app/history/records/gauge_time.h"

#include <QDateTime>

namespace {

HistoryInstant instantOf(const QDateTime &time)
{
    return HistoryInstant(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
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
    return {{QStringLiteral("start_date_time"), historyInstantText(m_start)},
            {QStringLiteral("end_date_time"), historyInstantText(m_end)}};
}
