/*
 * Sends the map's HTTP requests and opens its WebSocket streams under the session that a supplied
 * reader returns, and decodes the replies. The JSON and HTML helpers fill in options for
 * request(), which checks the session before and after the transfer and leaves the wire work to
 * send(). bootstrap() reads the CSRF token, client list and map keys from the map page and caches
 * them until the session changes. The methods are coroutines, and the api may be closed or
 * destroyed while they wait, so they hold a QPointer and check it before touching members again.
 * close() drops the cached state and cuts the transfers and sockets still open.
 */
#include "app/platform_data/live_map_api.h"

#include "app/platform_data/live_map_reply_body.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_request/platform_reply_cap.h"
#include "toolkit/foundation/isolated_request.h"
#include "toolkit/html/html_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <atomic>

namespace {

const QString kClosed = QStringLiteral("Live map API is closed.");
const QString kCancelled = QStringLiteral("Map request cancelled.");
const QString kTooLarge = QStringLiteral("The platform sent more data than this app accepts.");
const QString kAccountChanged = QStringLiteral("Your account changed. Reopen this history tab.");
const QString kSessionExpired = QStringLiteral("Your session has expired. Sign in again.");
const QString kSelectionSessionChanged = QStringLiteral("Your session changed. Reopen Live Map.");
const QString kNoMapConfiguration
    = QStringLiteral("The platform did not provide its map configuration.");
// Counts bytes of the raw body, while the text limit below counts UTF-16 units before blanks are
// collapsed. An error text of 301 units is dropped whole, not shortened.
constexpr qsizetype kServerErrorBodyLimit = 8192;
constexpr qsizetype kServerErrorTextLimit = 300;

// Gives each api its own number, so a client stored in a LiveMapContext is filed under the api
// that put it there. Atomic, so that instances built on different threads still get different
// numbers.
std::atomic<quint64> nextScopeKey {1};

// Paths whose requests may name one chosen client. They are compared as whole strings, slashes
// included, so "/map-view/trips" without its last slash does not match.
const QStringList &clientScopedPaths()
{
    static const QStringList paths {
        QStringLiteral("/map-view/last-location/"),
        QStringLiteral("/map-view/trips/"),
        QStringLiteral("/map-view/trips-export/"),
        QStringLiteral("/map-view/beacons/"),
        QStringLiteral("/beacons/onboarding/enroll/"),
        QStringLiteral("/beacons/onboarding/options/"),
        QStringLiteral("/map-view/beacon-history/"),
        QStringLiteral("/map-view/beacon-discoveries/"),
        QStringLiteral("/map-view/native-context/"),
        QStringLiteral("/map-view/native-analysis/"),
        QStringLiteral("/map-view/native-stats/"),
        QStringLiteral("/map-view/native-asset-activity/"),
        QStringLiteral("/map-view/native-dashcam/"),
        QStringLiteral("/map-view/native-dashcam/request/"),
        QStringLiteral("/map-view/native-prestart/"),
        QStringLiteral("/map-view/native-asset-insights/"),
        QStringLiteral("/map-view/native-watchlist-facts/"),
        QStringLiteral("/map-view/all-other-data/"),
        QStringLiteral("/map-view/records-since/"),
    };
    return paths;
}

bool isClientScopedPath(const QString &path)
{
    // Media paths carry ids and cannot be listed. "/map-view/native-prestart/12/photos/3/" and
    // "/map-view/native-prestart/12/signature/" match; an id of 0 or with a leading zero does not.
    static const QRegularExpression media(
        QStringLiteral("^/map-view/(?:native-prestart/[1-9][0-9]*/(?:photos/[1-9][0-9]*|signature)"
                       "|native-dashcam/media/[1-9][0-9]*)/$"));
    return clientScopedPaths().contains(path) || media.match(path).hasMatch();
}

// Paths that can be asked for all clients at once. Some are client-scoped as well, and request()
// then lets the all-clients header win. Others, such as "/map-view/stats/tile/", are in this list
// alone and go out with neither header when the mode is off.
bool isAllClientsPath(const QString &path)
{
    static const QStringList paths {
        QStringLiteral("/map-view/last-location/"),
        QStringLiteral("/map-view/all-other-data/"),
        QStringLiteral("/map-view/native-context/"),
        QStringLiteral("/map-view/native-stats/"),
        QStringLiteral("/map-view/stats/tile/"),
        QStringLiteral("/map-view/stats/bucket-ids/"),
        QStringLiteral("/map-view/beacons/"),
        QStringLiteral("/api/geo-fences-map/"),
        QStringLiteral("/scheduling/deliveries/map-data/"),
        QStringLiteral("/scheduling/deliveries/sites-data/"),
    };
    return paths.contains(path);
}

// Refuses empty text, a sign and a leading zero, but sets no upper bound: ids stay text here and
// need not fit an integer type.
bool isPositiveId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]*$"));
    return pattern.match(text).hasMatch();
}

// The callers run this before they build a request. A token has 32 or 64 ASCII letters or digits;
// one of 40 throws.
void validateCsrfToken(const QString &token)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9]{32}|[A-Za-z0-9]{64})$"));
    if (!pattern.match(token).hasMatch())
        throw LiveMapArgumentException(QStringLiteral("Invalid native CSRF token."));
}

// A QPointer turns null when its object is destroyed, so this comes after a wait and before the
// next use of a member. An api that is closed but still exists passes; ensureOpen() catches that
// case.
void ensureAlive(const QPointer<LiveMapApi> &api)
{
    if (!api)
        throw LiveMapStateException(kClosed);
}

void throwIfAborted(const std::shared_ptr<LiveMapAbortTrigger> &trigger)
{
    // A null trigger means the request cannot be cancelled.
    if (trigger && trigger->isAborted())
        throw LiveMapException(kCancelled, {.cancelled = true});
}

// Stricter than the decoding in loadBootstrap(), which goes by the content type: a page handed to
// callers must be valid UTF-8 or the call fails.
QString decodeHtmlBody(const LiveMapResponse &response)
{
    const auto text = detail::decodeStrictUtf8(response.body);
    if (!text)
        throw LiveMapFormatException(QStringLiteral("The platform page is not valid UTF-8."));
    return *text;
}

// Serves query strings and form bodies alike. A space becomes "%20" and not "+", and separators
// inside values are escaped: the field "a b" with the value "c&d" gives "a%20b=c%26d". The order
// of the fields is kept.
QByteArray percentEncoded(const LiveMapQuery &fields)
{
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A lone scalar: written inside an array, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    // Drops the bracket at each end: true is written as "[true]", 6 bytes, of which the middle 4
    // remain.
    return wrapped.mid(1, wrapped.size() - 2);
}

int defaultPort(const QString &scheme)
{
    return scheme == u"https" || scheme == u"wss" ? 443 : 80;
}

// The reply's header lines; Qt joins repeated Set-Cookie headers with line
// feeds, which are split again here.
QList<QPair<QByteArray, QByteArray>> replyHeaders(const QNetworkReply &reply)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        // Lower case, because loadBootstrap() finds "set-cookie" by plain comparison.
        const QByteArray lower = name.toLower();
        if (lower == "set-cookie") {
            for (const QByteArray &line : value.split('\n'))
                headers.emplace_back(lower, line);
        } else {
            headers.emplace_back(lower, value);
        }
    }
    return headers;
}

// Errors that QtNetwork raises for an HTTP status, as opposed to failures of
// the transfer itself.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // Relies on the order of Qt's enum: connection and proxy errors are numbered below
    // ContentAccessDenied, content and server errors from there on. A 404 or 500 so counts as an
    // answer, which request() judges by its status. Protocol errors lie above the line too, which
    // is why send() also asks for a valid status.
    return error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied;
}

LiveMapException offline(const QString &message)
{
    return LiveMapException(message, {.offline = true});
}

} // namespace

// Gives the first match, so of several Set-Cookie lines just one; loadBootstrap() walks the list
// itself for that reason. A header that is present but empty gives an empty array, not nullopt.
std::optional<QByteArray> LiveMapResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// One HTTP transfer in flight, shared between its coroutine and the api so
// that close() can cut it.
struct LiveMapApi::Transfer
{
    // Turns null once the reply is deleted, while the queued handlers may still hold this struct.
    QPointer<QNetworkReply> reply;
    // The flags record why the reply was aborted. Qt reports the same error for each abort(), so
    // send() needs them to choose the right exception.
    bool timedOut = false;
    bool cutByClose = false;
    bool aborted = false;
    bool tooLarge = false;
    // Read out as it arrives: copying a large reply at its end would hold
    // its reader back, while spread over the transfer it waits for nothing.
    QByteArray body;
    // 0 until the first piece arrives, -1 when the reply declares no usable length, else the
    // declared size.
    qint64 expectedBytes = 0;
};

LiveMapApi::LiveMapApi(QUrl origin, SessionReader sessionReader, QObject *parent)
    : QObject(parent)
    , m_sessionReader(std::move(sessionReader))
    , m_scopeKey(nextScopeKey++)
{
    // Requests carry the session cookie, so the platform is only ever spoken
    // to over TLS.
    if (!origin.isValid() || origin.scheme() != u"https" || origin.host().isEmpty()
        || !origin.userInfo().isEmpty())
        throw LiveMapArgumentException(QStringLiteral("origin"),
                                       QStringLiteral("Invalid platform origin"));
    // Reduces the origin to its root, so that an origin given with a path, query or fragment
    // compares and resolves like the bare host.
    origin.setPath(QStringLiteral("/"));
    origin.setQuery(QString());
    origin.setFragment(QString());
    m_origin = origin;
    // The last owner may be a send() that was resumed from a reply's own signal. Replies are
    // children of their manager, so deleting it on the spot would destroy the reply while it is
    // still emitting.
    m_network = std::shared_ptr<QNetworkAccessManager>(
        new QNetworkAccessManager(),
        [](QNetworkAccessManager *network) { network->deleteLater(); });
    // Redirects have to come back as replies: request() reads the Location to tell an expired
    // session, a refusal and a confirmed client selection apart.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LiveMapApi::~LiveMapApi()
{
    close();
}

void LiveMapApi::close()
{
    // Makes a second call harmless, as when the destructor follows an explicit close().
    if (m_closed)
        return;
    // Set before anything is cut, so that a coroutine resumed later fails in ensureOpen() instead
    // of starting new work.
    m_closed = true;
    m_lastSession.reset();
    invalidateBootstrap();
    for (const std::weak_ptr<Transfer> &weak : std::as_const(m_transfers)) {
        const std::shared_ptr<Transfer> transfer = weak.lock();
        if (!transfer || !transfer->reply)
            continue;
        transfer->cutByClose = true;
        // Through the event loop: the waiting request must not resume inside
        // close(), which may run in a destructor.
        QMetaObject::invokeMethod(transfer->reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    m_transfers.clear();
    // The list leaves the member before the loop, so a change to m_sockets while a socket closes
    // cannot disturb the iteration.
    const QList<QPointer<LiveMapSocket>> sockets = std::exchange(m_sockets, {});
    for (const QPointer<LiveMapSocket> &socket : sockets) {
        // Closing finishes on its own; nobody waits for it here.
        if (socket) [[maybe_unused]]
            QCoro::Task<void> closing = socket->close();
    }
}

void LiveMapApi::ensureOpen() const
{
    if (m_closed)
        throw LiveMapStateException(kClosed);
}

// For callers that need the checks of readSession() but not the session itself: it throws when
// there is no usable session.
QCoro::Task<void> LiveMapApi::verifySession()
{
    co_await readSession();
}

// Asks the reader afresh on each call, so a sign-out or a change of account shows at the next
// step. request() comes through here before and after its transfer, even when the caller supplied
// the session.
QCoro::Task<QString> LiveMapApi::readSession()
{
    ensureOpen();
    QPointer<LiveMapApi> self = this;
    // The reader lives in this frame while it runs, whatever happens to the api.
    const SessionReader reader = m_sessionReader;
    const std::optional<QString> session = co_await reader();
    // This order matters: ensureOpen() reads a member, so the api must first be known to exist.
    ensureAlive(self);
    ensureOpen();
    if (!session || session->isEmpty())
        throw LiveMapException(QStringLiteral("Sign in again to open Live Map."),
                               {.sessionExpired = true});
    // The text is pasted into a Cookie header, where a semicolon would begin another cookie and a
    // line break another header.
    if (session->contains(u';') || session->contains(u'\r') || session->contains(u'\n'))
        throw LiveMapException(QStringLiteral("Invalid map session."));
    // The cached bootstrap holds the CSRF token and client list of the old session, so it goes as
    // soon as another session is seen.
    if (session != m_lastSession) {
        m_lastSession = session;
        invalidateBootstrap();
    }
    co_return *session;
}

// Compares the session that a request was made for with the current one. When they differ,
// readSession() has already dropped the cached bootstrap before this throws.
QCoro::Task<void> LiveMapApi::verifyCredential(QString session)
{
    const QString current = co_await readSession();
    if (current != session)
        throw LiveMapException(kAccountChanged);
}

QUrl LiveMapApi::url(const QString &path, const std::optional<LiveMapQuery> &query) const
{
    // A path may be a full address, as for the script in loadBootstrap(), and resolved() then
    // ignores the origin. The check after it stops a path such as "//elsewhere/x", which would
    // lead to another host.
    QUrl url = m_origin.resolved(QUrl(path));
    if (!url.isValid() || !sameOrigin(url))
        throw LiveMapArgumentException(QStringLiteral("path"),
                                       QStringLiteral("Must remain on platform origin"));
    // Replaces a query already in the path; without one given here, that query stays.
    if (query)
        url.setQuery(QString::fromLatin1(percentEncoded(*query)));
    return url;
}

// Ports are compared with their defaults filled in: an https origin without a port equals the same
// host with port 443 but not with 8443. A URL with a user name or password is refused even on the
// right host.
bool LiveMapApi::sameOrigin(const QUrl &url) const
{
    return url.scheme() == m_origin.scheme() && url.host() == m_origin.host()
        && url.port(defaultPort(url.scheme())) == m_origin.port(defaultPort(m_origin.scheme()))
        && url.userInfo().isEmpty();
}

namespace {

// The Location value resolved against `origin`; nullopt when it does not parse.
std::optional<QUrl> resolvedLocation(const QUrl &origin, const std::optional<QByteArray> &location)
{
    if (!location)
        return std::nullopt;
    const QUrl url(QString::fromUtf8(*location), QUrl::TolerantMode);
    // An empty Location makes a URL that is empty and not valid; it goes on and resolves to the
    // origin itself.
    if (!url.isValid() && !url.isEmpty())
        return std::nullopt;
    return origin.resolved(url);
}

} // namespace

bool LiveMapApi::isLoginRedirect(const std::optional<QByteArray> &location) const
{
    const auto url = resolvedLocation(m_origin, location);
    if (!url || !sameOrigin(*url))
        return false;
    // The query is not part of the path, so "/login/?next=/map/" counts as a login redirect, while
    // "/login-help" does not.
    const QString path = url->path(QUrl::FullyEncoded);
    return path == u"/login" || path.startsWith(u"/login/");
}

// The denial is a redirect to the bare root of the platform; a root address with a query does not
// count.
bool LiveMapApi::isImmobilisationDenial(const std::optional<QByteArray> &location) const
{
    const auto url = resolvedLocation(m_origin, location);
    return url && sameOrigin(*url) && url->path(QUrl::FullyEncoded) == u"/"
        && url->query().isEmpty();
}

// Demands exactly "/map/", since this redirect serves as the confirmation of a client selection.
// "/map/?error=1" is not accepted.
bool LiveMapApi::isMapRedirect(const std::optional<QByteArray> &location) const
{
    const auto url = resolvedLocation(m_origin, location);
    return url && sameOrigin(*url) && url->path(QUrl::FullyEncoded) == u"/map/"
        && url->query().isEmpty() && url->fragment().isEmpty();
}

QJsonObject LiveMapApi::decodeJson(const LiveMapResponse &response)
{
    // Qt's parser takes text that is not JSON ("1.", "\x", raw control
    // characters): the strict check comes first.
    detail::requireJsonObjectText(response.body);
    return QJsonDocument::fromJson(response.body).object();
}

QString LiveMapApi::htmlText(const QString &text)
{
    // With Unicode properties, \s also covers characters such as the no-break space, common in
    // HTML. A run of mixed blanks becomes one space.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).replace(whitespace, QStringLiteral(" ")).trimmed();
}

// Takes whole seconds from 1 to 3600: "120" gives 120, while "0", "3601" and an HTTP date give
// nullopt. The pattern stops at four digits, so toInt() cannot overflow.
std::optional<int> LiveMapApi::boundedRetryAfter(const std::optional<QByteArray> &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,3}$"));
    if (!value || !pattern.match(QString::fromLatin1(*value)).hasMatch())
        return std::nullopt;
    const int seconds = value->toInt();
    return seconds <= 3600 ? std::optional(seconds) : std::nullopt;
}

// Finds the text under "error" in a failed reply. Whatever does not fit gives nullopt instead of
// an exception, because request() calls this while building the exception for the HTTP status,
// which must not be lost.
std::optional<QString> LiveMapApi::serverError(const LiveMapResponse &response)
{
    if (response.body.size() > kServerErrorBodyLimit || !detail::decodeStrictUtf8(response.body))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonValue error
        = document.isObject() ? document.object().value(QLatin1String("error")) : QJsonValue();
    if (!error.isString() || error.toString().size() > kServerErrorTextLimit)
        return std::nullopt;
    // Control characters are treated as blanks, so the text fits on one line: "No", a tab,
    // "access" and a line feed become "No access".
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QString cleaned = error.toString().replace(blanks, QStringLiteral(" ")).trimmed();
    return cleaned.isEmpty() ? std::nullopt : std::optional(cleaned);
}

void LiveMapApi::_validateMapClient(const std::optional<QString> &clientId)
{
    // No client at all is a valid choice and passes.
    if (clientId && !isPositiveId(*clientId))
        throw LiveMapArgumentException(QStringLiteral("clientId"),
                                       QStringLiteral("Invalid map client"));
}

// The context answers on two levels: whether it sets a client for this api, and which one,
// possibly none. A context set to none therefore gives none even while m_mapClientScope is "12";
// the api's own scope counts just when the context says nothing.
std::optional<QString> LiveMapApi::mapContextClient(const LiveMapContext &context) const
{
    if (const auto scoped = context.mapClient(m_scopeKey))
        return *scoped;
    return m_mapClientScope;
}

std::optional<QString> LiveMapApi::requestMapClient(const QString &path,
                                                    const LiveMapContext &context) const
{
    return isClientScopedPath(path) ? mapContextClient(context) : std::nullopt;
}

// A client named by the context beats all-clients mode: with "7" in the context this is false. A
// context that is explicitly set to no client leaves the mode in force.
bool LiveMapApi::usesAllClientsHeader(const QString &path, const LiveMapContext &context) const
{
    const auto scoped = context.mapClient(m_scopeKey);
    return m_allClientsMode && (!scoped || !scoped->has_value()) && isAllClientsPath(path);
}

void LiveMapApi::setMapClientScope(std::optional<QString> clientId)
{
    // Checked before the assignment, so a refused id leaves the old scope in place.
    _validateMapClient(clientId);
    m_mapClientScope = std::move(clientId);
}

// Sets the client for the requests made with the returned context; the api's own scope stays as it
// is.
LiveMapContext LiveMapApi::mapClientContext(std::optional<QString> clientId,
                                            LiveMapContext context) const
{
    _validateMapClient(clientId);
    return context.withMapClient(m_scopeKey, std::move(clientId));
}

// Works in three stages: settle the session, send, judge the status. The session is compared again
// before the status is looked at, so a reply fetched for an account that has since changed is
// thrown away even if it is a 200. Arguments come by value because the coroutine may outlive the
// caller's temporaries.
QCoro::Task<LiveMapResponse> LiveMapApi::request(QByteArray method, QString path,
                                                 LiveMapRequestOptions options)
{
    ensureOpen();
    QPointer<LiveMapApi> self = this;
    const std::shared_ptr<LiveMapAbortTrigger> trigger = options.context.abortTrigger();
    // No co_await inside a conditional expression: g++ 12 mishandles its
    // temporaries.
    QString session;
    if (options.session)
        session = *options.session;
    else
        session = co_await readSession();
    throwIfAborted(trigger);
    // A session from the caller may be out of date and is compared with the current one; one just
    // read needs no second look.
    if (options.session)
        co_await verifyCredential(session);
    throwIfAborted(trigger);
    ensureAlive(self);
    ensureOpen();

    // Decided after the waits and then kept, so that the check of the reply below matches the
    // header that was really sent, even if the mode changes during the transfer.
    const bool allClients = usesAllClientsHeader(path, options.context);
    const QUrl target = url(path, options.query);
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.emplace_back("Accept",
                         options.accept     ? *options.accept
                             : options.html ? QByteArray("text/html, application/javascript")
                                            : QByteArray("application/json"));
    QByteArray cookie = "sessionid=" + session.toUtf8();
    // Double-submit CSRF checks compare a cookie with a header, so the token goes out in both.
    if (options.csrf)
        cookie += "; csrftoken=" + options.csrf->toUtf8();
    headers.emplace_back("Cookie", cookie);
    headers.emplace_back("Referer", m_origin.resolved(QUrl(QStringLiteral("/map/"))).toEncoded());
    if (options.csrf)
        headers.emplace_back("X-CSRFToken", options.csrf->toUtf8());
    // The two scope headers exclude each other; a request carries one of them at most.
    if (allClients) {
        headers.emplace_back("X-Corvessen-Express", "1");
    } else if (const auto client = requestMapClient(path, options.context)) {
        headers.emplace_back("X-Corvessen-Map-Client", client->toUtf8());
    }
    QByteArray body;
    // The first of body, encodedBody and form that is set wins. For a GET, send() passes no body
    // on.
    if (options.body) {
        headers.emplace_back("Content-Type", "application/json");
        body = encodeJson(*options.body);
    } else if (options.encodedBody) {
        headers.emplace_back("Content-Type", "application/json");
        body = *options.encodedBody;
    } else if (options.form) {
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        body = percentEncoded(*options.form);
    }

    const LiveMapResponse response
        = co_await send(method, target, headers, body, options.maxBytes, trigger);
    // Catches a cancellation that came too late to stop the transfer: the finished reply is
    // dropped all the same.
    throwIfAborted(trigger);
    ensureAlive(self);
    co_await verifyCredential(session);
    ensureAlive(self);

    const int status = response.status;
    const auto location = response.header("location");
    // Redirects are not followed, so an expired session can show either as a 401 or as a redirect
    // to the login page.
    if (status == 401 || (status >= 300 && status <= 399 && isLoginRedirect(location)))
        throw LiveMapException(kSessionExpired, {.statusCode = status, .sessionExpired = true});
    if (status >= 200 && status <= 299) {
        // The platform has to confirm the wide scope in its reply. Without this, a server that
        // ignored the request header could have one client's data shown as that of all; a missing
        // header fails the comparison too.
        if (allClients && response.header("x-corvessen-express-scope") != QByteArray("all"))
            throw LiveMapException(
                QStringLiteral("All assets across clients needs the latest platform update."));
        co_return response;
    }
    // Here 409 and 429 are answers that the caller wants to read. The flag alone is not enough:
    // method and path must match as well.
    if (options.allowDashcamRequestConflict && method == "POST"
        && path == u"/map-view/native-dashcam/request/" && (status == 409 || status == 429))
        co_return response;
    // A 302 would otherwise end in the general error below, though it is how the platform confirms
    // a client selection.
    if (options.allowClientSelectionRedirect && status == 302 && isMapRedirect(location))
        co_return response;
    if (options.allowImmobilisationDenial
        && (status == 403 || (status == 302 && isImmobilisationDenial(location))))
        co_return response;
    if (status == 403)
        throw LiveMapException(
            QStringLiteral("This map request was not permitted. Refresh and try again."),
            {.statusCode = 403, .serverError = serverError(response)});
    // The wait time is passed on for a 429 alone: with Retry-After "120" it carries 120 seconds,
    // while a 503 with the same header carries none.
    throw LiveMapException(QStringLiteral("Could not load map data (HTTP %1).").arg(status),
                           {.statusCode = status,
                            .retryAfterSeconds = status == 429
                                ? boundedRetryAfter(response.header("retry-after"))
                                : std::nullopt,
                            .serverError = serverError(response)});
}

// Runs one transfer and turns the way it ended into a response or an exception; HTTP error
// statuses come back as responses. After its wait it uses locals and the shared Transfer, never a
// member, because the api may be gone by then.
QCoro::Task<LiveMapResponse> LiveMapApi::send(QByteArray method, QUrl url,
                                              QList<QPair<QByteArray, QByteArray>> headers,
                                              QByteArray body, qint64 maxBytes,
                                              std::shared_ptr<LiveMapAbortTrigger> trigger)
{
    // The session travels only in the Cookie header written here.
    QNetworkRequest request = isolatedNetworkRequest(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // Held here: the transfer may outlive the api.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    const Timeouts timeouts = m_timeouts;
    QNetworkReply *reply = method == "GET" ? network->get(request)
                                           : network->sendCustomRequest(request, method, body);
    auto transfer = std::make_shared<Transfer>();
    transfer->reply = reply;
    // Drops the entries of finished transfers, so the list does not grow with each request.
    m_transfers.removeIf([](const std::weak_ptr<Transfer> &weak) { return weak.expired(); });
    m_transfers.append(transfer);
    // The size is what was already moved to the body plus what still waits in the reply; either
    // alone would undercount. With 900 bytes moved and 200 waiting, the total is 1100.
    const PlatformReplyCap cap(
        reply, maxBytes,
        [reply, transfer] { return transfer->body.size() + reply->bytesAvailable(); },
        [transfer] {
            // Set at once, so that the readyRead handler below stops collecting even before the
            // abort runs.
            transfer->tooLarge = true;
            // After the reply's own signal has returned.
            QTimer::singleShot(0, transfer->reply, [transfer] {
                if (transfer->reply)
                    transfer->reply->abort();
            });
        });

    // After the cap's own watch, which sees each piece first.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, maxBytes] {
        if (!transfer->reply || transfer->tooLarge)
            return;
        // Looked up on the first piece alone, since -1 is not 0. With a limit of 1000, a declared
        // 800 is kept; a missing length or one of 5000 becomes -1, and 0 is then passed on as the
        // expected size.
        if (!transfer->expectedBytes) {
            const qint64 declared
                = transfer->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            transfer->expectedBytes = declared > 0 && declared <= maxBytes ? declared : -1;
        }
        detail::appendReplyBody(*transfer->reply, transfer->body,
                                std::max<qint64>(transfer->expectedBytes, 0));
    });

    // One timer covers both phases: it runs with the head time until the headers arrive and is
    // then restarted with the body time.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [transfer] {
        transfer->timedOut = true;
        transfer->reply->abort();
    });
    deadline.start(timeouts.head);
    // Single shot, so the body time limits the whole rest of the transfer and is not extended by
    // later signals. The timer is also the context object, so the captured reference cannot be
    // used after it is gone.
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, &deadline,
        [&deadline, timeouts] { deadline.start(timeouts.body); }, Qt::SingleShotConnection);
    if (trigger) {
        // Queued, because abort() finishes the reply and would otherwise resume this coroutine
        // inside the code that fired the trigger.
        QObject::connect(
            trigger.get(), &LiveMapAbortTrigger::aborted, reply,
            [transfer] {
                transfer->aborted = true;
                transfer->reply->abort();
            },
            Qt::QueuedConnection);
    }

    // A reply that has already finished does not emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();
    // Deleted later, not here: this code may be running inside the reply's finished signal.
    reply->deleteLater();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The trigger is asked as well, because its queued handler may not have run yet.
    const bool aborted = transfer->aborted || (trigger && trigger->isAborted());
    // The causes noted in the transfer come before Qt's error, since an abort() by itself would
    // read as a failed connection. A body of exactly maxBytes is still accepted.
    if (transfer->tooLarge || transfer->body.size() + reply->bytesAvailable() > maxBytes)
        throw LiveMapException(kTooLarge, {.tooLarge = true});
    if (transfer->timedOut || error == QNetworkReply::TimeoutError)
        throw offline(QStringLiteral("Map request timed out. Try again."));
    if (transfer->cutByClose)
        throw offline(QStringLiteral("Could not connect. Live Map needs internet."));
    if (detail::isSocketError(error))
        throw offline(QStringLiteral("No connection. Live Map needs internet."));
    // Needs an error as well: a transfer that was complete before the cancellation is returned,
    // and request() then throws on the trigger.
    if (aborted && error != QNetworkReply::NoError)
        throw LiveMapException(kCancelled, {.cancelled = true});
    // Without a status no HTTP answer arrived, whatever the error code says.
    if (!status.isValid() || !isStatusError(error))
        throw offline(QStringLiteral("Could not connect. Live Map needs internet."));
    // Takes over what came in after the last readyRead, before the body is finished and moved out.
    detail::appendReplyBody(*reply, transfer->body);
    detail::finishReplyBody(transfer->body);
    co_return LiveMapResponse {status.toInt(), replyHeaders(*reply), std::move(transfer->body)};
}

QCoro::Task<QJsonObject> LiveMapApi::getJson(QString path, std::optional<LiveMapQuery> query,
                                             LiveMapContext context)
{
    LiveMapRequestOptions options {.query = std::move(query), .context = std::move(context)};
    const LiveMapResponse response = co_await request("GET", path, std::move(options));
    co_return decodeJson(response);
}

// Takes its CSRF token from bootstrap(), so a post without a cached bootstrap loads the map page
// first.
QCoro::Task<QJsonObject> LiveMapApi::postJson(QString path, QJsonValue body, LiveMapContext context)
{
    QPointer<LiveMapApi> self = this;
    const LiveMapBootstrap configuration = co_await bootstrap(false, context);
    ensureAlive(self);
    LiveMapRequestOptions options {
        .body = std::move(body), .csrf = configuration.csrfToken, .context = std::move(context)};
    const LiveMapResponse response = co_await request("POST", path, std::move(options));
    co_return decodeJson(response);
}

// Ties the call to the session that the caller started with: request() throws if the account has
// changed before the transfer or by its end.
QCoro::Task<QJsonObject> LiveMapApi::getJsonWithSession(QString path, QString session,
                                                        std::optional<LiveMapQuery> query,
                                                        LiveMapContext context)
{
    LiveMapRequestOptions options {
        .query = std::move(query), .session = std::move(session), .context = std::move(context)};
    const LiveMapResponse response = co_await request("GET", path, std::move(options));
    co_return decodeJson(response);
}

// For callers that hold a token already, so no bootstrap is loaded. Without an expected session
// the current one is used.
QCoro::Task<QJsonObject> LiveMapApi::postJsonWithCsrf(QString path, QJsonValue body,
                                                      QString csrfToken,
                                                      std::optional<QString> expectedSession,
                                                      LiveMapContext context)
{
    validateCsrfToken(csrfToken);
    LiveMapRequestOptions options {.body = std::move(body),
                                   .csrf = std::move(csrfToken),
                                   .session = std::move(expectedSession),
                                   .context = std::move(context)};
    const LiveMapResponse response = co_await request("POST", path, std::move(options));
    co_return decodeJson(response);
}

QCoro::Task<QString> LiveMapApi::getHtmlWithSession(QString path, QString session,
                                                    std::optional<LiveMapQuery> query,
                                                    LiveMapContext context)
{
    LiveMapRequestOptions options {.html = true,
                                   .query = std::move(query),
                                   .session = std::move(session),
                                   .context = std::move(context)};
    const LiveMapResponse response = co_await request("GET", path, std::move(options));
    co_return decodeHtmlBody(response);
}

QCoro::Task<QString> LiveMapApi::postHtmlFormWithSession(QString path, QString csrfToken,
                                                         QString session, LiveMapQuery fields,
                                                         std::optional<LiveMapQuery> query,
                                                         LiveMapContext context)
{
    validateCsrfToken(csrfToken);
    LiveMapRequestOptions options {.csrf = std::move(csrfToken),
                                   .form = std::move(fields),
                                   .html = true,
                                   .query = std::move(query),
                                   .session = std::move(session),
                                   .context = std::move(context)};
    const LiveMapResponse response = co_await request("POST", path, std::move(options));
    co_return decodeHtmlBody(response);
}

// Raising the generation keeps a load that is still running from storing its outdated result.
// Dropping the pending latch releases the api's reference alone; the loading coroutine holds its
// own and still answers those who wait.
void LiveMapApi::invalidateBootstrap()
{
    ++m_bootstrapGeneration;
    m_bootstrap.reset();
    m_pendingBootstrap.reset();
}

// Returns the cache, joins a load in progress or starts one, so that callers arriving together
// cause a single page load. A caller that joins gets that load's result or failure; its own
// context plays no part.
QCoro::Task<LiveMapBootstrap> LiveMapApi::bootstrap(bool force, LiveMapContext context)
{
    QPointer<LiveMapApi> self = this;
    // Comes before the look at the cache, because it empties the cache when the session has
    // changed.
    const QString session = co_await readSession();
    if (force) {
        invalidateBootstrap();
    } else if (m_bootstrap) {
        // A copy, so that co_return cannot move the cache away.
        const LiveMapBootstrap cached = *m_bootstrap;
        co_return cached;
    } else if (m_pendingBootstrap) {
        const LiveMapBootstrap shared = co_await Latch<LiveMapBootstrap>::wait(m_pendingBootstrap);
        co_return shared;
    }
    const auto load = Latch<LiveMapBootstrap>::create();
    // Remembered to notice an invalidation during the load. If it is 4 here and a forced call
    // raises it to 5, this result still goes to its waiters but is not cached.
    const quint64 generation = m_bootstrapGeneration;
    m_pendingBootstrap = load;
    std::exception_ptr failure;
    std::optional<LiveMapBootstrap> result;
    try {
        result = co_await loadBootstrap(session, std::move(context));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (result && !m_closed && m_lastSession == session && m_bootstrapGeneration == generation)
            m_bootstrap = result;
        // A forced call may have put its own latch here meanwhile, and that one must stay.
        if (m_pendingBootstrap == load)
            m_pendingBootstrap.reset();
    }
    if (failure) {
        // The waiters are released after the pending latch is cleared, so one that asks again at
        // once starts a new load instead of joining this failed one.
        load->fail(failure);
        std::rethrow_exception(failure);
    }
    load->complete(*result);
    co_return *result;
}

// Gathers the configuration from the map page and, when the page has no Mapbox token, from the
// map's own script. Each request is tied to the given session, so the parts cannot come from two
// accounts.
QCoro::Task<LiveMapBootstrap> LiveMapApi::loadBootstrap(QString session, LiveMapContext context)
{
    QPointer<LiveMapApi> self = this;
    LiveMapRequestOptions options {.html = true, .session = session, .context = context};
    const LiveMapResponse page
        = co_await request("GET", QStringLiteral("/map/"), std::move(options));
    ensureAlive(self);
    const QString html = detail::decodeByContentType(
        page.body, page.header("content-type").value_or(QByteArray()));
    const QFuture<std::optional<HtmlDocument>> parsing = HtmlDocument::parseInBackground(html);
    const std::optional<HtmlDocument> parsed = co_await parsing;
    ensureAlive(self);
    if (!parsed)
        throw LiveMapException(kNoMapConfiguration);
    const HtmlDocument &document = *parsed;
    const detail::LiveMapScope scope = detail::mapScope(document, m_origin);
    const MapStatsDescriptors stats = webMapStatsDescriptors(document);

    QByteArrayList setCookies;
    // header() would give the first Set-Cookie line alone, and the CSRF cookie may be in a later
    // one.
    for (const auto &[name, value] : page.headers) {
        if (name == "set-cookie")
            setCookies.append(value);
    }
    std::optional<QString> csrf = detail::csrfCookie(QString::fromLatin1(setCookies.join(", ")));
    // The page itself is the second source, for a reply that sets no CSRF cookie.
    if (!csrf)
        csrf = detail::maskedCsrf(html);
    if (!csrf)
        throw LiveMapException(QStringLiteral("Map could not prepare its authenticated requests."));

    std::optional<QString> mapbox = detail::mapboxToken(html);
    // May stay empty without an error, unlike the Mapbox token, which the map cannot do without.
    std::optional<QString> google = detail::googleMapsKeyFromHtml(html);
    const QStringList sources = mapbox ? QStringList() : detail::scriptSources(html);
    for (const QString &source : sources) {
        const QUrl parsed(source, QUrl::TolerantMode);
        if (!parsed.isValid())
            continue;
        const QUrl script = m_origin.resolved(parsed);
        // The request carries the session cookie, so no script is fetched from another origin. The
        // path alone is compared, which lets a query such as "?v=3" pass.
        if (!sameOrigin(script)
            || script.path(QUrl::FullyEncoded)
                != u"/static/js/corvessen/map_view/map_view_display.js")
            continue;
        LiveMapRequestOptions scriptOptions {.html = true, .session = session, .context = context};
        const LiveMapResponse reply = co_await request("GET", script.toString(QUrl::FullyEncoded),
                                                       std::move(scriptOptions));
        ensureAlive(self);
        const QString text = detail::decodeByContentType(
            reply.body, reply.header("content-type").value_or(QByteArray()));
        if (!google)
            google = detail::googleMapsKeyFromScript(text);
        mapbox = detail::mapboxToken(text);
        if (mapbox)
            break;
    }
    if (!mapbox)
        throw LiveMapException(kNoMapConfiguration);
    co_return LiveMapBootstrap {*mapbox,         *csrf,         google,
                                scope.superuser, scope.clients, scope.selectedClientId,
                                stats.tiles,     stats.buckets};
}

// Runs selections one after another in the order of the calls. Each call puts its own link at the
// end of the chain before it first waits: of three calls, the second waits for the first and the
// third for the second.
QCoro::Task<LiveMapBootstrap> LiveMapApi::selectClient(QString clientId)
{
    if (!isPositiveId(clientId))
        throw LiveMapArgumentException(QStringLiteral("clientId"),
                                       QStringLiteral("Invalid client id"));
    // Noted at the time of the call, not when its turn comes, so a choice made under one session
    // is not carried out under the next.
    const std::optional<QString> noted = m_lastSession;
    const std::shared_ptr<Latch<>> previous = m_selectionChain;
    const auto link = Latch<>::create();
    m_selectionChain = link;
    QPointer<LiveMapApi> self = this;
    // A failed selection does not block the next one.
    if (previous)
        co_await Latch<>::wait(previous);
    std::exception_ptr failure;
    std::optional<LiveMapBootstrap> result;
    try {
        // Inside the try block, so that even when the api is gone the link below is completed and
        // the calls behind it are not left waiting.
        ensureAlive(self);
        result = co_await runClientSelection(clientId, noted);
    } catch (...) {
        failure = std::current_exception();
    }
    link->complete();
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}

// Checks that the client is on offer, posts the choice, then reloads the map page to see that it
// took effect. The session is compared between the steps, so one selection cannot span two
// sessions. Without a noted session the first comparison is skipped.
QCoro::Task<LiveMapBootstrap> LiveMapApi::runClientSelection(QString clientId,
                                                             std::optional<QString> notedSession)
{
    QPointer<LiveMapApi> self = this;
    const QString session = co_await readSession();
    if (notedSession && *notedSession != session)
        throw LiveMapException(kSelectionSessionChanged, {.sessionExpired = true});
    const LiveMapBootstrap current = co_await bootstrap();
    ensureAlive(self);
    const bool offered
        = std::any_of(current.clients.cbegin(), current.clients.cend(),
                      [&](const LiveMapClient &client) { return client.id == clientId; });
    if (!current.superuser || !offered)
        throw LiveMapException(QStringLiteral("This client is not available for Live Map."),
                               {.statusCode = 403});
    co_await verifyClientSelectionSession(session);
    ensureAlive(self);
    LiveMapQuery form;
    form.emplace_back(QStringLiteral("client"), clientId);
    LiveMapRequestOptions options {.allowClientSelectionRedirect = true,
                                   .csrf = current.csrfToken,
                                   .form = std::move(form),
                                   .html = true,
                                   .session = session};
    const LiveMapResponse reply
        = co_await request("POST", QStringLiteral("/telematics/set-client/"), std::move(options));
    // request() returns a 2xx reply as well, but the redirect to the map is the one answer that
    // counts as confirmation.
    if (reply.status != 302)
        throw LiveMapException(
            QStringLiteral("The platform did not confirm your client selection."));
    ensureAlive(self);
    co_await verifyClientSelectionSession(session);
    ensureAlive(self);
    // Forced, because the cached bootstrap still names the client selected before.
    const LiveMapBootstrap confirmed = co_await bootstrap(true);
    ensureAlive(self);
    co_await verifyClientSelectionSession(session);
    // The redirect alone is not proof. If "12" was posted and the reloaded page shows "7", the
    // call fails.
    if (!confirmed.superuser || confirmed.selectedClientId != clientId)
        throw LiveMapException(QStringLiteral(
            "The platform did not confirm your client selection. Choose a client again."));
    co_return confirmed;
}

// Differs from verifyCredential() in what callers see: the exception is marked as an expired
// session and asks to reopen the map.
QCoro::Task<void> LiveMapApi::verifyClientSelectionSession(QString session)
{
    const QString current = co_await readSession();
    if (current != session)
        throw LiveMapException(kSelectionSessionChanged, {.sessionExpired = true});
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectFleet()
{
    return connectStream(QStringLiteral("/ws/map/asset/data-stream/"));
}

// Not a coroutine itself: an invalid id throws at the call, before there is a task to wait for.
// Any run of digits passes, "007" included, unlike the ids that isPositiveId() takes.
QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectCan(const QString &assetId)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(assetId).hasMatch())
        throw LiveMapArgumentException(QStringLiteral("assetId"),
                                       QStringLiteral("Invalid asset id"));
    return connectStream(QStringLiteral("/ws/asset-view/canbus-stream/") + assetId + u'/');
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectAssetControlChanges()
{
    return connectStream(QStringLiteral("/ws/asset-control-2/nav/"));
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectStream(QString path)
{
    QPointer<LiveMapApi> self = this;
    const QString session = co_await readSession();
    ensureAlive(self);
    QUrl address = url(path);
    // Changed after url() has run, because its origin check compares schemes and would refuse
    // "wss".
    address.setScheme(QStringLiteral("wss"));
    QNetworkRequest request(address);
    request.setRawHeader("Cookie", "sessionid=" + session.toUtf8());
    // Assembled by hand because an Origin header has no path, not even a slash. The port is added
    // when it is not the default: 8443 appears, 443 does not.
    QString origin = m_origin.scheme() + QStringLiteral("://") + m_origin.host();
    if (m_origin.port() != -1 && m_origin.port() != defaultPort(m_origin.scheme()))
        origin += u':' + QString::number(m_origin.port());

    const detail::LiveSocketTimings timings {m_timeouts.handshake, m_timeouts.ping,
                                             m_timeouts.silence};
    std::unique_ptr<LiveMapSocket> stream
        = co_await detail::openNativeMapSocket(request, origin, timings);
    // The api may have been closed during the handshake. Throwing destroys the new socket with its
    // owner here, so none stays open behind a closed api.
    if (!self || m_closed)
        throw LiveMapStateException(kClosed);
    m_sockets.removeIf([](const QPointer<LiveMapSocket> &open) { return open.isNull(); });
    // The caller owns the socket; the weak entry just lets close() reach it.
    m_sockets.append(stream.get());
    co_return stream;
}

namespace detail {

// Picks the errors that send() reports as having no connection. Others fall through to its later
// checks: a failed TLS handshake, for one, has no HTTP status and ends as "Could not connect".
bool isSocketError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

} // namespace detail
