/*
 * Fetches one URL into memory and gives the body only if the answer passes the checks on its
 * status, size and type. Two signal handlers do the early work while the coroutine waits: one
 * judges the headers, the other moves arriving bytes into a shared Transfer. Either can mark the
 * transfer refused and abort the reply, which ends the wait. The coroutine then checks the outcome
 * again and collects what is left.
 */
#include "app/prestart/cache/cache_download.h"

#include "toolkit/foundation/timed_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

struct Transfer
{
    QByteArray body;
    bool refused = false;
};

} // namespace

QCoro::Task<std::optional<QByteArray>>
downloadForCache(std::shared_ptr<QNetworkAccessManager> network, CacheDownload download)
{
    QNetworkRequest request(download.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!download.accept.isEmpty())
        request.setRawHeader("Accept", download.accept);
    // The reply is released through the event loop on each way out of the coroutine, since it may
    // still be delivering signals at that point.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> held(
        network->get(request), [](QNetworkReply *reply) { reply->deleteLater(); });
    QNetworkReply *reply = held.get();
    auto transfer = std::make_shared<Transfer>();
    const qint64 maxBytes = download.maxBytes;
    const auto acceptsType = download.acceptsType;
    // A refused head is cut before its body is read.
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer, maxBytes, acceptsType] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const qint64 announced
                = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // A missing length reads as 0 and passes here, leaving the size to the readyRead
            // handler. As redirects are not followed, a 302 is refused here by its status.
            if (status != 200 || announced > maxBytes
                || (acceptsType && !acceptsType(reply->rawHeader("Content-Type")))) {
                transfer->refused = true;
                reply->abort();
            }
        });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maxBytes] {
        // Counted before reading: with a limit of 100, 80 bytes kept and 30 waiting make 110, so
        // the 30 are never taken.
        if (transfer->body.size() + reply->bytesAvailable() > maxBytes) {
            transfer->refused = true;
            reply->abort();
            return;
        }
        transfer->body.append(reply->readAll());
    });
    const bool finished = co_await waitForReply(reply, download.limit);
    if (!finished) {
        reply->abort();
        co_return std::nullopt;
    }
    if (transfer->refused || reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    // Picks up bytes that no readyRead handler has taken.
    transfer->body.append(reply->readAll());
    if (transfer->body.isEmpty() || transfer->body.size() > maxBytes)
        co_return std::nullopt;
    const QByteArray body = transfer->body;
    co_return body;
}
