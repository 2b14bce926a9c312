/*
 * Turns arguments into requests through a LiveMapApi, and the replies into histories, JSON or
 * bytes. The coroutines take their arguments by value so that these outlive a suspension, while
 * the api is held by reference. Checks on asset ids, speed limits, tokens and media addresses come
 * before the request they protect. History replies are parsed on a worker, and the report export
 * first awaits a bootstrap for the token that its POST carries.
 */
#include "app/platform_data/live_map_history_endpoints.h"

#include "app/platform_data/live_map_endpoints_p.h"

#include "app/platform_data/live_map_immobilisation.h"
#include "toolkit/foundation/background_task.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>

#include <cmath>

namespace {

const QString kTrips = QStringLiteral("/map-view/trips/");
const QString kAnalysis = QStringLiteral("/map-view/native-analysis/");
const QString kContext = QStringLiteral("/map-view/native-context/");
const QString kExport = QStringLiteral("/map-view/trips-export/");
const QString kDashcamRequest = QStringLiteral("/map-view/native-dashcam/request/");
const QString kStatusKey = QStringLiteral("_status_code");
const QString kInvalidPrestartImage = QStringLiteral("Invalid protected pre-start image.");
const QString kUnreadablePrestartImage = QStringLiteral("The pre-start image could not be read.");
constexpr qsizetype kMaxPrestartImage = 20 * 1024 * 1024;
// A long window of a chatty tracker: millions of readings.
constexpr qint64 kMaxHistoryBytes = 512 * 1024 * 1024;
// A spreadsheet or PDF of such a window.
constexpr qint64 kMaxExportBytes = 128 * 1024 * 1024;

// The asset id comes first, followed by whatever parameters the window supplies; history and
// analysis requests share this form.
LiveMapQuery windowQuery(const QString &assetId, const AssetHistoryWindow &window)
{
    LiveMapQuery query {{QStringLiteral("asset_id"), assetId}};
    query.append(window.queryParameters());
    return query;
}

// No limit at all passes. 80 passes too, while 80.5 differs from its floor and throws, as do NaN
// and infinity. The range and the whole number make the later cast to int exact.
void validateSpeedLimit(const std::optional<double> &limit)
{
    if (limit && std::isfinite(*limit) && *limit >= 1 && *limit <= 300
        && std::floor(*limit) == *limit)
        return;
    if (limit)
        throw LiveMapArgumentException(QStringLiteral("speedLimit"),
                                       QStringLiteral("Choose a whole number from 1 to 300 km/h"));
}

// Keeps the first of each repeated name and the order given: trips, speeding, trips becomes
// "trips,speeding". An empty list gives an empty text.
QString sectionsText(const QStringList &sections)
{
    QStringList unique;
    for (const QString &section : sections) {
        if (!unique.contains(section))
            unique.append(section);
    }
    return unique.join(u',');
}

void validateCsrf(const QString &token)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9]{32}|[A-Za-z0-9]{64})$"));
    if (!pattern.match(token).hasMatch())
        throw LiveMapArgumentException(QStringLiteral("Invalid native CSRF token."));
}

struct PrestartTarget
{
    QString path;
    QString assetId;
};

// The path and asset of a pre-start media address, which must be written
// exactly as the platform writes it.
PrestartTarget prestartTarget(const QString &text)
{
    static const QRegularExpression path(QStringLiteral(
        "^/map-view/native-prestart/[1-9][0-9]*/(?:photos/[1-9][0-9]*|signature)/$"));
    static const QRegularExpression assetId(QStringLiteral("^[1-9][0-9]{0,9}$"));
    const QUrl url(text, QUrl::StrictMode);
    // Scheme and authority must both be absent, so the address can only be a path on the platform
    // itself and cannot name another host.
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty()
        || text.startsWith(u"//") || url.hasFragment()
        || !path.match(url.path(QUrl::FullyEncoded)).hasMatch())
        throw LiveMapException(kInvalidPrestartImage);
    // One parameter is allowed, so a repeated asset_id or an extra name is refused. Writing the
    // URL out again and comparing it with the text also refuses spellings that QUrl would
    // normalise.
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != u"asset_id"
        || !assetId.match(items.first().second).hasMatch()
        || url.toString(QUrl::FullyEncoded) != text)
        throw LiveMapException(kInvalidPrestartImage);
    return {url.path(QUrl::FullyEncoded), items.first().second};
}

// Drops parameters and case: "Image/PNG; q=1" becomes "image/png". A reply without the header
// gives an empty type, which nativePrestartMedia() refuses.
QString mediaType(const LiveMapResponse &response)
{
    const QByteArray value = response.header("content-type").value_or(QByteArray());
    const qsizetype end = value.indexOf(';');
    return QString::fromLatin1(end < 0 ? value : value.left(end)).trimmed().toLower();
}

} // namespace

// A bad id throws inside the coroutine, so it reaches the caller when the task is awaited. The api
// is not touched after the reply arrives, so it needs no guard here.
QCoro::Task<AssetHistory> fetchHistoryRange(LiveMapApi &api, QString assetId,
                                            AssetHistoryWindow window, LiveMapContext context)
{
    detail::validateImmobilisationAssetId(assetId);
    LiveMapRequestOptions options;
    options.query = windowQuery(assetId, window);
    options.context = std::move(context);
    options.maxBytes = kMaxHistoryBytes;
    const LiveMapResponse reply = co_await api.request("GET", kTrips, std::move(options));
    AssetHistory history = co_await readHistoryReply(reply.body);
    co_return history;
}

QCoro::Task<AssetHistory> readHistoryReply(QByteArray body)
{
    // The lambda takes over the bytes, so the worker does not depend on this coroutine's copy.
    QCoro::Task<AssetHistory> reading = runInBackground(
        backgroundWorkers(), [body = std::move(body)] { return AssetHistory::fromJson(body); });
    // Parse failures surface at the co_await, which is why that, and not the start of the work,
    // stands inside the try. Other exceptions pass through unchanged.
    try {
        AssetHistory history = co_await std::move(reading);
        co_return history;
    } catch (const AssetHistoryJsonException &) {
        throw LiveMapException(QStringLiteral("The platform returned unexpected map data."));
    } catch (const AssetHistoryFormatException &) {
        throw LiveMapException(
            QStringLiteral("The platform returned unexpected asset history data."));
    }
}

// Not a coroutine itself: the window is worked out during the call, and the task returned is the
// one of fetchHistoryRange().
QCoro::Task<AssetHistory> fetchHistory(LiveMapApi &api, QString assetId, QDate day,
                                       LiveMapContext context)
{
    return fetchHistoryRange(api, std::move(assetId), AssetHistoryWindow::forDay(day),
                             std::move(context));
}

QCoro::Task<QJsonObject> fetchMapAnalysis(LiveMapApi &api, QString assetId,
                                          AssetHistoryWindow window, QStringList sections,
                                          std::optional<double> speedLimit, LiveMapContext context)
{
    detail::validateImmobilisationAssetId(assetId);
    validateSpeedLimit(speedLimit);
    LiveMapQuery query = windowQuery(assetId, window);
    // Left out when no limit is given, whereas "sections" is sent even when it is empty. A limit
    // of 80.0 is written as "80".
    if (speedLimit)
        query.emplace_back(QStringLiteral("speed_limit"),
                           QString::number(static_cast<int>(*speedLimit)));
    query.emplace_back(QStringLiteral("sections"), sectionsText(sections));
    co_return co_await api.getJson(kAnalysis, std::move(query), std::move(context));
}

QCoro::Task<QJsonObject> fetchMapContext(LiveMapApi &api, QString assetId, LiveMapContext context)
{
    detail::validateImmobilisationAssetId(assetId);
    co_return co_await api.getJson(kContext, assetQuery(assetId), std::move(context));
}

QCoro::Task<QByteArray> exportHistoryReport(LiveMapApi &api, QJsonObject report,
                                            LiveMapContext context)
{
    // The api may be destroyed while the bootstrap is awaited, so it is checked through this
    // pointer before the second request uses it.
    QPointer<LiveMapApi> guard(&api);
    // Passes the context without moving it, because the POST below needs it again.
    const LiveMapBootstrap bootstrap = co_await api.bootstrap(false, context);
    requireApi(guard);
    LiveMapRequestOptions options;
    options.body = std::move(report);
    options.csrf = bootstrap.csrfToken;
    options.context = std::move(context);
    options.maxBytes = kMaxExportBytes;
    const LiveMapResponse response = co_await api.request("POST", kExport, std::move(options));
    co_return response.body;
}

void saveHistoryExport(const QByteArray &file, const QString &path)
{
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed open
    // or a short write stops the chain before that, so the earlier file is not touched.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        throw LiveMapException(QStringLiteral("Could not save the report."));
}

QCoro::Task<QJsonObject> postDashcamRequest(LiveMapApi &api, QJsonObject request, QString csrfToken,
                                            QString session, LiveMapContext context)
{
    static const QRegularExpression clientPattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    const QJsonValue clientId = request.value(QLatin1String("client_id"));
    // Asks which client this path and context are scoped to, before the context is moved into the
    // options. The body must name the same client as a JSON string; the number 12 is refused where
    // "12" could match.
    const std::optional<QString> scoped = api.requestMapClient(kDashcamRequest, context);
    if (!clientId.isString() || !scoped || clientId.toString() != *scoped
        || !clientPattern.match(*scoped).hasMatch())
        throw LiveMapException(QStringLiteral("The camera request has no verified client."));
    validateCsrf(csrfToken);
    LiveMapRequestOptions options;
    options.allowDashcamRequestConflict = true;
    options.body = request;
    options.csrf = std::move(csrfToken);
    options.session = std::move(session);
    options.context = std::move(context);
    const LiveMapResponse response
        = co_await api.request("POST", kDashcamRequest, std::move(options));
    QJsonObject reply = LiveMapApi::decodeJson(response);
    // The status is added under this key below, so a reply that already has it is refused rather
    // than overwritten. The caller can then rely on the value being the HTTP status, which is how
    // it tells a 409 or 429 from a success.
    if (reply.contains(kStatusKey))
        throw LiveMapException(QStringLiteral("The platform returned unexpected camera data."));
    reply.insert(kStatusKey, response.status);
    co_return reply;
}

// The asset id sent is the one taken from the checked address, and the query is rebuilt from it
// rather than copied from the text.
QCoro::Task<QByteArray> nativePrestartMedia(LiveMapApi &api, QString url, QString session,
                                            LiveMapContext context)
{
    const PrestartTarget target = prestartTarget(url);
    LiveMapRequestOptions options;
    options.accept = QByteArray("image/*, application/octet-stream");
    options.query = assetQuery(target.assetId);
    options.session = std::move(session);
    options.context = std::move(context);
    options.maxBytes = kMaxPrestartImage;
    LiveMapResponse response;
    try {
        response = co_await api.request("GET", target.path, std::move(options));
    } catch (const LiveMapException &error) {
        // Only a reply over the size limit gets the image message; every other failure is rethrown
        // as it was, with its status and type.
        if (!error.tooLarge())
            throw;
        throw LiveMapException(kUnreadablePrestartImage);
    }
    // A generic binary type is accepted beside the image types. An empty body is refused even with
    // a fitting type, so a returned array holds at least one byte.
    const QString type = mediaType(response);
    if ((!type.startsWith(u"image/") && type != u"application/octet-stream")
        || response.body.isEmpty())
        throw LiveMapException(kUnreadablePrestartImage);
    co_return response.body;
}
