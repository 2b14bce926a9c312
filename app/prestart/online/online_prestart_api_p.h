/*
 * Holds what the calls of the online pre-start client share. A call fills an Outgoing, which
 * urlFor() and the header coroutines turn into a URL and headers; exchange() performs the transfer
 * and reports it as a Received, and request() covers the way from an Outgoing to a JSON object,
 * which parsed() or stateOf() makes into a record. The Core they pass around carries the origin,
 * the credentials and the replies in flight.
 */
#pragma once

// The request frame the online pre-start client's calls share: what every
// call carries, how it is sent within its limits and how its failures read.

#include "app/prestart/online/online_prestart_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

struct OnlinePrestartApi::Core
{
    QUrl origin;
    QByteArray originHeader;
    HandsetIdentity handset {nullptr};
    SessionReader webSession;
    OnlinePrestartTimeouts timeouts;
    // deleteLater() leaves the deletion to the event loop, so the last Core may go while a slot of
    // the manager or of one of its replies is still running.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> network {
        nullptr, [](QNetworkAccessManager *n) { n->deleteLater(); }};
    bool closed = false;
    // A QPointer turns null when its reply is deleted elsewhere, so each entry must be tested
    // before use.
    QList<QPointer<QNetworkReply>> inFlight;
};

namespace online_prestart_api {

using Headers = QList<QPair<QByteArray, QByteArray>>;
using Core = OnlinePrestartApi::Core;

inline const QString kClosed = QStringLiteral("Pre-start API is closed.");
inline const QString kTooLarge
    = QStringLiteral("The platform sent a larger reply than this app accepts (20 MiB).");

[[noreturn]] void fail(const QString &message);
void checkAsset(qint64 id);
void checkIdentity(const QJsonObject &identity, bool secrets);
bool userMode(const QJsonObject &identity);
QString operatorId(const QJsonObject &identity);
std::optional<QUrlQuery> operatorQuery(const QJsonObject &identity);
QString segment(const QString &text);

// The coroutines take the Core by value: the copy lives in the coroutine frame and keeps the Core
// alive across each suspension, even when the OnlinePrestartApi has gone.
QCoro::Task<Headers> authenticating(std::shared_ptr<Core> core);
QCoro::Task<Headers> webSessionHeaders(std::shared_ptr<Core> core);
QCoro::Task<Headers> personHeaders(std::shared_ptr<Core> core, QJsonObject identity);
QCoro::Task<Headers> assetHistoryHeaders(std::shared_ptr<Core> core, QJsonObject identity);

struct Outgoing
{
    QByteArray method = "GET";
    // Encoded, below the API root (or absolute when `absolute`).
    QString path;
    bool absolute = false;
    // The JSON text sent, as it is.
    std::optional<QByteArray> body;
    Headers extra;
    bool mutation = false;
    std::optional<QUrlQuery> query;
    QByteArray accept = "application/json";
};

struct Received
{
    // Set with `tooLarge` too: whoever reads only `lost` still fails.
    bool lost = false;
    bool tooLarge = false;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

QNetworkRequest networkRequest(const QUrl &url, const Headers &headers);
Headers merged(Headers headers, const Headers &more);
QCoro::Task<Received> exchange(std::shared_ptr<Core> core, QUrl url, Headers headers,
                               QByteArray method, std::optional<QByteArray> body);
QUrl urlFor(const Core &core, const Outgoing &outgoing);
std::optional<QJsonObject> objectOf(const QByteArray &body);
QCoro::Task<QJsonObject> request(std::shared_ptr<Core> core, Outgoing outgoing);

// Turns a format error into the client's one exception type, without status or code. `mutation` is
// passed on because an unreadable reply to a changing request does not mean that nothing changed.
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

OnlinePrestartState stateOf(const QJsonObject &reply, bool mutation);

} // namespace online_prestart_api
