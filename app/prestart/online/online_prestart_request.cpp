#include "app/prestart/online/online_prestart_api_p.h"

#include "app/platform_request/platform_reply_cap.h"
#include "toolkit/foundation/isolated_request.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace online_prestart_api {

namespace {

const QString kApiRoot = QStringLiteral("/api/v1/prestart/online/");
const QString kNoOperator = QStringLiteral("A valid pre-start operator is required.");
const QString kNoAsset = QStringLiteral("An asset is required.");

} // namespace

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

QNetworkRequest networkRequest(const QUrl &url, const Headers &headers)
{
    QNetworkRequest request = isolatedNetworkRequest(url);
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

namespace {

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

} // namespace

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
    const CappedReplyEnd end
        = co_await waitForCappedReply(reply, core->timeouts.read, OnlinePrestartApi::kReplyLimit);
    if (end == CappedReplyEnd::timedOut)
        co_return Received {true};
    if (end == CappedReplyEnd::tooLarge)
        co_return Received {.lost = true, .tooLarge = true};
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
        body = *outgoing.body;
        headers = merged(headers, {{"Content-Type", "application/json"}});
    }
    const QUrl url = urlFor(*core, outgoing);
    const Received received = co_await exchange(core, url, headers, outgoing.method, body);
    if (received.tooLarge)
        throw OnlinePrestartException(kTooLarge, std::nullopt, std::nullopt, outgoing.mutation);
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

} // namespace online_prestart_api

#include "online_prestart_request.moc"
