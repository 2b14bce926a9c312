/*
 * Builds the handset's requests to the platform's API and turns the answers into ApiResults. Most
 * public methods fill an Outgoing and pass it to authorised(), which adds the device's token;
 * enrol() uses enrolment() instead, which stores the token a reply brings. Both continue to
 * exchange(), where the network is used and where timeouts and connection failures become results
 * instead of exceptions. The coroutines hold their own copies of the identity and the shared
 * network pointer, so a running call does not reach back into the CorvessenApi object.
 */
#include "app/prestart_data/api/corvessen_api.h"

#include "app/platform_request/platform_reply_cap.h"
#include "toolkit/foundation/isolated_request.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>

#include <chrono>

namespace {

// The timeout message in exchange() spells out the 30 seconds, so the two have to change together.
constexpr std::chrono::seconds kExchangeLimit(30);
const QString kNotEnrolled = QStringLiteral("This device is not enrolled.");

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One request as the pipeline sends it.
struct Outgoing
{
    QByteArray method;
    QUrl url;
    Headers headers;
    // Sent only by a POST without a photo; a GET ignores it.
    QByteArray body;
    // Multipart photo uploads: the file and the form around it.
    std::optional<QString> photoFile;
    // Text parts placed ahead of the image, used only when photoFile is set.
    QList<QPair<QByteArray, QByteArray>> formFields;
    // Tells classifyResponse() how to read the status code; the request itself does not depend on
    // it.
    ApiEndpointGroup group = ApiEndpointGroup::device;
};

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Outgoing makeOutgoing(QByteArray method, QUrl url, ApiEndpointGroup group)
{
    Outgoing outgoing;
    outgoing.method = std::move(method);
    outgoing.url = std::move(url);
    outgoing.group = group;
    return outgoing;
}

// Takes finished bytes, so submit() sends its payload exactly as given, without parsing it and
// writing it again.
Outgoing jsonPost(QUrl url, ApiEndpointGroup group, QByteArray body)
{
    Outgoing outgoing = makeOutgoing("POST", std::move(url), group);
    // This replaces the whole header list, so further headers have to be added after the call, as
    // enrol() does.
    outgoing.headers = {{"Content-Type", "application/json"}};
    outgoing.body = std::move(body);
    return outgoing;
}

Outgoing jsonPost(QUrl url, ApiEndpointGroup group, const QJsonObject &body)
{
    return jsonPost(std::move(url), group, jsonBody(body));
}

QNetworkRequest networkRequest(const Outgoing &outgoing)
{
    // Cookies travel only where a header written here carries them.
    QNetworkRequest request = isolatedNetworkRequest(outgoing.url);
    for (const auto &[name, value] : outgoing.headers)
        request.setRawHeader(name, value);
    return request;
}

// The form of a photo upload, its file streamed; none when the file cannot
// be opened.
QHttpMultiPart *photoForm(const Outgoing &outgoing)
{
    auto *file = new QFile(*outgoing.photoFile);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : outgoing.formFields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + name + '"'));
        part.setBody(value);
        form->append(part);
    }
    QHttpPart image;
    const QByteArray name = QFileInfo(*outgoing.photoFile).fileName().toUtf8();
    image.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QByteArray("form-data; name=\"image\"; filename=\"" + name + '"'));
    image.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    // The part only refers to the file and does not own it, and Qt reads from it while the upload
    // runs. Making the form its parent keeps it open for that long; exchange() then ties the form
    // to the reply.
    image.setBodyDevice(file);
    file->setParent(form);
    form->append(image);
    return form;
}

ApiResult failure(UploadOutcome outcome, QString error)
{
    ApiResult result;
    result.outcome = outcome;
    result.error = std::move(error);
    return result;
}

// Lets a method that is not a coroutine return a result it already knows, without any request.
QCoro::Task<ApiResult> answered(ApiResult result)
{
    co_return result;
}

QCoro::Task<ApiResult> exchange(std::shared_ptr<QNetworkAccessManager> network, Outgoing outgoing)
{
    const QNetworkRequest request = networkRequest(outgoing);
    QNetworkReply *reply = nullptr;
    // A photo decides the kind of request, whatever the method says.
    if (outgoing.photoFile) {
        QHttpMultiPart *form = photoForm(outgoing);
        // uploadPhoto() has already looked for the file, but the token is awaited in between, and
        // a file that exists may still fail to open.
        if (!form)
            co_return failure(UploadOutcome::deadLetter,
                              QStringLiteral("Photo file missing: ") + *outgoing.photoFile);
        reply = network->post(request, form);
        // The reply now owns the form and, through it, the open file, so deleting the reply frees
        // all three.
        form->setParent(reply);
    } else if (outgoing.method == "GET") {
        reply = network->get(request);
    } else {
        reply = network->post(request, outgoing.body);
    }
    // Whichever way the coroutine ends from here, the reply is released. deleteLater() leaves the
    // deletion to the event loop, since the coroutine may be resumed from within one of the
    // reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> held(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    const CappedReplyEnd end
        = co_await waitForCappedReply(reply, kExchangeLimit, CorvessenApi::kReplyLimit);
    if (end == CappedReplyEnd::timedOut)
        co_return failure(UploadOutcome::retry,
                          QStringLiteral("The platform did not answer within 30 seconds."));
    // The message names the size in words, so a change to kReplyLimit needs this text changed too.
    if (end == CappedReplyEnd::tooLarge)
        co_return failure(UploadOutcome::retry,
                          QStringLiteral("The platform's reply was larger than 32 MiB."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt also reports HTTP error statuses as errors, with codes above 200: a 404 is
    // ContentNotFoundError, 203. Those are real answers and go on to be classified. Codes below
    // 200 are connection and proxy failures, which are retried even if a status had arrived, for
    // instance when the body broke off.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200))
        co_return failure(UploadOutcome::retry, reply->errorString());
    ApiResult result;
    result.statusCode = status.toInt();
    result.outcome = classifyResponse(outgoing.group, *result.statusCode);
    result.body = reply->readAll();
    // Latin-1 maps each byte to one character, here and back again in sync(), so the tag can
    // return to the platform unchanged.
    if (reply->hasRawHeader("ETag"))
        result.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    co_return result;
}

// Steps 1 and 2 of every authorised call: no token, no request.
QCoro::Task<ApiResult> authorised(std::shared_ptr<QNetworkAccessManager> network,
                                  HandsetIdentity identity, Outgoing outgoing)
{
    // The token is asked for on each call, so a call made after an enrolment can use the new one.
    const std::optional<QString> token = co_await identity.token();
    if (!token)
        co_return failure(UploadOutcome::reEnrol, kNotEnrolled);
    outgoing.headers.append({"Authorization", "Handset " + token->toUtf8()});
    co_return co_await exchange(std::move(network), std::move(outgoing));
}

QCoro::Task<ApiResult> enrolment(std::shared_ptr<QNetworkAccessManager> network,
                                 HandsetIdentity identity, Outgoing outgoing)
{
    ApiResult result = co_await exchange(std::move(network), std::move(outgoing));
    // An enrolment that was not accepted leaves the stored token as it was.
    if (result.outcome != UploadOutcome::accepted)
        co_return result;
    // A body that yields no JSON object is treated as an empty one, so its token is undefined:
    // nothing is stored and the accepted result is still returned.
    const QJsonValue token = result.json().value_or(QJsonObject()).value(QStringLiteral("token"));
    if (token.isString()) {
        // Awaited before the result is returned, so a caller that sees the enrolment accepted can
        // go straight on to an authorised call.
        co_await identity.storeToken(token.toString());
    } else if (!token.isUndefined() && !token.isNull()) {
        throw HandsetFormatException("The enrolment reply's token is not text.");
    }
    co_return result;
}

// "2024-05-01T03:04:05.000Z".
QString utcText(const QDateTime &time)
{
    // The time is converted before it is formatted: 05:04:05 at two hours ahead of UTC is written
    // as 03:04:05.000Z.
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + u'Z';
}

} // namespace

// The origin is expected without a trailing slash. The base needs its own: resolved() replaces
// whatever follows the last slash, so without it "v1" would be lost, and a relative path that
// began with a slash would drop "/api/v1/" altogether. m_base reads platformOrigin before m_origin
// takes it by move, so the members must be declared in that order. The network manager goes
// through deleteLater() once the last call holding it has ended.
CorvessenApi::CorvessenApi(HandsetIdentity identity, QString platformOrigin, QString appVersion)
    : m_identity(identity)
    , m_base(QUrl(platformOrigin + QStringLiteral("/api/v1/")))
    , m_origin(std::move(platformOrigin))
    , m_appVersion(std::move(appVersion))
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
{
    // A redirect comes back as an answer with its 3xx status and is classified like the others, so
    // the token header is not repeated to the address it names.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<ApiResult> CorvessenApi::enrol(QString csrfToken, QString handsetId,
                                           QString sessionId) const
{
    const QUrl origin(m_origin);
    const QUrl url = m_base.resolved(QUrl(QStringLiteral("handsets/enrol/")));
    Outgoing outgoing = jsonPost(url, ApiEndpointGroup::device,
                                 {{QStringLiteral("handset_id"), handsetId},
                                  {QStringLiteral("platform"), QStringLiteral("macos")},
                                  {QStringLiteral("app_version"), m_appVersion},
                                  {QStringLiteral("shared_handset"), false}});
    // Enrolment runs without a device token, so the web session's cookies identify the user
    // instead. The CSRF token goes out twice, as cookie and as header. The list is extended
    // because jsonPost() has already put the content type in it.
    outgoing.headers += {
        {"Cookie", "sessionid=" + sessionId.toUtf8() + "; csrftoken=" + csrfToken.toUtf8()},
        {"X-CSRFToken", csrfToken.toUtf8()},
        {"Referer",
         origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded()},
    };
    return enrolment(m_network, m_identity, std::move(outgoing));
}

QCoro::Task<ApiResult> CorvessenApi::eligibility(qint64 assetId) const
{
    const QUrl url
        = m_base.resolved(QUrl(QStringLiteral("prestart/assets/%1/eligibility/").arg(assetId)));
    return authorised(m_network, m_identity,
                      makeOutgoing("GET", url, ApiEndpointGroup::eligibility));
}

QCoro::Task<ApiResult> CorvessenApi::eligibilityBySerial(QString serial) const
{
    // These would name another path once resolved, not a serial.
    if (serial.isEmpty() || serial == u"." || serial == u"..")
        return answered(failure(UploadOutcome::assetNotAvailable,
                                QStringLiteral("No asset has the serial \"%1\".").arg(serial)));
    // One path component, whatever the serial holds.
    const QByteArray component = QUrl::toPercentEncoding(serial);
    // The component is already encoded, and fromEncoded() keeps it that way: the serial "A/7"
    // travels as "A%2F7" and does not split the path.
    const QUrl url
        = m_base.resolved(QUrl::fromEncoded("prestart/serials/" + component + "/eligibility/"));
    return authorised(m_network, m_identity,
                      makeOutgoing("GET", url, ApiEndpointGroup::eligibility));
}

QCoro::Task<ApiResult> CorvessenApi::history(qint64 assetId) const
{
    // Asks for at most five entries; the answer's status is classified by the same group as the
    // eligibility calls.
    const QUrl url = m_base.resolved(
        QUrl(QStringLiteral("prestart/history/?asset_id=%1&limit=5").arg(assetId)));
    return authorised(m_network, m_identity,
                      makeOutgoing("GET", url, ApiEndpointGroup::eligibility));
}

QCoro::Task<ApiResult> CorvessenApi::sync(std::optional<QString> etag, int pendingUploadCount) const
{
    const QUrl url = m_base.resolved(
        QUrl(QStringLiteral("prestart/sync/?pending_upload_count=%1").arg(pendingUploadCount)));
    Outgoing outgoing = makeOutgoing("GET", url, ApiEndpointGroup::device);
    // Without a tag the header is left out entirely, which makes the request unconditional.
    if (etag)
        outgoing.headers.append({"If-None-Match", etag->toLatin1()});
    return authorised(m_network, m_identity, std::move(outgoing));
}

QCoro::Task<ApiResult> CorvessenApi::submit(QByteArray payloadJson) const
{
    const QUrl url = m_base.resolved(QUrl(QStringLiteral("prestart/submissions/")));
    return authorised(m_network, m_identity,
                      jsonPost(url, ApiEndpointGroup::upload, std::move(payloadJson)));
}

QCoro::Task<ApiResult> CorvessenApi::uploadPhoto(qint64 answerId, QString clientUuid,
                                                 QString photoFile, QString photoUuid) const
{
    // A photo that has gone cannot be sent, enrolled or not.
    if (!QFileInfo(photoFile).isFile())
        return answered(
            failure(UploadOutcome::deadLetter, QStringLiteral("Photo file missing: ") + photoFile));
    // The uuid is encoded as a path component, so a slash or question mark in it cannot change
    // which address is called.
    const QUrl url = m_base.resolved(QUrl::fromEncoded(
        "prestart/submissions/" + QUrl::toPercentEncoding(clientUuid) + "/photos/"));
    // No content type is set here, because Qt writes the multipart type with its boundary when it
    // posts the form.
    Outgoing outgoing = makeOutgoing("POST", url, ApiEndpointGroup::upload);
    outgoing.photoFile = photoFile;
    outgoing.formFields
        = {{"photo_uuid", photoUuid.toUtf8()}, {"answer_id", QByteArray::number(answerId)}};
    return authorised(m_network, m_identity, std::move(outgoing));
}

QCoro::Task<ApiResult> CorvessenApi::signOut(QString clientUuid, QDateTime signedOutAt) const
{
    const QUrl url = m_base.resolved(QUrl::fromEncoded(
        "prestart/submissions/" + QUrl::toPercentEncoding(clientUuid) + "/signout/"));
    return authorised(m_network, m_identity,
                      jsonPost(url, ApiEndpointGroup::upload,
                               {{QStringLiteral("signed_out_at"), utcText(signedOutAt)}}));
}

QCoro::Task<ApiResult> CorvessenApi::reportPinFailures(int count) const
{
    const QUrl url = m_base.resolved(QUrl(QStringLiteral("handsets/pin-failures/")));
    // The count is sent as given, zero included; no tally is kept here between calls.
    return authorised(
        m_network, m_identity,
        jsonPost(url, ApiEndpointGroup::device, {{QStringLiteral("failures"), count}}));
}
