/*
 * Reads completed pre-start history as JSON pages, single entries or image bytes. The public
 * methods are plain functions that build a path and query, then hand them to a coroutine in the
 * unnamed namespaces and return its task. An asset's history is asked for with an identity, which
 * selects the asset headers; without one the web session's headers are used. JSON goes through
 * historyCall and images through mediaOf, which checks the reply itself. Asset ids and image paths
 * are checked before a request goes out.
 */
#include "app/prestart/online/online_prestart_api_p.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace online_prestart_api;

namespace {

// Converts to UTC first, so the text ends in "Z" whatever zone the caller's time has: 10:00 at
// +02:00 becomes 08:00:00.000Z on the same day.
QString utcText(const QDateTime &time)
{
    // "Z", not "+00:00": a "+" in a query reads as a space.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Takes its arguments by value because the callers return before the task ends: the coroutine
// keeps its own share of the core and its own copy of the identity across each co_await.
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

// Works on the raw exchange rather than on request(), since the result is bytes and not a JSON
// object. Every failure seen here becomes an OnlinePrestartException, so a caller gets image bytes
// or an exception.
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
    // The path already starts at /api/v1/, unlike the relative "history/" paths of the JSON calls.
    outgoing.absolute = true;
    if (assetIdentity)
        outgoing.query = operatorQuery(*assetIdentity);
    const Received received
        = co_await exchange(core, urlFor(*core, outgoing), headers, "GET", std::nullopt);
    if (received.tooLarge)
        throw OnlinePrestartException(kTooLarge);
    if (received.lost)
        throw OnlinePrestartException(
            QStringLiteral("Could not load the pre-start image. Check your connection and retry."),
            std::nullopt, std::nullopt, false, true);
    // Drops parameters and case before comparing: "Image/PNG; q=1" becomes "image/png".
    const QByteArray type = received.contentType.split(';').value(0).trimmed().toLower();
    // Only 200 with an image or octet-stream type passes. A JSON body is refused even with status
    // 200, although Accept names JSON, and the exception then carries that 200.
    if (received.status != 200
        || !(type.startsWith("image/") || type == "application/octet-stream"))
        throw OnlinePrestartException(QStringLiteral("Could not load the pre-start image."),
                                      received.status);
    co_return received.body;
}

// match() searches anywhere in the text, so the pattern must bring its own ^ and $ to cover the
// whole path.
void checkMediaPath(const QString &path, const QString &pattern)
{
    const QRegularExpression allowed(pattern);
    if (!allowed.match(path).hasMatch())
        fail(QStringLiteral("Invalid pre-start image."));
}

} // namespace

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
    // The limit is sent on each call, while the dates and cursor appear only when given.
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

// Being a coroutine, it delivers a failed path check through the task, when the caller awaits it,
// and not as a throw from the public method.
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
    // The history id has to pass the same check as the asset id.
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
    // Ids are one to ten digits without a leading zero: history/12/photos/3/ fits,
    // history/012/signature/ does not.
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
    // Outside user mode the operator is named in the query, next to the limit and cursor already
    // there.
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
    // Reads the identity before the next statement moves it away.
    outgoing.query = operatorQuery(identity);
    return checkedAssetHistory(m_core, assetId, historyId, outgoing, std::move(identity));
}

QCoro::Task<QByteArray> OnlinePrestartApi::assetHistoryMedia(qint64 assetId, QString path,
                                                             QJsonObject identity) const
{
    // The asset id is written into the pattern, so a call for asset 7 refuses an image path of
    // asset 8.
    return checkedAssetMedia(
        m_core, assetId, std::move(path),
        QStringLiteral("^/api/v1/prestart/online/assets/%1/history/[1-9][0-9]{0,9}/"
                       "(?:photos/[1-9][0-9]{0,9}|signature)/$")
            .arg(assetId),
        std::move(identity));
}
