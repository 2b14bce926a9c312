#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;

// A tile server's answer: its status and its whole body.
struct TileHttpResponse
{
    int status = 0;
    QByteArray body;
};

// A tile request that got no answer: a transport failure, a time-out, a body
// too large for a tile, or a cancellation. The message never holds the tile's
// URL, whose query may carry an access token.
class TileHttpException : public AppException
{
public:
    explicit TileHttpException(QString message, bool aborted = false)
        : AppException(std::move(message))
        , m_aborted(aborted)
    { }

    // The request was cancelled (the client was closed while it ran).
    bool aborted() const noexcept { return m_aborted; }

private:
    bool m_aborted = false;
};

// The HTTP client that tile providers fetch through. Clients are shared
// (std::shared_ptr): a transfer keeps its client alive until it ends.
class TileHttpClient
{
public:
    virtual ~TileHttpClient() = default;

    // The server's answer, whatever its status; throws TileHttpException
    // when there is none.
    virtual QCoro::Task<TileHttpResponse> send(QNetworkRequest request) = 0;
    // Cancels every running request; later ones fail as cancelled.
    virtual void close() = 0;
};

// Fetches over QtNetwork, with a time-out per transfer and a cap on the body.
class NetworkTileHttpClient : public TileHttpClient
{
public:
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    // Through `network` when given (the caller keeps it alive), otherwise
    // through a manager of its own.
    explicit NetworkTileHttpClient(QNetworkAccessManager *network = nullptr);
    ~NetworkTileHttpClient() override;

    QCoro::Task<TileHttpResponse> send(QNetworkRequest request) override;
    void close() override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
