// The native asset-control endpoints over the fixture fleet: the hierarchy
// of clients, customers and sites with its counts, the paged asset list,
// details, the editor and new-asset forms, bulk actions (all or nothing),
// the change log and device log, the statistics pages with their e-mail
// reports, and the change socket that every write pushes to.
#include "tools/demo_platform/routes/asset_control_fixture.h"

#include <QTimer>

using namespace demo_asset_control;

// Connects the asset-control handlers to the router and holds what they share: the reply envelope,
// the asset row and the list of open change sockets. Each HTTP route runs through answerLater(),
// which counts the request, waits out any stall and may answer with an error before it calls the
// handler. Sockets join the list once their session is known, and push() sends a change to those
// still alive. The command-line knobs act through the same state, by setting a stall or a failure
// for a route, or by starting a timer that edits an asset and pushes the change.
QJsonObject demoAssetControlEnvelope(qint64 websiteUserId, QJsonObject body)
{
    body.insert("version", 1);
    body.insert("website_user_id", QString::number(websiteUserId));
    return body;
}

QJsonObject demoAssetControlRow(DemoState &state, const QString &assetId)
{
    const DemoAssetControl &panel = control(state);
    const QJsonObject asset = platformAsset(state, assetId);
    // Edits are kept apart from the platform's record and are laid over it for the reference and
    // the name. "snapshot" carries the record as platformAsset() returned it.
    const QJsonObject edits = panel.edits.value(assetId);
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    const QString serial = asset.value("serial_number").toString();
    QJsonObject row {
        {"id", assetId},
        {"client_id", clientIdOf(state, assetId)},
        {"subscription_status", QJsonObject {{"code", lifecycleOf(state, assetId)}, {"label", ""}}},
        {"snapshot", asset},
        {"reference", fieldText(asset, edits, "reference")},
        {"name", fieldText(asset, edits, "name")},
        {"client_name", asset.value("client_name")},
        {"customer_name", asset.value("customer_name")},
        {"site_name", asset.value("site_name")},
        {"serial_number", serial},
        {"revision", revisionOf(panel, assetId)},
        {"capabilities", capabilitiesOf(state, assetId)},
        {"categories", categoriesOf(asset)},
    };
    // The site and customer ids are present or absent together; a row without them stands directly
    // under its client.
    if (!siteIdOf(state, assetId).isEmpty()) {
        row.insert("site_id", siteIdOf(state, assetId));
        row.insert("customer_id", customerIdOf(state, assetId));
    }
    // Only an asset with a serial number gets an IMEI, a tracker label and readings, and
    // detailOf() copes with their absence. The IMEI comes from the index, so it is the same on
    // each call: index 3 gives 35100000023757.
    if (!serial.isEmpty()) {
        row.insert("imei", QStringLiteral("35%1").arg(100000000000LL + index * 7919LL));
        row.insert("tracker_label",
                   asset.value("model").toString() + QStringLiteral(" · ") + serial);
        const DemoFleetMeters meters = demoFleetMeters(index);
        // A meter that the fleet does not have becomes JSON null and not 0, which would read as a
        // real measurement.
        const auto value
            = [](std::optional<double> meter) { return meter ? QJsonValue(*meter) : QJsonValue(); };
        row.insert("readings",
                   QJsonObject {{"engine_hours", reading(value(meters.engineHours), "h")},
                                {"odometer_km", reading(value(meters.odometerKm), "km")}});
    }
    return row;
}

DemoAssetControl::~DemoAssetControl()
{
    dropSockets();
}

// The list does not own its sockets: a QPointer turns null when its socket is destroyed. Those
// empty entries are cleared here, on the next arrival, so the other methods have to test each
// pointer.
void DemoAssetControl::addSocket(QWebSocket *socket)
{
    m_sockets.removeIf([](const QPointer<QWebSocket> &open) { return !open; });
    m_sockets.append(socket);
}

// The change is turned into text once, and every socket gets the same frame.
void DemoAssetControl::push(const QJsonObject &change)
{
    const QString text = QString::fromUtf8(QJsonDocument(change).toJson(QJsonDocument::Compact));
    for (const QPointer<QWebSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->sendTextMessage(text);
    }
}

// Sends text that does not parse as JSON, so that a client's handling of a bad frame can be tried.
void DemoAssetControl::sendGarbageFrame()
{
    for (const QPointer<QWebSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->sendTextMessage(QStringLiteral("[not an object"));
    }
}

void DemoAssetControl::dropSockets()
{
    // The list is emptied before the first abort, so code that runs because a socket closes can
    // add to or drop from it without disturbing this loop.
    for (const QPointer<QWebSocket> &socket : std::exchange(m_sockets, {})) {
        if (socket)
            socket->abort();
    }
}

// A socket that has closed but is not yet destroyed is still in the list, so its pointer alone is
// not enough and isValid() is asked too.
int DemoAssetControl::openSocketCount() const
{
    return int(
        std::count_if(m_sockets.begin(), m_sockets.end(), [](const QPointer<QWebSocket> &socket) {
            return socket && socket->isValid();
        }));
}

namespace {

using Handler = DemoResponse (*)(DemoState &, const DemoRequest &);

// Every route answers through here, so that tests can hold a reply back.
QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request, QString route,
                                      Handler handler)
{
    // The request is counted before the wait, so one that is being held back already shows in the
    // counts. The number is kept in a local because other requests to the route may raise the
    // counter meanwhile. The request and route are taken by value, since the caller's own may be
    // gone when the coroutine resumes.
    const int count = ++control(*state).requestCounts[route];
    const std::chrono::milliseconds stall = control(*state).stalls.value(route);
    // A false result means the wait did not run its course; the handler is then skipped and the
    // state is not touched again.
    const bool waited = co_await state->delays().wait(stall);
    if (!waited)
        co_return DemoResponse::error(503);
    const std::optional<int> gone = state->feature<DemoAssetControlKnobState>().scopeGone;
    // The count belongs to the route and not to a user or a scope, so the second page of the very
    // first listing is already refused.
    if (route == DemoAssetControl::kAssets && gone && count > 1)
        co_return DemoResponse::error(*gone);
    co_return handler(*state, request);
}

void addRoute(Router &router, DemoState &state, const QByteArray &method, const QString &route,
              Handler handler)
{
    DemoState *platform = &state;
    // The state is captured as a pointer, so it has to outlive the router's use of this route.
    router.addAsync(method, route, [platform, route, handler](DemoRequest request) {
        return answerLater(platform, std::move(request), route, handler);
    });
}

} // namespace

void registerAssetControlRoutes(Router &router, DemoState &state)
{
    addRoute(router, state, "GET", DemoAssetControl::kBootstrap, bootstrap);
    addRoute(router, state, "GET", DemoAssetControl::kSummary, summary);
    addRoute(router, state, "GET", DemoAssetControl::kCategories, categories);
    addRoute(router, state, "GET", DemoAssetControl::kAssets, assets);
    addRoute(router, state, "GET", DemoAssetControl::kAssetDetail, assetDetail);
    // Counts and stalls are kept by route and not by method, so GET and POST share them here, as
    // they do for kCreate.
    addRoute(router, state, "GET", DemoAssetControl::kAssetEditor, editor);
    addRoute(router, state, "POST", DemoAssetControl::kAssetEditor, editor);
    addRoute(router, state, "GET", DemoAssetControl::kCreate, createForm);
    addRoute(router, state, "POST", DemoAssetControl::kCreate, create);
    addRoute(router, state, "POST", DemoAssetControl::kBulkOptions, bulkOptions);
    addRoute(router, state, "POST", DemoAssetControl::kBulk, bulk);
    addRoute(router, state, "GET", DemoAssetControl::kChanges, changes);
    addRoute(router, state, "GET", DemoAssetControl::kDeviceLog, deviceLog);
    addRoute(router, state, "GET", DemoAssetControl::kStats, statsPage);
    addRoute(router, state, "GET", DemoAssetControl::kStatsTile, statsTile);
    // Handler is a plain function pointer, and a lambda converts to one only when it captures
    // nothing. The route is therefore named inside each lambda to tell the shared statsEmail()
    // which report is meant.
    addRoute(router, state, "POST", DemoAssetControl::kDriverEmail,
             [](DemoState &state, const DemoRequest &request) {
                 return statsEmail(state, request, DemoAssetControl::kDriverEmail);
             });
    addRoute(router, state, "POST", DemoAssetControl::kSpeedingEmail,
             [](DemoState &state, const DemoRequest &request) {
                 return statsEmail(state, request, DemoAssetControl::kSpeedingEmail);
             });
    router.addWebSocketRoute(
        DemoAssetControl::kChangeSocket,
        [&state](QWebSocket *socket, const DemoRequest &request) {
            // A socket without a signed-in account is aborted before it reaches the list, so
            // push() never sends to it.
            if (!state.sessionAccount(request)) {
                socket->abort();
                return;
            }
            control(state).addSocket(socket);
        },
        [&state](const DemoRequest &request) { return socketGate(state, request); });
}

void applyDemoAssetControlKnobs(DemoState &state, const DemoAssetControlKnobs &knobs)
{
    DemoAssetControlKnobState &knobState = state.feature<DemoAssetControlKnobState>();
    // These two are copied even when unset, so applying a new set of knobs clears them. The stall
    // and the failure below are only ever added.
    knobState.scopeGone = knobs.scopeGone;
    knobState.extraScopes = knobs.extraScopes;
    if (knobs.bootstrapStall)
        control(state).stalls.insert(DemoAssetControl::kBootstrap, *knobs.bootstrapStall);
    if (knobs.deviceLogForbidden)
        control(state).failures.insert(DemoAssetControl::kDeviceLog, 403);
    // All that follows belongs to the repeated rename, so a new knob has to be handled above this
    // return.
    if (!knobs.changeEvery)
        return;
    // The timer's parent is the context object of the delays, which deletes it when it goes, and
    // that also ends the callbacks that use the state.
    auto *timer = new QTimer(state.delays().context());
    QObject::connect(timer, &QTimer::timeout, timer, [&state] {
        const QString id = QString::number(DemoFleet::kFirstAssetId);
        // The edit is stored before the push, so a client that reads the asset again on hearing of
        // the change finds the new name. The time in the name makes each rename differ from the
        // last.
        control(state).edits[id].insert(
            "name",
            QStringLiteral("Renamed elsewhere ")
                + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        control(state).push(structureChange(state, id, "update"));
    });
    timer->start(*knobs.changeEvery);
}
