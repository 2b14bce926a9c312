#include "app/prestart/online/online_prestart_api.h"

#include <QJsonDocument>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct OnlinePrestartApi::Core
{
    QUrl origin;
    QByteArray originHeader;
    HandsetIdentity handset {nullptr};
    SessionReader webSession;
    OnlinePrestartTimeouts timeouts;
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> network {
        nullptr, [](QNetworkAccessManager *n) { n->deleteLater(); }};
    bool closed = false;
    QList<QPointer<QNetworkReply>> inFlight;
};

namespace {

using Core = OnlinePrestartApi::Core;

const QString kApiRoot = QStringLiteral("/api/v1/prestart/online/");
const QString kClosed = QStringLiteral("Pre-start API is closed.");
const QString kNoOperator = QStringLiteral("A valid pre-start operator is required.");
const QString kNoAsset = QStringLiteral("An asset is required.");

[[noreturn]] void fail(const QString &message)
{
    throw OnlinePrestartException(message);
}

void checkAsset(qint64 id)
{
    if (id < 1)
        fail(kNoAsset);
}

void checkIdentity(const QJsonObject &identity, bool secrets)
{
    if (!isValidPrestartIdentity(identity, secrets))
        fail(kNoOperator);
}

bool userMode(const QJsonObject &identity)
{
    return identity.value(QStringLiteral("mode")) == QJsonValue(QStringLiteral("user"));
}

// The operator id of a PIN identity, in decimal.
QString operatorId(const QJsonObject &identity)
{
    return QString::number(qint64(identity.value(QStringLiteral("operator_id")).toDouble()));
}

std::optional<QUrlQuery> operatorQuery(const QJsonObject &identity)
{
    if (userMode(identity))
        return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("operator_id"), operatorId(identity));
    return query;
}

QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString utcText(const QDateTime &time)
{
    // "Z", not "+00:00": a "+" in a query reads as a space.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QCoro::Task<Headers> authenticating(std::shared_ptr<Core> core)
{
    if (core->closed)
        fail(kClosed);
    const std::optional<QString> token = co_await core->handset.token();
    if (core->closed)
        fail(kClosed);
    if (!token || token->isEmpty() || token->contains(u'\r') || token->contains(u'\n'))
        throw OnlinePrestartException(
            QStringLiteral("This handset must be enrolled before starting an online pre-start."),
            std::nullopt, QStringLiteral("not_enrolled"));
    co_return Headers {{"Authorization", "Handset " + token->toUtf8()},
                       {"Origin", core->originHeader}};
}

QCoro::Task<Headers> webSessionHeaders(std::shared_ptr<Core> core)
{
    static const QRegularExpression cookieValue(
        QStringLiteral("^[\\x21\\x23-\\x2B\\x2D-\\x3A\\x3C-\\x5B\\x5D-\\x7E]+$"));
    std::optional<QString> session;
    if (core->webSession) {
        try {
            session = co_await core->webSession();
        } catch (...) {
            session.reset();
        }
    }
    if (!session || !cookieValue.match(*session).hasMatch())
        throw OnlinePrestartException(QStringLiteral("Sign in again on this phone to carry on."),
                                      401, QStringLiteral("web_session"));
    co_return Headers {{"X-Prestart-Web-Session", session->toUtf8()}};
}

QCoro::Task<Headers> personHeaders(std::shared_ptr<Core> core, QJsonObject identity)
{
    if (!userMode(identity))
        co_return Headers {};
    co_return co_await webSessionHeaders(std::move(core));
}

QCoro::Task<Headers> assetHistoryHeaders(std::shared_ptr<Core> core, QJsonObject identity)
{
    checkIdentity(identity, true);
    if (userMode(identity))
        co_return co_await webSessionHeaders(std::move(core));
    const QJsonValue session = identity.value(QStringLiteral("pin_session"));
    const QString text = session.toString();
    const bool usable = identity.size() == 3 && session.isString() && !text.isEmpty()
        && text.size() <= 4096 && std::all_of(text.begin(), text.end(), [](QChar c) {
                            return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
                        });
    if (!usable)
        throw OnlinePrestartException(
            QStringLiteral("Enter your PIN again to view this asset\u2019s pre-starts."), 401,
            QStringLiteral("pin_required"));
    co_return Headers {{"X-Prestart-Pin-Session", text.toUtf8()}};
}

struct Outgoing
{
    QByteArray method = "GET";
    // Encoded, below the API root (or absolute when `absolute`).
    QString path;
    bool absolute = false;
    std::optional<QJsonObject> body;
    Headers extra;
    bool mutation = false;
    std::optional<QUrlQuery> query;
    QByteArray accept = "application/json";
};

struct Received
{
    bool lost = false;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

QNetworkRequest networkRequest(const QUrl &url, const Headers &headers)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

// Later headers of the same name replace earlier ones.
Headers merged(Headers headers, const Headers &more)
{
    for (const auto &header : more) {
        headers.removeIf([&header](const auto &h) {
            return h.first.compare(header.first, Qt::CaseInsensitive) == 0;
        });
        headers.append(header);
    }
    return headers;
}

// The head of a reply, or its end, within a limit; settles once.
class ReplyHead : public QObject
{
    Q_OBJECT

public:
    ReplyHead(QNetworkReply *reply, std::chrono::milliseconds limit)
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this] { settle(false); });
        QObject::connect(reply, &QNetworkReply::finished, this, [this] { settle(false); });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { settle(true); });
        m_timer.start(limit);
    }

    bool timedOut() const { return m_timedOut; }

Q_SIGNALS:
    void settled();

private:
    void settle(bool timedOut)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_timedOut = timedOut;
        m_timer.stop();
        Q_EMIT settled();
    }

    QTimer m_timer;
    bool m_settled = false;
    bool m_timedOut = false;
};

// Sends, then reads: each step within its own limit.
QCoro::Task<Received> exchange(std::shared_ptr<Core> core, QUrl url, Headers headers,
                               QByteArray method, std::optional<QByteArray> body)
{
    if (core->closed)
        co_return Received {true};
    QNetworkRequest request = networkRequest(url, headers);
    QNetworkReply *reply = body ? core->network->sendCustomRequest(request, method, *body)
                                : core->network->sendCustomRequest(request, method);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> held(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    core->inFlight.removeAll(nullptr);
    core->inFlight.append(reply);
    if (!reply->isFinished()
        && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        auto head = std::make_shared<ReplyHead>(reply, core->timeouts.send);
        co_await qCoro(head.get(), &ReplyHead::settled);
        if (head->timedOut()) {
            reply->abort();
            co_return Received {true};
        }
    }
    if (!reply->isFinished()) {
        // Awaited on its own: g++ 12 mishandles a co_await inside &&.
        const bool finished = co_await qCoro(reply).waitForFinished(core->timeouts.read);
        if (!finished) {
            reply->abort();
            co_return Received {true};
        }
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200))
        co_return Received {true};
    Received received;
    received.status = status.toInt();
    received.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    received.body = reply->readAll();
    co_return received;
}

QUrl urlFor(const Core &core, const Outgoing &outgoing)
{
    const QString path = outgoing.absolute ? outgoing.path : kApiRoot + outgoing.path;
    QUrl url = core.origin.resolved(QUrl::fromEncoded(path.toLatin1()));
    if (outgoing.query)
        url.setQuery(*outgoing.query);
    return url;
}

std::optional<QJsonObject> objectOf(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QCoro::Task<QJsonObject> request(std::shared_ptr<Core> core, Outgoing outgoing)
{
    Headers headers = co_await authenticating(core);
    headers = merged(headers, {{"Accept", outgoing.accept}});
    headers = merged(headers, outgoing.extra);
    std::optional<QByteArray> body;
    if (outgoing.body) {
        body = QJsonDocument(*outgoing.body).toJson(QJsonDocument::Compact);
        headers = merged(headers, {{"Content-Type", "application/json"}});
    }
    const QUrl url = urlFor(*core, outgoing);
    const Received received = co_await exchange(core, url, headers, outgoing.method, body);
    if (received.lost)
        throw OnlinePrestartException(
            outgoing.mutation
                ? QStringLiteral("The response was lost. Check this pre-start before trying again.")
                : QStringLiteral(
                    "Could not reach the platform. Check your connection and try again."),
            std::nullopt, std::nullopt, outgoing.mutation, true);
    const std::optional<QJsonObject> object = objectOf(received.body);
    if (received.status >= 200 && received.status <= 299) {
        if (!object)
            throw OnlinePrestartException(
                QStringLiteral("The platform returned an unreadable pre-start response."),
                std::nullopt, std::nullopt, outgoing.mutation);
        co_return *object;
    }
    const QJsonValue detail = object ? object->value(QStringLiteral("detail")) : QJsonValue();
    const QJsonValue code = object ? object->value(QStringLiteral("code")) : QJsonValue();
    throw OnlinePrestartException(
        detail.isString()
            ? detail.toString()
            : QStringLiteral("Pre-start request failed (HTTP %1).").arg(received.status),
        received.status, code.isString() ? std::optional(code.toString()) : std::nullopt,
        outgoing.mutation && received.status >= 500, false);
}

template<typename Record> Record parsed(const QJsonObject &reply, bool mutation)
{
    try {
        return Record::fromJson(reply);
    } catch (const OnlinePrestartFormatException &) {
        throw OnlinePrestartException(
            QStringLiteral("The platform returned an incomplete pre-start response."), std::nullopt,
            std::nullopt, mutation);
    }
}

OnlinePrestartState stateOf(const QJsonObject &reply, bool mutation)
{
    try {
        return OnlinePrestartState::fromJson(
            online_prestart::object(reply.value(QStringLiteral("state"))));
    } catch (const OnlinePrestartFormatException &) {
        throw OnlinePrestartException(
            QStringLiteral("The platform returned an incomplete pre-start response."), std::nullopt,
            std::nullopt, mutation);
    }
}

QCoro::Task<OnlinePrestartCurrentSessionSnapshot> currentSessionOf(std::shared_ptr<Core> core,
                                                                   QJsonObject identity)
{
    checkIdentity(identity, false);
    Outgoing outgoing;
    outgoing.path = QStringLiteral("current-session/");
    outgoing.extra = co_await personHeaders(core, identity);
    outgoing.query = operatorQuery(identity);
    const QJsonObject reply = co_await request(core, outgoing);
    co_return parsed<OnlinePrestartCurrentSessionSnapshot>(reply, false);
}

QCoro::Task<OnlinePrestartPreparation> prepareOf(std::shared_ptr<Core> core, qint64 assetId,
                                                 QJsonObject identity, bool takingOver,
                                                 std::optional<qint64> templateId)
{
    checkIdentity(identity, true);
    checkAsset(assetId);
    Outgoing outgoing;
    outgoing.method = "POST";
    outgoing.path = QStringLiteral("assets/%1/prepare/").arg(assetId);
    QJsonObject body {{QStringLiteral("identity"), identity}};
    if (templateId)
        body.insert(QStringLiteral("template_id"), *templateId);
    body.insert(QStringLiteral("taking_over"), takingOver);
    outgoing.body = body;
    outgoing.extra = co_await personHeaders(core, identity);
    const QJsonObject reply = co_await request(core, outgoing);
    co_return parsed<OnlinePrestartPreparation>(reply, false);
}

QCoro::Task<OnlinePrestartSubmission> submitOf(std::shared_ptr<Core> core, QJsonObject body)
{
    const QJsonObject identity = online_prestart::object(body.value(QStringLiteral("identity")));
    checkIdentity(identity, false);
    const auto assetId = online_prestart::integer(body.value(QStringLiteral("asset_id")));
    checkAsset(assetId.value_or(0));
    const QJsonValue uuid = body.value(QStringLiteral("client_uuid"));
    if (!uuid.isString() || uuid.toString().isEmpty())
        fail(QStringLiteral("A pre-start UUID is required."));
    body.insert(QStringLiteral("submitted_offline"), false);
    Outgoing outgoing;
    outgoing.method = "POST";
    outgoing.path = QStringLiteral("submissions/");
    outgoing.body = body;
    outgoing.mutation = true;
    outgoing.extra = co_await personHeaders(core, identity);
    const QJsonObject reply = co_await request(core, outgoing);
    co_return parsed<OnlinePrestartSubmission>(reply, true);
}

QCoro::Task<OnlinePrestartSubmission> lookupOf(std::shared_ptr<Core> core, QString clientUuid,
                                               QJsonObject identity)
{
    checkIdentity(identity, false);
    Outgoing outgoing;
    outgoing.path = QStringLiteral("submissions/%1/").arg(segment(clientUuid));
    outgoing.query = operatorQuery(identity);
    const QJsonObject reply = co_await request(core, outgoing);
    co_return parsed<OnlinePrestartSubmission>(reply, false);
}

QCoro::Task<OnlinePrestartState> stateCall(std::shared_ptr<Core> core, QString path,
                                           QJsonObject identity, QJsonObject body)
{
    Outgoing outgoing;
    outgoing.method = "POST";
    outgoing.path = path;
    outgoing.body = body;
    outgoing.mutation = true;
    outgoing.extra = co_await personHeaders(core, identity);
    const QJsonObject reply = co_await request(core, outgoing);
    co_return stateOf(reply, true);
}

QCoro::Task<KioskPinAuthentication> kioskPinOf(std::shared_ptr<Core> core, qint64 assetId,
                                               QString pin)
{
    checkAsset(assetId);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,12}$"));
    if (!digits.match(pin).hasMatch())
        throw OnlinePrestartException(QStringLiteral("That PIN was not recognised."), std::nullopt,
                                      QStringLiteral("pin_not_recognised"));
    Outgoing outgoing;
    outgoing.method = "POST";
    outgoing.path = QStringLiteral("assets/%1/pin-signin/").arg(assetId);
    outgoing.body = QJsonObject {{QStringLiteral("pin"), pin}};
    QJsonObject reply;
    try {
        reply = co_await request(core, outgoing);
    } catch (const OnlinePrestartException &error) {
        if (error.statusCode == 404 || error.statusCode == 405)
            throw OnlinePrestartException(
                QStringLiteral("The server needs the kiosk PIN sign-in update. Ask your "
                               "administrator to update Corvessen."),
                std::nullopt, QStringLiteral("pin_signin_unavailable"));
        throw;
    }
    co_return parsed<KioskPinAuthentication>(reply, false);
}

QCoro::Task<QJsonObject> historyCall(std::shared_ptr<Core> core, Outgoing outgoing,
                                     std::optional<QJsonObject> assetIdentity)
{
    // Not a conditional expression: g++ 12 miscompiles co_await inside one.
    if (assetIdentity)
        outgoing.extra = co_await assetHistoryHeaders(core, *assetIdentity);
    else
        outgoing.extra = co_await webSessionHeaders(core);
    co_return co_await request(core, outgoing);
}

QCoro::Task<QByteArray> mediaOf(std::shared_ptr<Core> core, QString path,
                                std::optional<QJsonObject> assetIdentity)
{
    Headers headers = co_await authenticating(core);
    Headers person;
    if (assetIdentity)
        person = co_await assetHistoryHeaders(core, *assetIdentity);
    else
        person = co_await webSessionHeaders(core);
    headers = merged(headers, person);
    headers = merged(headers, {{"Accept", "image/*, application/octet-stream, application/json"}});
    Outgoing outgoing;
    outgoing.path = path;
    outgoing.absolute = true;
    if (assetIdentity)
        outgoing.query = operatorQuery(*assetIdentity);
    const Received received
        = co_await exchange(core, urlFor(*core, outgoing), headers, "GET", std::nullopt);
    if (received.lost)
        throw OnlinePrestartException(
            QStringLiteral("Could not load the pre-start image. Check your connection and retry."),
            std::nullopt, std::nullopt, false, true);
    const QByteArray type = received.contentType.split(';').value(0).trimmed().toLower();
    if (received.status != 200
        || !(type.startsWith("image/") || type == "application/octet-stream"))
        throw OnlinePrestartException(QStringLiteral("Could not load the pre-start image."),
                                      received.status);
    co_return received.body;
}

void checkMediaPath(const QString &path, const QString &pattern)
{
    const QRegularExpression allowed(pattern);
    if (!allowed.match(path).hasMatch())
        fail(QStringLiteral("Invalid pre-start image."));
}

// The live status socket over one QWebSocket. Frames become messages
// through the event loop, so that a listener may delete the socket.
class LiveStatusSocket : public OnlinePrestartSocket
{
    Q_OBJECT

public:
    LiveStatusSocket(std::unique_ptr<QWebSocket> socket, std::chrono::milliseconds ping)
        : m_socket(std::move(socket))
    {
        QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
                         [this](const QString &text) { deliver(text.toUtf8()); });
        QObject::connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this,
                         [this](const QByteArray &bytes) { deliver(bytes); });
        QObject::connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { finish(); });
        m_ping.setInterval(ping);
        QObject::connect(&m_ping, &QTimer::timeout, this, [this] { m_socket->ping(); });
    }

    QWebSocket *webSocket() const { return m_socket.get(); }
    void opened() { m_ping.start(); }

    ~LiveStatusSocket() override
    {
        m_socket->disconnect(this);
        m_socket->abort();
    }

    void close() override
    {
        m_ping.stop();
        m_done = true;
        m_socket->close();
    }

    std::optional<int> closeCode() const override
    {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            return std::nullopt;
        return int(m_socket->closeCode());
    }

private:
    void deliver(const QByteArray &utf8)
    {

        if (m_done)
            return;
        const std::optional<QJsonObject> object = objectOf(utf8);
        if (!object) {
            m_done = true;
            m_ping.stop();
            m_last = Last::failed;
            flushSoon();
            return;
        }
        m_pending.append(*object);
        flushSoon();
    }

    // Messages wait for their first listener, so that none is lost between
    // the opening and the subscription.
    void connectNotify(const QMetaMethod &signal) override
    {
        if (signal == QMetaMethod::fromSignal(&OnlinePrestartSocket::message))
            flushSoon();
    }

    void flushSoon()
    {
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }

    void flush()
    {
        if (!isSignalConnected(QMetaMethod::fromSignal(&OnlinePrestartSocket::message)))
            return;
        QPointer<LiveStatusSocket> self(this);
        while (self && !m_pending.isEmpty())
            Q_EMIT message(m_pending.takeFirst());
        if (!self || m_last == Last::none || m_lastSent)
            return;
        m_lastSent = true;
        if (m_last == Last::failed)
            Q_EMIT failed(QStringLiteral("Unreadable live status frame."));
        else
            Q_EMIT ended();
    }

    void finish()
    {
        m_ping.stop();
        m_done = true;
        if (m_last == Last::none)
            m_last = Last::ended;
        flushSoon();
    }

    std::unique_ptr<QWebSocket> m_socket;
    QList<QJsonObject> m_pending;
    QTimer m_ping;
    bool m_done = false;
    // How the stream ended, told once after its messages.
    enum class Last { none, failed, ended };
    Last m_last = Last::none;
    bool m_lastSent = false;
};

// One opening of the socket, bounded in time.
class Opening : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { pending, connected, failed };

    Opening(QWebSocket *socket, std::chrono::milliseconds limit)
    {
        QObject::connect(socket, &QWebSocket::connected, this,
                         [this] { settle(Outcome::connected); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this, socket] {
                             m_error = socket->errorString();
                             settle(Outcome::failed);
                         });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { settle(Outcome::failed); });
        m_timer.start(limit);
    }

    Outcome outcome() const { return m_outcome; }
    // The HTTP status of a refused upgrade, which Qt only names in its text.
    std::optional<int> refusedStatus() const
    {
        static const QRegularExpression status(QStringLiteral("status code: (\\d{3})"));
        const QRegularExpressionMatch match = status.match(m_error);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toInt();
    }

Q_SIGNALS:
    void settled();

private:
    void settle(Outcome outcome)
    {
        if (m_outcome != Outcome::pending)
            return;
        m_outcome = outcome;
        m_timer.stop();
        Q_EMIT settled();
    }

    QTimer m_timer;
    Outcome m_outcome = Outcome::pending;
    QString m_error;
};

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> connectOf(std::shared_ptr<Core> core,
                                                             qint64 assetId, QJsonObject identity)
{
    checkAsset(assetId);
    checkIdentity(identity, false);
    Headers headers = co_await authenticating(core);
    headers = merged(headers, co_await personHeaders(core, identity));
    if (!userMode(identity))
        headers = merged(headers, {{"X-Prestart-Operator", operatorId(identity).toLatin1()}});
    QUrl url
        = core->origin.resolved(QUrl(QStringLiteral("/ws/prestart/online/asset/%1/").arg(assetId)));
    url.setScheme(QStringLiteral("wss"));
    // Wrapped before it opens: a frame sent at once is kept, not lost.
    auto live = std::make_unique<LiveStatusSocket>(
        std::make_unique<QWebSocket>(QString::fromLatin1(core->originHeader)),
        core->timeouts.socketPing);
    QWebSocket *socket = live->webSocket();
    auto opening = std::make_shared<Opening>(socket, core->timeouts.socketOpen);
    socket->open(networkRequest(url, headers));
    if (opening->outcome() == Opening::Outcome::pending)
        co_await qCoro(opening.get(), &Opening::settled);
    if (core->closed) {
        socket->abort();
        fail(kClosed);
    }
    if (opening->outcome() != Opening::Outcome::connected) {
        socket->abort();
        const std::optional<int> status = opening->refusedStatus();
        if (status == 401 || status == 403)
            throw OnlinePrestartException(
                QStringLiteral("The platform refused the live pre-start status."), status);
        throw OnlinePrestartException(QStringLiteral("Could not connect to live pre-start status."),
                                      std::nullopt, std::nullopt, false, true);
    }
    socket->disconnect(opening.get());
    live->opened();
    co_return live;
}

} // namespace

bool isValidPrestartIdentity(const QJsonObject &identity, bool secrets)
{
    if (identity.size() == 1 && userMode(identity))
        return true;
    if (identity.value(QStringLiteral("mode")) != QJsonValue(QStringLiteral("pin")))
        return false;
    const auto id = online_prestart::integer(identity.value(QStringLiteral("operator_id")));
    if (!identity.value(QStringLiteral("operator_id")).isDouble() || !id || *id < 1)
        return false;
    const qsizetype others = identity.size() - 2;
    if (others == 0)
        return true;
    if (others != 1 || !secrets)
        return false;
    static const QRegularExpression digits(QStringLiteral("^\\d{4,12}$"));
    const QJsonValue pin = identity.value(QStringLiteral("pin"));
    const QJsonValue session = identity.value(QStringLiteral("pin_session"));
    return (pin.isString() && digits.match(pin.toString()).hasMatch())
        || (session.isString() && !session.toString().isEmpty());
}

OnlinePrestartApi::OnlinePrestartApi(QUrl origin, HandsetIdentity handset, SessionReader webSession,
                                     OnlinePrestartTimeouts timeouts)
    : m_core(std::make_shared<Core>())
{
    // https only: the token, the web session and PINs never travel in clear.
    if (origin.scheme() != u"https" || origin.host().isEmpty() || !origin.userInfo().isEmpty())
        throw std::invalid_argument("Invalid platform origin");
    origin.setPath(QStringLiteral("/"));
    origin.setQuery(QString());
    origin.setFragment(QString());
    m_core->origin = origin;
    m_core->originHeader
        = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    m_core->handset = handset;
    m_core->webSession = std::move(webSession);
    m_core->timeouts = timeouts;
    m_core->network.reset(new QNetworkAccessManager());
    m_core->network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

OnlinePrestartApi::~OnlinePrestartApi() = default;

const QUrl &OnlinePrestartApi::origin() const
{
    return m_core->origin;
}

QCoro::Task<OnlinePrestartCurrentSessionSnapshot>
OnlinePrestartApi::currentSession(QJsonObject identity) const
{
    return currentSessionOf(m_core, std::move(identity));
}

QCoro::Task<OnlinePrestartPreparation>
OnlinePrestartApi::prepare(qint64 assetId, QJsonObject identity, bool takingOver,
                           std::optional<qint64> templateId) const
{
    return prepareOf(m_core, assetId, std::move(identity), takingOver, templateId);
}

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartApi::submit(QJsonObject body) const
{
    return submitOf(m_core, std::move(body));
}

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartApi::lookup(QString clientUuid,
                                                                QJsonObject identity) const
{
    return lookupOf(m_core, std::move(clientUuid), std::move(identity));
}

namespace {

QCoro::Task<OnlinePrestartState> checkedStateCall(std::shared_ptr<Core> core, QString path,
                                                  QJsonObject identity, QJsonObject body)
{
    checkIdentity(identity, true);
    co_return co_await stateCall(std::move(core), std::move(path), identity, std::move(body));
}

QCoro::Task<OnlinePrestartState> signOutAssetOf(std::shared_ptr<Core> core, qint64 assetId,
                                                QJsonObject identity, bool abandon,
                                                std::optional<qint64> expectedHistoryId)
{
    checkAsset(assetId);
    checkIdentity(identity, true);
    if (abandon && (!expectedHistoryId || *expectedHistoryId < 1))
        fail(QStringLiteral("The current pre-start must be identified before leaving it."));
    QJsonObject body {{QStringLiteral("identity"), identity}};
    if (expectedHistoryId)
        body.insert(QStringLiteral("expected_history_id"), *expectedHistoryId);
    if (abandon)
        body.insert(QStringLiteral("abandon"), true);
    co_return co_await stateCall(std::move(core), QStringLiteral("assets/%1/signout/").arg(assetId),
                                 identity, body);
}

} // namespace

QCoro::Task<OnlinePrestartState> OnlinePrestartApi::signOut(QString clientUuid,
                                                            QJsonObject identity) const
{
    return checkedStateCall(m_core,
                            QStringLiteral("submissions/%1/signout/").arg(segment(clientUuid)),
                            identity, {{QStringLiteral("identity"), identity}});
}

QCoro::Task<OnlinePrestartState>
OnlinePrestartApi::signOutAsset(qint64 assetId, QJsonObject identity, bool abandon,
                                std::optional<qint64> expectedHistoryId) const
{
    return signOutAssetOf(m_core, assetId, std::move(identity), abandon, expectedHistoryId);
}

QCoro::Task<OnlinePrestartState> OnlinePrestartApi::resendStart(QString clientUuid,
                                                                QJsonObject identity) const
{
    return checkedStateCall(m_core,
                            QStringLiteral("submissions/%1/resend-start/").arg(segment(clientUuid)),
                            identity, {{QStringLiteral("identity"), identity}});
}

QCoro::Task<KioskPinAuthentication> OnlinePrestartApi::authenticateKioskPin(qint64 assetId,
                                                                            QString pin) const
{
    return kioskPinOf(m_core, assetId, std::move(pin));
}

QCoro::Task<QJsonObject> OnlinePrestartApi::completedHistory(std::optional<QDateTime> start,
                                                             std::optional<QDateTime> end,
                                                             std::optional<QString> cursor,
                                                             int limit) const
{
    Outgoing outgoing;
    outgoing.path = QStringLiteral("history/");
    QUrlQuery query;
    if (start)
        query.addQueryItem(QStringLiteral("start"), utcText(*start));
    if (end)
        query.addQueryItem(QStringLiteral("end"), utcText(*end));
    if (cursor)
        query.addQueryItem(QStringLiteral("cursor"), *cursor);
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    outgoing.query = query;
    return historyCall(m_core, outgoing, std::nullopt);
}

QCoro::Task<QJsonObject> OnlinePrestartApi::completedHistoryDetail(qint64 historyId) const
{
    Outgoing outgoing;
    outgoing.path = QStringLiteral("history/%1/").arg(historyId);
    return historyCall(m_core, outgoing, std::nullopt);
}

namespace {

QCoro::Task<QByteArray> checkedMedia(std::shared_ptr<Core> core, QString path, QString pattern,
                                     std::optional<QJsonObject> identity)
{
    checkMediaPath(path, pattern);
    co_return co_await mediaOf(std::move(core), std::move(path), std::move(identity));
}

QCoro::Task<QJsonObject> checkedAssetHistory(std::shared_ptr<Core> core, qint64 assetId,
                                             std::optional<qint64> historyId, Outgoing outgoing,
                                             QJsonObject identity)
{
    checkAsset(assetId);
    if (historyId)
        checkAsset(*historyId);
    co_return co_await historyCall(std::move(core), std::move(outgoing), std::move(identity));
}

QCoro::Task<QByteArray> checkedAssetMedia(std::shared_ptr<Core> core, qint64 assetId, QString path,
                                          QString pattern, QJsonObject identity)
{
    checkAsset(assetId);
    co_return co_await checkedMedia(std::move(core), std::move(path), std::move(pattern),
                                    std::move(identity));
}

} // namespace

QCoro::Task<QByteArray> OnlinePrestartApi::completedHistoryMedia(QString path) const
{
    return checkedMedia(m_core, std::move(path),
                        QStringLiteral("^/api/v1/prestart/online/history/[1-9][0-9]{0,9}/"
                                       "(?:photos/[1-9][0-9]{0,9}|signature)/$"),
                        std::nullopt);
}

QCoro::Task<QJsonObject> OnlinePrestartApi::assetHistory(qint64 assetId, QJsonObject identity,
                                                         std::optional<QString> cursor,
                                                         int limit) const
{
    Outgoing outgoing;
    outgoing.path = QStringLiteral("assets/%1/history/").arg(assetId);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    if (cursor)
        query.addQueryItem(QStringLiteral("cursor"), *cursor);
    if (!userMode(identity))
        query.addQueryItem(QStringLiteral("operator_id"), operatorId(identity));
    outgoing.query = query;
    return checkedAssetHistory(m_core, assetId, std::nullopt, outgoing, std::move(identity));
}

QCoro::Task<QJsonObject> OnlinePrestartApi::assetHistoryDetail(qint64 assetId, qint64 historyId,
                                                               QJsonObject identity) const
{
    Outgoing outgoing;
    outgoing.path = QStringLiteral("assets/%1/history/%2/").arg(assetId).arg(historyId);
    outgoing.query = operatorQuery(identity);
    return checkedAssetHistory(m_core, assetId, historyId, outgoing, std::move(identity));
}

QCoro::Task<QByteArray> OnlinePrestartApi::assetHistoryMedia(qint64 assetId, QString path,
                                                             QJsonObject identity) const
{
    return checkedAssetMedia(
        m_core, assetId, std::move(path),
        QStringLiteral("^/api/v1/prestart/online/assets/%1/history/[1-9][0-9]{0,9}/"
                       "(?:photos/[1-9][0-9]{0,9}|signature)/$")
            .arg(assetId),
        std::move(identity));
}

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>
OnlinePrestartApi::connect(qint64 assetId, QJsonObject identity) const
{
    return connectOf(m_core, assetId, std::move(identity));
}

void OnlinePrestartApi::close()
{
    m_core->closed = true;
    const QList<QPointer<QNetworkReply>> inFlight = m_core->inFlight;
    m_core->inFlight.clear();
    for (const QPointer<QNetworkReply> &reply : inFlight) {
        if (reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

bool OnlinePrestartApi::isClosed() const
{
    return m_core->closed;
}

#include "online_prestart_api.moc"
