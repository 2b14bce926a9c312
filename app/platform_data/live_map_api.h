#pragma once

#include "app/auth/session_reader.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "app/platform_data/live_map_context.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_socket.h"
#include "toolkit/foundation/latch.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

class QNetworkAccessManager;

namespace detail {
// A failure to reach the platform at all, which callers show as "No
// connection" rather than as a stopped request.
bool isSocketError(QNetworkReply::NetworkError error);

template<typename Task> struct LiveMapTaskValue;
template<typename T> struct LiveMapTaskValue<QCoro::Task<T>>
{
    using type = T;
};
} // namespace detail

// Query parameters or form fields, in order; values are plain text.
using LiveMapQuery = QList<QPair<QString, QString>>;

// A platform reply as the frame hands it to endpoint code.
struct LiveMapResponse
{
    int status = 0;
    // Header names in lower case, values as sent, in order.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive; the first header of that name, or nullopt.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Options of one request through LiveMapApi::request. In a coroutine, build
// them in a named variable before the co_await: g++ 12 mishandles aggregate
// temporaries (and conditional expressions) inside a co_await expression.
struct LiveMapRequestOptions
{
    // Replaces the Accept header.
    std::optional<QByteArray> accept;
    // A 302 to the platform's "/map/" page is returned, not raised.
    bool allowClientSelectionRedirect = false;
    // A POST to "/map-view/native-dashcam/request/" answered 409 or 429 is returned.
    bool allowDashcamRequestConflict = false;
    // A 403, or a 302 to the platform's home page, is returned.
    bool allowImmobilisationDenial = false;
    // Sent as JSON.
    std::optional<QJsonValue> body;
    // JSON text sent as it stands (when there is no body), for bodies whose
    // key order is fixed.
    std::optional<QByteArray> encodedBody;
    // Sent as the CSRF cookie and header.
    std::optional<QString> csrf;
    // Sent as a URL-encoded form (when there is no body).
    std::optional<LiveMapQuery> form;
    // Asks for HTML ("text/html, application/javascript") instead of JSON.
    bool html = false;
    // Replaces the query of the path.
    std::optional<LiveMapQuery> query;
    // The session the request must use; it is re-checked against the
    // current one before sending and after the reply.
    std::optional<QString> session;
    // The caller's abort trigger and client scopes.
    LiveMapContext context;
    // The reply body is refused beyond this, declared or as it streams
    // (before more of it is kept): a JSON or HTML reply by default, more for
    // the few large ones, which say so.
    qint64 maxBytes = kDefaultMaxBytes;

    static constexpr qint64 kDefaultMaxBytes = 32 * 1024 * 1024;
};

// The one authenticated client of the web platform for native code. Every
// native screen or service holds its own and closes it.
//
// Every request carries the session and CSRF cookies, the CSRF header, the
// referer and, on client-scoped paths, the client header; it never leaves the
// platform origin and never follows a redirect. The session is read again
// after every reply: a reply for an account that is no longer the signed-in
// one is dropped with "Your account changed. Reopen this history tab.".
//
// Failures are LiveMapException, except LiveMapStateException ("Live map API
// is closed."), LiveMapArgumentException for unusable arguments,
// LiveMapFormatException where the text says so, and whatever the session
// reader throws.
class LiveMapApi : public QObject
{
    Q_OBJECT

public:
    struct Timeouts
    {
        std::chrono::milliseconds head = std::chrono::seconds(30);
        std::chrono::milliseconds body = std::chrono::seconds(30);
        std::chrono::milliseconds handshake = std::chrono::seconds(30);
        // A live stream pings this often, and has lost its connection after
        // this long without a message or an answer.
        std::chrono::milliseconds ping = std::chrono::seconds(20);
        std::chrono::milliseconds silence = std::chrono::seconds(60);
    };

    // `origin` must be an https URL with a host and without user info
    // (throws LiveMapArgumentException "origin"); its path is replaced by "/".
    LiveMapApi(QUrl origin, SessionReader sessionReader, QObject *parent = nullptr);
    ~LiveMapApi() override;

    const QUrl &origin() const { return m_origin; }

    // Forgets the session and bootstrap, cuts every transfer and closes every
    // socket handed out. Every later operation fails with "Live map API is
    // closed.". May be called more than once.
    void close();
    bool isClosed() const { return m_closed; }

    // For tests, which cannot wait half a minute.
    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }

    // Fails exactly as a request would fail before sending.
    QCoro::Task<void> verifySession();

    // JSON and HTML helpers. Paths are resolved against the origin; a query
    // replaces the path's own query.
    QCoro::Task<QJsonObject> getJson(QString path, std::optional<LiveMapQuery> query = std::nullopt,
                                     LiveMapContext context = {});
    // Sends the bootstrap's CSRF token.
    QCoro::Task<QJsonObject> postJson(QString path, QJsonValue body, LiveMapContext context = {});
    QCoro::Task<QJsonObject> getJsonWithSession(QString path, QString session,
                                                std::optional<LiveMapQuery> query = std::nullopt,
                                                LiveMapContext context = {});
    // The token must be 32 or 64 ASCII letters and digits.
    QCoro::Task<QJsonObject> postJsonWithCsrf(QString path, QJsonValue body, QString csrfToken,
                                              std::optional<QString> expectedSession = std::nullopt,
                                              LiveMapContext context = {});
    // The body as strict UTF-8 (LiveMapFormatException otherwise).
    QCoro::Task<QString> getHtmlWithSession(QString path, QString session,
                                            std::optional<LiveMapQuery> query = std::nullopt,
                                            LiveMapContext context = {});
    QCoro::Task<QString> postHtmlFormWithSession(QString path, QString csrfToken, QString session,
                                                 LiveMapQuery fields,
                                                 std::optional<LiveMapQuery> query = std::nullopt,
                                                 LiveMapContext context = {});

    // Runs `body` with `trigger` in its context: body(context) must return a
    // QCoro::Task. The body is kept alive until its task finishes, so it may
    // be a lambda with captures.
    template<typename Body>
    static auto withAbortTrigger(std::shared_ptr<LiveMapAbortTrigger> trigger, Body body,
                                 LiveMapContext context = {}) -> decltype(body(context));
    static const std::shared_ptr<LiveMapAbortTrigger> &
    currentAbortTrigger(const LiveMapContext &context)
    {
        return context.abortTrigger();
    }

    // The map configuration of the current session, read once per session
    // from "/map/" and shared by concurrent callers.
    QCoro::Task<LiveMapBootstrap> bootstrap(bool force = false, LiveMapContext context = {});
    // A superuser's choice of client, confirmed by the platform; calls run one
    // after another in call order. `clientId` must be a positive integer
    // without a leading zero (LiveMapArgumentException "clientId").
    QCoro::Task<LiveMapBootstrap> selectClient(QString clientId);

    // The api-wide client of client-scoped paths; none clears it.
    void setMapClientScope(std::optional<QString> clientId);
    const std::optional<QString> &mapClientScope() const { return m_mapClientScope; }
    // `context` with the client scope of this api set to `clientId` (none:
    // no client header at all). Validates the id first.
    LiveMapContext mapClientContext(std::optional<QString> clientId,
                                    LiveMapContext context = {}) const;
    // Runs `body` with that context: body(context) must return a QCoro::Task.
    template<typename Body>
    auto withMapClient(std::optional<QString> clientId, Body body, LiveMapContext context = {})
        -> decltype(body(context));

    // The all-clients view: listed paths carry "X-Corvessen-Express" instead
    // of the client header, and their replies must confirm the scope.
    bool allClientsMode() const { return m_allClientsMode; }
    void setAllClientsMode(bool on) { m_allClientsMode = on; }

    // Live streams. The socket is closed when this api closes.
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet();
    // `assetId` must be decimal digits (LiveMapArgumentException "assetId",
    // thrown by the call itself).
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectCan(const QString &assetId);
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectAssetControlChanges();

    // The request frame, for the endpoint operations built on this client
    // and for tests of its rules.
    QCoro::Task<LiveMapResponse> request(QByteArray method, QString path,
                                         LiveMapRequestOptions options = {});
    // The current session id; fails when there is none or it is malformed.
    QCoro::Task<QString> readSession();
    // Fails with "Your account changed. Reopen this history tab." unless the
    // current session is still `session`.
    QCoro::Task<void> verifyCredential(QString session);
    // `path` resolved against the origin (LiveMapArgumentException "path"
    // when it leaves it).
    QUrl url(const QString &path, const std::optional<LiveMapQuery> &query = std::nullopt) const;
    bool sameOrigin(const QUrl &url) const;
    bool isLoginRedirect(const std::optional<QByteArray> &location) const;
    bool isImmobilisationDenial(const std::optional<QByteArray> &location) const;
    bool isMapRedirect(const std::optional<QByteArray> &location) const;
    // The body as a JSON object; "The platform returned unexpected map data."
    // otherwise.
    static QJsonObject decodeJson(const LiveMapResponse &response);
    // Whitespace runs collapsed to one space, trimmed.
    static QString htmlText(const QString &text);
    static std::optional<int> boundedRetryAfter(const std::optional<QByteArray> &value);
    static std::optional<QString> serverError(const LiveMapResponse &response);
    // The client header this request gets for `path`, or none.
    std::optional<QString> requestMapClient(const QString &path,
                                            const LiveMapContext &context) const;
    bool usesAllClientsHeader(const QString &path, const LiveMapContext &context) const;

private:
    struct Transfer;

    static void _validateMapClient(const std::optional<QString> &clientId);

    std::optional<QString> mapContextClient(const LiveMapContext &context) const;
    void invalidateBootstrap();
    QCoro::Task<LiveMapBootstrap> loadBootstrap(QString session, LiveMapContext context);
    QCoro::Task<LiveMapBootstrap> runClientSelection(QString clientId,
                                                     std::optional<QString> notedSession);
    QCoro::Task<void> verifyClientSelectionSession(QString session);
    QCoro::Task<LiveMapResponse> send(QByteArray method, QUrl url,
                                      QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                                      qint64 maxBytes,
                                      std::shared_ptr<LiveMapAbortTrigger> trigger);
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectStream(QString path);
    void ensureOpen() const;

    QUrl m_origin;
    SessionReader m_sessionReader;
    // Shared with the transfers in flight, which may outlive the api.
    std::shared_ptr<QNetworkAccessManager> m_network;
    Timeouts m_timeouts;
    bool m_closed = false;
    std::optional<QString> m_lastSession;

    std::optional<LiveMapBootstrap> m_bootstrap;
    std::shared_ptr<Latch<LiveMapBootstrap>> m_pendingBootstrap;
    quint64 m_bootstrapGeneration = 0;
    std::shared_ptr<Latch<>> m_selectionChain;

    std::optional<QString> m_mapClientScope;
    const quint64 m_scopeKey;
    bool m_allClientsMode = false;

    QList<QPointer<LiveMapSocket>> m_sockets;
    QList<std::weak_ptr<Transfer>> m_transfers;
};

template<typename Body>
auto LiveMapApi::withAbortTrigger(std::shared_ptr<LiveMapAbortTrigger> trigger, Body body,
                                  LiveMapContext context) -> decltype(body(context))
{
    // A coroutine, so that `body` (and its captures) live in this frame until
    // the task it returns has finished.
    using Result = typename detail::LiveMapTaskValue<decltype(body(context))>::type;
    const LiveMapContext scoped = context.withAbortTrigger(std::move(trigger));
    if constexpr (std::is_void_v<Result>)
        co_await body(scoped);
    else
        co_return co_await body(scoped);
}

template<typename Body>
auto LiveMapApi::withMapClient(std::optional<QString> clientId, Body body, LiveMapContext context)
    -> decltype(body(context))
{
    using Result = typename detail::LiveMapTaskValue<decltype(body(context))>::type;
    const LiveMapContext scoped = mapClientContext(std::move(clientId), std::move(context));
    if constexpr (std::is_void_v<Result>)
        co_await body(scoped);
    else
        co_return co_await body(scoped);
}
