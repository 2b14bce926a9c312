#pragma once

#include "app/auth/session_reader.h"
#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// A request to the platform did not come back. Callers turn the kind into
// their own sentence for the user; the message here is only for logs.
class PlatformRequestException : public AppException
{
public:
    enum class Kind {
        // No connection, a reset, a TLS failure, or cut by dispose().
        Offline,
        TimedOut,
        // The reply declared or sent more bytes than the request allows.
        TooLarge,
        // The client was disposed before the request began.
        Closed,
    };

    PlatformRequestException(Kind kind, QString message)
        : AppException(std::move(message))
        , m_kind(kind)
    { }

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A GET to the platform with the web session's cookie and nothing else of
// the client's: no cookie jar, no cache, redirects never followed (a
// redirect is a status like any other; the caller follows it by hand, hop
// by hop, under its own rule, see PlatformReply::redirectTarget).
struct PlatformGet
{
    static constexpr qint64 kDefaultMaxBytes = 4 * 1024 * 1024;

    // Absolute; the caller checks that it is on the platform origin.
    QUrl url;
    QByteArray accept;
    // Further headers, sent as they stand.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent after the session in the Cookie header, as name=value.
    QList<QPair<QByteArray, QByteArray>> cookies;
    // False for a hop that left the platform origin: no Cookie header at all.
    bool sendsCookies = true;
    // Refused beyond this many body bytes, declared or read: a JSON or HTML
    // reply by default, more for the few large ones, which say so.
    qint64 maxBytes = kDefaultMaxBytes;
    // Bounds the whole exchange; with `timeoutPerStep`, each step alone
    // (the reply head, then every piece of the body).
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    bool timeoutPerStep = false;
    // With it, `timeout` bounds the reply head and this the whole body after
    // it (`timeoutPerStep` then counts for neither).
    std::optional<std::chrono::milliseconds> bodyTimeout;
};

// A file part of a multipart POST.
struct PlatformFormFile
{
    QByteArray field;
    QString fileName;
    QByteArray bytes;
    QByteArray contentType = QByteArrayLiteral("application/octet-stream");
};

// A POST: the fields url-encoded in UTF-8, or, with files, a
// multipart/form-data body of the fields and then the files.
struct PlatformPost : PlatformGet
{
    QList<QPair<QString, QString>> fields;
    QList<PlatformFormFile> files;
};

struct PlatformReply
{
    int status = 0;
    // The "Content-Type" header as sent; empty when absent.
    QByteArray contentType;
    QByteArray body;
    // Every header, names in lower case, in the order sent; a repeated
    // header (such as "set-cookie") once, its values joined by ", ".
    QList<QPair<QByteArray, QByteArray>> headers;

    // The header's value, empty when absent; `name` in lower case.
    QByteArray header(const QByteArray &name) const;
    bool isRedirect() const { return status >= 300 && status <= 399; }
    // A 3xx answer's "location" resolved against `requestUrl`; none when
    // this is no redirect or it names no valid target.
    std::optional<QUrl> redirectTarget(const QUrl &requestUrl) const;
};

// The request frame of the platform clients below the live map: one network
// access manager for the platform origin, the session reader every client is
// given, and every request in flight, which dispose() cuts. Replies of any
// HTTP status come back; only transport failures throw.
class PlatformHttpClient : public QObject
{
    Q_OBJECT

public:
    PlatformHttpClient(QUrl platformOrigin, SessionReader sessionReader, QObject *parent = nullptr);
    ~PlatformHttpClient() override;

    const QUrl &origin() const { return m_origin; }
    // An allowed platform origin (https) with a host and no user information.
    bool originIsUsable() const;
    // The path resolved against the origin.
    QUrl resolve(const QString &path) const;

    // The live "sessionid" value, or none; an empty value counts as none.
    QCoro::Task<std::optional<QString>> readSession() const;

    // Throws PlatformRequestException. `session` travels as the first
    // cookie, unless the request sends none.
    QCoro::Task<PlatformReply> get(PlatformGet request, QString session);
    QCoro::Task<PlatformReply> post(PlatformPost request, QString session);

    // Closes for good; requests in flight are cut through the event loop, so
    // that their callers never resume inside dispose().
    void dispose();
    bool isClosed() const { return m_closed; }

private:
    struct Transfer;

    QCoro::Task<PlatformReply> finish(QNetworkReply *reply, const PlatformGet &get);
    static QCoro::Task<PlatformReply>
    transfer(std::shared_ptr<QNetworkAccessManager> network, QNetworkReply *reply,
             std::shared_ptr<Transfer> state, qint64 maxBytes, std::chrono::milliseconds timeout,
             bool timeoutPerStep, std::optional<std::chrono::milliseconds> bodyTimeout);

    QUrl m_origin;
    SessionReader m_sessionReader;
    std::shared_ptr<QNetworkAccessManager> m_network;
    QList<std::weak_ptr<Transfer>> m_inFlight;
    bool m_closed = false;
};
