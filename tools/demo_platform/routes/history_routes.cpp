// An asset's history and its analysis, the map context, trips reports and
// protected pre-start images.
#include "tools/demo_platform/routes/history_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/history_fixture.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_tools_routes.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <cmath>

namespace {

const QString kTrips = QStringLiteral("/map-view/trips/");
const QString kAnalysis = QStringLiteral("/map-view/native-analysis/");
const QString kContext = QStringLiteral("/map-view/native-context/");
const QString kExport = QStringLiteral("/map-view/trips-export/");
const QString kPrestart = QStringLiteral("/map-view/native-prestart/");
constexpr qint64 kMaxHistoryMs = 92LL * 24 * 3600 * 1000;
constexpr qsizetype kOversizeImage = 21 * 1024 * 1024;

DemoResponse refused(const QString &message, int status)
{
    return DemoResponse::json(QJsonObject {{"error", message}}, status);
}

std::optional<QDateTime> instant(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

struct Window
{
    QDateTime start;
    QDateTime end;
};

std::optional<Window> windowOf(const DemoRequest &request)
{
    const auto start = instant(request.queryValue(QStringLiteral("start_date_time")));
    const auto end = instant(request.queryValue(QStringLiteral("end_date_time")));
    if (!start || !end || *end < *start || start->msecsTo(*end) > kMaxHistoryMs)
        return std::nullopt;
    return Window {*start, *end};
}

// An asset's reports over a time window: the request the history routes
// share, admitted, with a valid window and an asset the caller may see.
struct AssetWindow
{
    QString assetId;
    Window window;
};

std::variant<DemoResponse, AssetWindow> assetWindowOf(DemoState &state, const DemoRequest &request,
                                                      const QString &route)
{
    auto admitted = admitMapEndpoint(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    const std::optional<Window> window = windowOf(request);
    if (!window)
        return refused(QStringLiteral("start_date_time or end_date_time is not valid."), 400);
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This asset is not available."), 403);
    return AssetWindow {assetId, *window};
}

// The home of the asset's demo days, placed so that the history reaches the
// asset's live position at the window's end (or now, when that is later):
// a recent trail ends where the map shows the asset.
demohistory::Place homeOf(DemoState &state, const QString &assetId, const Window &window)
{
    const QJsonObject location
        = state.feature<DemoFleet>().asset(assetId).value("location").toObject();
    const qint64 end
        = std::min(window.end.toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch());
    const demohistory::Place away = demohistory::placeAt({}, end);
    return {location.value("latitude").toDouble() - away.latitude,
            location.value("longitude").toDouble() - away.longitude};
}

DemoResponse trips(DemoState &state, const DemoRequest &request)
{
    const auto reading = assetWindowOf(state, request, kTrips);
    if (auto *refusal = std::get_if<DemoResponse>(&reading))
        return *refusal;
    const auto &[assetId, window] = std::get<AssetWindow>(reading);
    // Far more reports than a screen needs: one a second.
    const int perDay = state.feature<DemoMapEndpoints>().oversize.contains(kTrips)
        ? 86'400
        : state.feature<DemoHistory>().recordsPerDay;
    DemoResponse response = DemoResponse::json(QJsonObject());
    response.body
        = demohistory::tripsReply(homeOf(state, assetId, window), window.start.toMSecsSinceEpoch(),
                                  window.end.toMSecsSinceEpoch(), perDay, assetId);
    return shapedBody(state, kTrips, response);
}

QJsonObject tripsSection(DemoState &state, const QString &assetId, const Window &window)
{
    DemoHistory &history = state.feature<DemoHistory>();
    if (history.tripsRequests++ < history.pendingTrips)
        return {{"state", "pending"}, {"message", "The trip summary is being prepared."}};
    if (history.unsupportedTrips)
        return {{"state", "unsupported"}, {"message", "Trip summaries are not enabled."}};
    const QJsonArray items = demohistory::tripSummaries(homeOf(state, assetId, window),
                                                        window.start.toMSecsSinceEpoch(),
                                                        window.end.toMSecsSinceEpoch());
    if (history.truncatedTrips)
        return {{"state", "ready"},
                {"truncated", true},
                {"total_items", items.size() + 40},
                {"items", QJsonArray(items)}};
    return {
        {"state", "ready"}, {"truncated", false}, {"total_items", items.size()}, {"items", items}};
}

QJsonObject speedingSection(DemoState &state, const QString &assetId, const Window &window,
                            const std::optional<QString> &limitText)
{
    bool whole = false;
    const int limit = limitText ? limitText->toInt(&whole) : 0;
    if (!whole)
        return {{"state", "error"}, {"message", "Choose a speed limit to review speeding."}};
    return {{"state", "ready"},
            {"limit_kmh", limit},
            {"trips",
             demohistory::speedingTrips(homeOf(state, assetId, window),
                                        window.start.toMSecsSinceEpoch(),
                                        window.end.toMSecsSinceEpoch(), limit)}};
}

DemoResponse analysis(DemoState &state, const DemoRequest &request)
{
    if (state.feature<DemoHistory>().analysisMissing)
        return DemoResponse::error(404);
    const auto reading = assetWindowOf(state, request, kAnalysis);
    if (auto *refusal = std::get_if<DemoResponse>(&reading))
        return *refusal;
    const auto &[assetId, window] = std::get<AssetWindow>(reading);
    const auto limit = request.queryValue(QStringLiteral("speed_limit"));
    // An object keyed by section, each with its "state", beside the echo of
    // what was asked.
    QJsonObject sections {
        {"version", 1},
        {"asset_id", assetId},
        {"window",
         QJsonObject {{"start", window.start.toUTC().toString(Qt::ISODateWithMs)},
                      {"end", window.end.toUTC().toString(Qt::ISODateWithMs)}}},
    };
    const QString asked = request.queryValue(QStringLiteral("sections")).value_or(QString());
    for (const QString &name : asked.split(u',', Qt::SkipEmptyParts)) {
        QJsonObject section;
        if (name == u"trips")
            section = tripsSection(state, assetId, window);
        else if (name == u"speeding")
            section = speedingSection(state, assetId, window, limit);
        else if (name == u"driver_behaviour" || name == u"stops" || name == u"refuels")
            section = {{"state", "ready"}, {"truncated", false}, {"items", QJsonArray()}};
        else
            section = {{"state", "unavailable"}, {"message", "This analysis is not available."}};
        sections.insert(name, section);
    }
    return shapedBody(state, kAnalysis, DemoResponse::json(sections));
}

DemoResponse mapContext(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kContext);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // Without an asset, the map tools' context of the caller's scope.
    if (!request.queryValue(QStringLiteral("asset_id")))
        return demoMapToolsContext(state, caller);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This asset is not available."), 403);
    const QJsonObject asset = state.feature<DemoFleet>().asset(assetId);
    const DemoHistory &history = state.feature<DemoHistory>();
    QJsonObject speeding;
    if (history.defaultSpeedLimit)
        speeding.insert(QStringLiteral("default_limit_kmh"), *history.defaultSpeedLimit);
    QJsonObject capabilities;
    for (const char *view : {"speeding", "driver_behaviour"}) {
        const QString name = QString::fromLatin1(view);
        capabilities.insert(name, !history.deniedViews.contains(name));
    }
    return withClientScope(
        shapedBody(state, kContext,
                   DemoResponse::json(QJsonObject {
                       {"asset_id", assetId},
                       {"client_id", asset.value("client_id")},
                       {"name", asset.value("name")},
                       {"address", asset.value("location").toObject().value("address")},
                       {"geofences", QJsonArray()},
                       {"speeding", speeding},
                       {"capabilities", capabilities}})),
        caller);
}

QByteArray reportFile(const QString &format, const QString &assetId)
{
    if (format == u"pdf")
        return QByteArrayLiteral("%PDF-1.4\n% Trips report for asset ") + assetId.toLatin1()
            + QByteArrayLiteral("\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n"
                                "%%EOF\n");
    // The start of a spreadsheet's zip container, and a sheet in plain text.
    return QByteArrayLiteral("PK\x03\x04") + QByteArrayLiteral("Trips report\tasset ")
        + assetId.toLatin1() + '\n';
}

DemoResponse exportReport(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kExport);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const auto json = request.json();
    const QJsonObject body = json && json->isObject() ? json->object() : QJsonObject();
    const QString assetId = body.value("asset_id").toVariant().toString();
    const QString format = body.value("format").toString();
    if (format != u"pdf" && format != u"xlsx")
        return refused(QStringLiteral("format must be pdf or xlsx."), 400);
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This asset is not available."), 403);
    DemoResponse response;
    response.setHeader("Content-Type",
                       format == u"pdf"
                           ? QByteArray("application/pdf")
                           : QByteArray("application/"
                                        "vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    response.setHeader("Content-Disposition",
                       "attachment; filename=\"trips." + format.toLatin1() + '"');
    response.body = reportFile(format, assetId);
    return shapedBody(state, kExport, response);
}

DemoResponse prestartImage(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kPrestart);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // Without an asset, the map tools' context of the caller's scope.
    if (!request.queryValue(QStringLiteral("asset_id")))
        return demoMapToolsContext(state, caller);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This pre-start is not available."), 403);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(request.path.endsWith(u"/signature/") ? Qt::white : Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (state.feature<DemoMapEndpoints>().oversize.contains(kPrestart))
        png.append(QByteArray(kOversizeImage, '\0'));
    return shapedBody(state, kPrestart, DemoResponse::image(png, "image/png", "private, no-store"));
}

} // namespace

void registerHistoryRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kTrips, kTrips, trips);
    addMapEndpoint(router, state, "GET", kAnalysis, kAnalysis, analysis);
    addMapEndpoint(router, state, "GET", kContext, kContext, mapContext);
    addMapEndpoint(router, state, "POST", kExport, kExport, exportReport);
    addMapEndpoint(router, state, "GET", kPrestart + QStringLiteral("<prestart>/photos/<photo>/"),
                   kPrestart, prestartImage);
    addMapEndpoint(router, state, "GET", kPrestart + QStringLiteral("<prestart>/signature/"),
                   kPrestart, prestartImage);
}
