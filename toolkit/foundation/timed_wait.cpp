/*
 * Answers at once for a null or finished reply, whose signal would not come again, and otherwise
 * awaits it.
 */
#include "toolkit/foundation/timed_wait.h"

#include <QNetworkReply>

QCoro::Task<bool> waitForReply(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    if (!reply)
        co_return false;
    if (reply->isFinished())
        co_return true;
    const std::optional<std::tuple<>> finished
        = co_await waitForSignal(reply, &QNetworkReply::finished, limit);
    co_return finished.has_value();
}
