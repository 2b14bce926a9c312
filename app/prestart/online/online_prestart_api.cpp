/*
 * Sends the online pre-start calls to the platform and turns the replies into typed results or
 * exceptions. Each call runs in a free coroutine that holds its own shared pointer to Core, so a
 * request under way keeps the network manager and settings alive after the OnlinePrestartApi
 * object is gone. The calls check their input, build an Outgoing, add the person's headers where
 * needed and await request; signing out and resending the start share stateCall. close marks that
 * same Core closed and aborts what is in flight.
 */
#include "app/prestart/online/online_prestart_api_p.h"

#include "app/storage/ordered_json.h"

#include <QJsonDocument>

#include <QRegularExpression>

#include <stdexcept>

using namespace online_prestart_api;

namespace {

QCoro::Task<OnlinePrestartCurrentSessionSnapshot> currentSessionOf(std::shared_ptr<Core> core,
                                                                   QJsonObject identity)
{
    checkIdentity(identity, false);
    Outgoing outgoing;
    outgoing.path = QStringLiteral("current-session/");
    outgoing.extra = co_await personHeaders(core, identity);
    // Without a body to carry the identity, the operator goes in the query here, unlike in
    // prepareOf and the sign-out calls.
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
    outgoing.body = compactJson(body);
    outgoing.extra = co_await personHeaders(core, identity);
    const QJsonObject reply = co_await request(core, outgoing);
    co_return parsed<OnlinePrestartPreparation>(reply, false);
}

QCoro::Task<OnlinePrestartSubmission> submitOf(std::shared_ptr<Core> core, QByteArray text)
{
    // Parsed only to check the content; what goes out is built from the text itself. Input that is
    // not a JSON object is checked as a null value.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonObject body
        = online_prestart::object(document.isObject() ? document.object() : QJsonValue());
    const QJsonObject identity = online_prestart::object(body.value(QStringLiteral("identity")));
    checkIdentity(identity, false);
    const auto assetId = online_prestart::integer(body.value(QStringLiteral("asset_id")));
    checkAsset(assetId.value_or(0));
    const QJsonValue uuid = body.value(QStringLiteral("client_uuid"));
    if (!uuid.isString() || uuid.toString().isEmpty())
        fail(QStringLiteral("A pre-start UUID is required."));
    Outgoing outgoing;
    outgoing.method = "POST";
    outgoing.path = QStringLiteral("submissions/");
    // Works on the caller's text instead of writing out the parsed object, since QJsonObject keeps
    // its keys sorted and would lose the order they were given in.
    outgoing.body = withJsonMembers(text, {{QStringLiteral("submitted_offline"), "false"}});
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
    outgoing.body = compactJson(body);
    // CurrentPrestartSession::signOut reads mutation from a failure to decide whether the change
    // may have happened, so the flag is set on the request and passed on when the reply is read.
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
    // Refused here without a request: 123 is too short, and the caller gets the code
    // pin_not_recognised.
    if (!digits.match(pin).hasMatch())
        throw OnlinePrestartException(QStringLiteral("That PIN was not recognised."), std::nullopt,
                                      QStringLiteral("pin_not_recognised"));
    Outgoing outgoing;
    outgoing.method = "POST";
    outgoing.path = QStringLiteral("assets/%1/pin-signin/").arg(assetId);
    outgoing.body = compactJson(QJsonObject {{QStringLiteral("pin"), pin}});
    QJsonObject reply;
    try {
        reply = co_await request(core, outgoing);
    } catch (const OnlinePrestartException &error) {
        // Only 404 and 405 are read as a platform without this endpoint. The new exception drops
        // the status and carries pin_signin_unavailable, so callers must go by that code; other
        // errors pass unchanged.
        if (error.statusCode == 404 || error.statusCode == 405)
            throw OnlinePrestartException(
                QStringLiteral("The server needs the kiosk PIN sign-in update. Ask your "
                               "administrator to update Corvessen."),
                std::nullopt, QStringLiteral("pin_signin_unavailable"));
        throw;
    }
    co_return parsed<KioskPinAuthentication>(reply, false);
}

} // namespace

// Accepts a user identity only as the single member, and a PIN identity as mode and operator_id
// plus at most one secret. With secrets true, operator 7 with pin 1234 passes; adding a
// pin_session as well makes two extra members and fails. With secrets false, one extra member is
// enough to fail.
bool isValidPrestartIdentity(const QJsonObject &identity, bool secrets)
{
    if (identity.size() == 1 && userMode(identity))
        return true;
    if (identity.value(QStringLiteral("mode")) != QJsonValue(QStringLiteral("pin")))
        return false;
    const auto id = online_prestart::integer(identity.value(QStringLiteral("operator_id")));
    // The isDouble test demands a real JSON number, so an operator_id given as the text "7" fails
    // whatever integer makes of it.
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
    // The one extra member must be pin or pin_session: another name leaves both values undefined
    // and ends in false.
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
    // Reduces the origin to scheme, host and port, so a path such as /app or a query in the given
    // URL does not get into the calls.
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
    // Redirects are not followed, so the headers and PINs of a request are not sent on to another
    // address; a 3xx status comes back as the reply.
    m_core->network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Gives up only this object's share of Core. Running calls go on; aborting them takes close.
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

QCoro::Task<OnlinePrestartSubmission> OnlinePrestartApi::submit(QByteArray body) const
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
    // Checked inside the coroutine, so a bad identity is thrown when the task is awaited and not
    // at the call to signOut or resendStart.
    checkIdentity(identity, true);
    co_return co_await stateCall(std::move(core), std::move(path), identity, std::move(body));
}

QCoro::Task<OnlinePrestartState> signOutAssetOf(std::shared_ptr<Core> core, qint64 assetId,
                                                QJsonObject identity, bool abandon,
                                                std::optional<qint64> expectedHistoryId)
{
    checkAsset(assetId);
    checkIdentity(identity, true);
    // An abandon without a history id, or with 0, fails before a request is made. A plain sign-out
    // may omit the id, and the body then has no expected_history_id.
    if (abandon && (!expectedHistoryId || *expectedHistoryId < 1))
        fail(QStringLiteral("The current pre-start must be identified before leaving it."));
    QJsonObject body {{QStringLiteral("identity"), identity}};
    if (expectedHistoryId)
        body.insert(QStringLiteral("expected_history_id"), *expectedHistoryId);
    if (abandon)
        body.insert(QStringLiteral("abandon"), true);
    // The identity is already in the body; it is passed again because stateCall builds the
    // person's headers from it.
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

void OnlinePrestartApi::close()
{
    m_core->closed = true;
    // Works on a copy and empties the list first, so that nothing done by an ending request
    // changes the list during the loop.
    const QList<QPointer<QNetworkReply>> inFlight = m_core->inFlight;
    m_core->inFlight.clear();
    for (const QPointer<QNetworkReply> &reply : inFlight) {
        // QNetworkReply::abort emits finished at once, which could resume waiting calls inside
        // close; the queued call lets close return first. If the reply is deleted before then, Qt
        // drops the queued call.
        if (reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

bool OnlinePrestartApi::isClosed() const
{
    return m_core->closed;
}
