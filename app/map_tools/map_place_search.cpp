/*
 * Looks up one place query at a time, as a coroutine over Qt's network classes. search() cancels
 * the earlier transfer, answers typed coordinates without the network, and sends a request only
 * for an address that passes its checks. Timeout, size cap, cancel() and dispose() all work by
 * aborting the reply, so the single path after the wait turns them into kLoadFailed. The object
 * may be destroyed during that wait, so the code after it relies on locals and reaches members
 * only behind a QPointer.
 */
#include "app/map_tools/map_place_search.h"

#include "app/map_tools/map_place_search_exception.h"
#include "app/platform_request/platform_reply_cap.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

QNetworkRequest geocodingRequest(const QUrl &endpoint, const QString &query, const QString &token)
{
    QUrl url = endpoint;
    url.setPath(QStringLiteral("/search/geocode/v6/forward"));
    // Every value fully encoded: a "+" or "&" in an address stays text.
    const auto encoded
        = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // The values are already encoded, as StrictMode expects: "1 A&B St" is sent as
    // q=1%20A%26B%20St.
    url.setQuery(QStringLiteral("q=") + encoded(query) + QStringLiteral("&access_token=")
                     + encoded(token) + QStringLiteral("&autocomplete=false&limit=5"),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    // A redirect is not followed, so a 3xx reply ends in the status check of search() and the
    // token is not sent on to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Nothing of the platform's session goes to the map provider.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "application/json");
    return request;
}

} // namespace

const QString MapPlaceSearch::kLoadFailed
    = QStringLiteral("Address search could not load. Try again.");
const QString MapPlaceSearch::kUnavailable
    = QStringLiteral("Address search is unavailable. You can still enter coordinates.");

// The manager has no parent and is shared with running searches. Its last owner may let go while a
// reply's signal is still being delivered, hence deleteLater() instead of a plain delete.
MapPlaceSearch::MapPlaceSearch(QUrl endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

MapPlaceSearch::~MapPlaceSearch()
{
    dispose();
}

void MapPlaceSearch::cancel()
{
    // Through the event loop, so that the search never resumes inside here.
    if (QNetworkReply *reply = m_inFlight.data())
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    m_inFlight.clear();
}

// Closing is final for addresses, but coordinates still resolve, since search() answers them
// before it reads m_closed.
void MapPlaceSearch::dispose()
{
    cancel();
    m_closed = true;
}

QCoro::Task<QList<MapPlace>> MapPlaceSearch::search(QString query, QString token)
{
    cancel();
    if (const std::optional<LatLng> point = parseMapCoordinates(query))
        co_return QList<MapPlace> {MapPlace {query.trimmed(), *point}};
    const QString address = query.trimmed();
    if (const std::optional<QString> error = mapAddressQueryError(address))
        throw MapPlaceSearchException(*error);
    if (!mapPublicTokenUsable(token))
        throw MapPlaceSearchException(kUnavailable);
    if (m_closed || m_endpoint.scheme() != u"https" || m_endpoint.host().isEmpty())
        throw MapPlaceSearchException(kLoadFailed);

    // Held here: the transfer may outlive this object.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    QNetworkReply *reply = network->get(geocodingRequest(m_endpoint, address, token));
    m_inFlight = reply;
    QPointer<MapPlaceSearch> self(this);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Started once, the timer bounds the whole transfer, not the gaps between its parts; abort()
    // emits finished, which resumes the wait below.
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(kTimeout);
    // Cut as the reply passes its cap, from the event loop: never inside
    // the reply's own signal.
    bool tooLarge = false;
    const PlatformReplyCap cap(
        reply, kMaxReplyBytes, [reply] { return reply->bytesAvailable(); },
        [reply, &tooLarge] {
            tooLarge = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();
    reply->deleteLater();
    // A newer search may have stored its own reply meanwhile; clearing that one would leave it
    // beyond the reach of cancel().
    if (self && m_inFlight == reply)
        m_inFlight.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The size is measured again for bytes that came with the end of the transfer; exactly
    // kMaxReplyBytes still passes. A reply without an HTTP status reads as 0 and fails here.
    if (tooLarge || reply->bytesAvailable() > kMaxReplyBytes
        || reply->error() != QNetworkReply::NoError || status != 200)
        throw MapPlaceSearchException(kLoadFailed);
    QList<MapPlace> places = mapGeocodingPlaces(reply->readAll());
    co_return places;
}
