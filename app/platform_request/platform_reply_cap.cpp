/*
 * Watches a network reply's headers and incoming data against a byte limit and reports at most
 * once when the limit is passed. waitForCappedReply builds on that watch: the report sets a shared
 * flag and queues an abort, the abort ends the wait, and the flag then tells an oversized reply
 * from a finished or timed-out one.
 */
#include "app/platform_request/platform_reply_cap.h"

#include "toolkit/foundation/timed_wait.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

PlatformReplyCap::PlatformReplyCap(QNetworkReply *reply, std::optional<qint64> maxBytes,
                                   std::function<qint64()> received, std::function<void()> exceeded)
{
    if (!maxBytes)
        return;
    const qint64 cap = *maxBytes;
    auto report = std::make_shared<std::function<void()>>(std::move(exceeded));
    // The function is taken out before it is called, so a later signal, or one raised while it
    // runs, finds nothing left to call. Both connections share it: a reply with a long declared
    // length and a long body is still reported once.
    const auto once = [report] {
        if (const std::function<void()> exceed = std::exchange(*report, nullptr))
            exceed();
    };
    m_head = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, once] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > cap)
            once();
    });
    m_piece = QObject::connect(reply, &QNetworkReply::readyRead, reply,
                               [cap, once, received = std::move(received)] {
                                   // A body of exactly `cap` bytes passes.
                                   if (received() > cap)
                                       once();
                               });
}

PlatformReplyCap::~PlatformReplyCap()
{
    QObject::disconnect(m_head);
    QObject::disconnect(m_piece);
}

QCoro::Task<CappedReplyEnd> waitForCappedReply(QNetworkReply *reply,
                                               std::chrono::milliseconds limit, qint64 maxBytes)
{
    auto tooLarge = std::make_shared<bool>(false);
    const PlatformReplyCap cap(
        reply, maxBytes, [reply] { return reply->bytesAvailable(); },
        [reply, tooLarge] {
            *tooLarge = true;
            // After the reply's own signal has returned.
            QTimer::singleShot(0, reply, [reply] { reply->abort(); });
        });
    const bool finished = co_await waitForReply(reply, limit);
    // A reply that had finished before the watch began is measured here.
    if (*tooLarge || reply->bytesAvailable() > maxBytes)
        co_return CappedReplyEnd::tooLarge;
    if (!finished) {
        reply->abort();
        co_return CappedReplyEnd::timedOut;
    }
    co_return CappedReplyEnd::finished;
}
