#include "toolkit/map/tile_http_client.h"

#include "toolkit/foundation/latch.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

struct NetworkTileHttpClient::Shared
{
    std::shared_ptr<QNetworkAccessManager> ownNetwork;
    QPointer<QNetworkAccessManager> network;
    QList<QPointer<QNetworkReply>> running;
    bool closed = false;
};

NetworkTileHttpClient::NetworkTileHttpClient(QNetworkAccessManager *network)
    : m_shared(std::make_shared<Shared>())
{
    if (!network) {
        m_shared->ownNetwork = std::make_shared<QNetworkAccessManager>();
        network = m_shared->ownNetwork.get();
    }
    m_shared->network = network;
}

NetworkTileHttpClient::~NetworkTileHttpClient()
{
    close();
}

void NetworkTileHttpClient::close()
{
    m_shared->closed = true;
    const auto running = std::exchange(m_shared->running, {});
    for (const QPointer<QNetworkReply> &reply : running) {
        if (reply)
            reply->abort();
    }
}

QCoro::Task<TileHttpResponse> NetworkTileHttpClient::send(QNetworkRequest request)
{
    // Held by the transfer, which may outlive this client.
    const std::shared_ptr<Shared> shared = m_shared;
    if (shared->closed || !shared->network)
        throw TileHttpException(QStringLiteral("The tile client is closed."), true);
    request.setTransferTimeout(kTransferTimeoutMs);
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty() && !request.hasRawHeader("User-Agent")) {
        const QString version = QCoreApplication::applicationVersion();
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          version.isEmpty() ? application : application + u'/' + version);
    }
    QNetworkReply *reply = shared->network->get(request);
    shared->running.removeAll(nullptr);
    shared->running.append(reply);
    const QPointer<QNetworkReply> watched(reply);
    // The body stops as it passes the cap (declared or as it streams): a
    // tile server cannot make the map keep more than a tile's worth.
    const auto tooLarge = std::make_shared<bool>(false);
    if (!reply->isFinished()) {
        // A reply also goes, unfinished, with the network manager it came
        // from; a wait for its signal alone would then never end.
        const auto ended = Latch<>::create();
        QObject::connect(reply, &QNetworkReply::finished, reply, [ended] { ended->complete(); });
        QObject::connect(reply, &QObject::destroyed, [ended] { ended->complete(); });
        const auto cut = [ended, tooLarge] {
            *tooLarge = true;
            ended->complete();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cut] {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid() && declared.toLongLong() > kMaxBodyBytes)
                cut();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cut] {
            if (reply->bytesAvailable() > kMaxBodyBytes)
                cut();
        });
        co_await Latch<>::wait(ended);
    }
    if (!watched)
        throw TileHttpException(QStringLiteral("The tile request was cancelled."), true);
    shared->running.removeAll(reply);
    // Deleted rather than aborted: a reply cut short may already have failed
    // in an event still queued for it.
    if (*tooLarge || reply->bytesAvailable() > kMaxBodyBytes) {
        delete reply;
        throw TileHttpException(QStringLiteral("The tile is too large."));
    }
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw TileHttpException(QStringLiteral("The tile request was cancelled."), true);
    if (!status.isValid())
        throw TileHttpException(reply->error() == QNetworkReply::TimeoutError
                                    ? QStringLiteral("The tile request timed out.")
                                    : QStringLiteral("The tile server could not be reached."));
    co_return TileHttpResponse {status.toInt(), reply->readAll()};
}
