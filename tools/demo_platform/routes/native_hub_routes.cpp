// The notifications hub beside its search: about 130 alerts over three
// clients, the summary's notification sources and the clients that have
// alerts.
#include "tools/demo_platform/routes/native_hub_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/native_hub_statistics_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

constexpr int kAlertCount = 130;
constexpr int kFirstAlertId = 5000;
const QString kPrefix = QStringLiteral("/native-hub/");

const QDateTime &referenceTime()
{
    static const QDateTime now = QDateTime::currentDateTimeUtc();
    return now;
}

QString isoTime(int minutesAgo)
{
    return referenceTime().addSecs(-60LL * minutesAgo).toString(Qt::ISODate);
}

void ensureAlerts(DemoNativeHub &hub, const DemoFleet &fleet)
{
    if (!hub.alerts.isEmpty())
        return;
    static const char *kinds[] {"Overspeed", "Geofence exit", "Harsh braking", "Low battery",
                                "Idle too long"};
    const QList<DemoFleetClient> &clients = fleet.clients();
    for (int index = 0; index < kAlertCount; ++index) {
        const DemoFleetClient &client = clients.at(index % std::min<int>(3, clients.size()));
        const QStringList assets = fleet.assetsOf({client.id});
        const QString assetId = assets.at((index / 3) % assets.size());
        DemoHubAlert alert;
        alert.id = kFirstAlertId + kAlertCount - index;
        alert.assetId = assetId;
        alert.assetName = fleet.asset(assetId).value("name").toString();
        alert.clientId = client.id;
        alert.title
            = QStringLiteral("%1: %2").arg(QLatin1StringView(kinds[index % 5]), alert.assetName);
        alert.body = QStringLiteral("%1 reported by %2.\nOpen the map to see where.")
                         .arg(QLatin1StringView(kinds[index % 5]), alert.assetName);
        alert.minutesAgo = index * 37;
        alert.read = index % 4 == 3;
        alert.acknowledged = index % 7 == 6;
        hub.alerts.append(alert);
    }
}

QJsonObject alertJson(const DemoHubAlert &alert)
{
    const QString id = QString::number(alert.id);
    QJsonArray actions {
        QJsonObject {{"kind", "map"}, {"asset_id", alert.assetId}, {"client_id", alert.clientId}},
        QJsonObject {
            {"kind", "history"}, {"asset_id", alert.assetId}, {"client_id", alert.clientId}},
    };
    if (alert.id % 3 == 0)
        actions.append(QJsonObject {
            {"kind", "prestart"}, {"asset_id", alert.assetId}, {"client_id", alert.clientId}});
    else
        actions.append(QJsonObject {{"kind", "web"},
                                    {"asset_id", alert.assetId},
                                    {"client_id", alert.clientId},
                                    {"path", "/asset-details/?asset_id=" + alert.assetId}});
    const int notificationId = demoAlertNotification(alert);
    return QJsonObject {
        {"id", id},
        {"asset_id", alert.assetId},
        {"client_id", alert.clientId},
        {"stats_action",
         QJsonObject {{"kind", "statistics"},
                      {"event_id", id},
                      {"notification_id", QString::number(notificationId)},
                      {"asset_id", alert.assetId},
                      {"client_id", alert.clientId}}},
        {"title", alert.title},
        {"body", alert.body},
        {"occurred_at", isoTime(alert.minutesAgo)},
        {"asset_name", alert.assetName},
        {"read", alert.read},
        {"acknowledged", alert.acknowledged},
        {"snoozed_until", alert.snoozedUntil ? QJsonValue(*alert.snoozedUntil) : QJsonValue()},
        {"actions", actions},
        {"edit_action",
         QJsonObject {{"kind", "web"},
                      {"asset_id", alert.assetId},
                      {"client_id", alert.clientId},
                      {"path", QStringLiteral("/notifications/?edit=%1").arg(notificationId)}}},
    };
}

DemoResponse failure(int status, const QString &message)
{
    return DemoResponse::json(QJsonObject {{"error", message}}, status);
}

QString userOf(const DemoNativeHub &hub, const DemoAccount &account)
{
    return QString::number(hub.replyUserId.value_or(account.websiteUserId));
}

QJsonValue echo(const DemoNativeHub &hub, const std::optional<QString> &clientId)
{
    if (hub.wrongScopeEcho)
        return QStringLiteral("999");
    if (!clientId || *clientId == QStringLiteral("all"))
        return QJsonValue::Null;
    return *clientId;
}

// The scope refusals every scoped endpoint shares; none when it may answer.
std::optional<DemoResponse> scopeRefusal(const DemoNativeHub &hub, const DemoFleet &fleet,
                                         const DemoAccount &account,
                                         const std::optional<QString> &clientId)
{
    if (!clientId)
        return std::nullopt;
    if (hub.refuseClientIds)
        return failure(400, QStringLiteral("Unknown parameter: client_id."));
    if (*clientId == QStringLiteral("all"))
        return std::nullopt;
    if (clientId == hub.forbiddenClient || !fleet.mayView(account, *clientId))
        return failure(403, QStringLiteral("You cannot see this client."));
    return std::nullopt;
}

QStringList scopeClients(const DemoFleet &fleet, const DemoAccount &account,
                         const std::optional<QString> &clientId)
{
    if (clientId && *clientId != QStringLiteral("all"))
        return {*clientId};
    return fleet.visibleClients(account);
}

QJsonObject inboxPage(DemoNativeHub &hub, const DemoFleet &fleet, const DemoAccount &account,
                      const QUrlQuery &query, const std::optional<QString> &clientId)
{
    const QStringList clients = scopeClients(fleet, account, clientId);
    const bool unreadOnly = query.queryItemValue("filter") == QStringLiteral("unread");
    const int limit = std::clamp(query.queryItemValue("limit").toInt(), 1, 100);
    const int before = query.hasQueryItem("before") ? query.queryItemValue("before").toInt() : 0;
    const int only = query.hasQueryItem("id") ? query.queryItemValue("id").toInt() : 0;
    int unread = 0;
    QList<const DemoHubAlert *> matching;
    for (const DemoHubAlert &alert : hub.alerts) {
        if (!clients.contains(alert.clientId))
            continue;
        unread += alert.read ? 0 : 1;
        if ((unreadOnly && alert.read) || (only && alert.id != only))
            continue;
        // Pages overlap by one: the last item of a page opens the next.
        if (!before || alert.id <= before)
            matching.append(&alert);
    }
    QJsonArray items;
    for (qsizetype index = 0; index < matching.size() && index < limit; ++index)
        items.append(alertJson(*matching.at(index)));
    QJsonValue next;
    if (matching.size() > limit)
        next = QString::number(hub.repeatCursor && before ? before : matching.at(limit - 1)->id);
    QJsonObject page {{"version", 1},
                      {"website_user_id", userOf(hub, account)},
                      {"unread_count", unread},
                      {"next_before", next},
                      {"items", items},
                      {"supported_actions",
                       QJsonArray {"read", "unread", "acknowledge", "unacknowledge", "snooze"}}};
    if (clientId)
        page.insert("client_id", echo(hub, clientId));
    return page;
}

DemoResponse updateInbox(DemoNativeHub &hub, const DemoFleet &fleet, const DemoAccount &account,
                         const QJsonObject &body)
{
    const QString action = body.value("action").toString();
    const std::optional<QString> clientId = body.contains("client_id")
        ? std::optional<QString>(body.value("client_id").toString())
        : std::nullopt;
    if (std::optional<DemoResponse> refusal = scopeRefusal(hub, fleet, account, clientId))
        return *refusal;
    if (action == QStringLiteral("unacknowledge") && hub.refuseUnacknowledge)
        return failure(400, QStringLiteral("Unknown action."));
    if (hub.failUpdate && hub.failUpdate == ++hub.updatesSeen)
        return failure(500, QStringLiteral("Update failed."));
    const QStringList clients = scopeClients(fleet, account, clientId);
    const QJsonArray ids = body.value("ids").toArray();
    for (DemoHubAlert &alert : hub.alerts) {
        if (!clients.contains(alert.clientId) || !ids.contains(QString::number(alert.id)))
            continue;
        if (action == QStringLiteral("read") || action == QStringLiteral("acknowledge"))
            alert.read = true;
        if (action == QStringLiteral("unread"))
            alert.read = false;
        if (action == QStringLiteral("acknowledge"))
            alert.acknowledged = !hub.ignoreAcknowledge;
        if (action == QStringLiteral("unacknowledge"))
            alert.acknowledged = false;
        if (action == QStringLiteral("snooze"))
            alert.snoozedUntil = body.value("snoozed_until").toString();
    }
    // The reply lists the affected alerts as they now stand.
    QUrlQuery query;
    query.addQueryItem("limit", "1");
    QJsonObject page = inboxPage(hub, fleet, account, query, clientId);
    QJsonArray items;
    for (const DemoHubAlert &alert : hub.alerts) {
        if (clients.contains(alert.clientId) && ids.contains(QString::number(alert.id))
            && !hub.omitFromUpdates.contains(alert.id))
            items.append(alertJson(alert));
    }
    page.insert("items", items);
    page.insert("next_before", QJsonValue());
    return DemoResponse::json(page);
}

QJsonObject preview(const QString &id, const QString &title, const QString &path)
{
    return QJsonObject {{"id", id},
                        {"title", title},
                        {"subtitle", QStringLiteral("Due this week")},
                        {"occurred_at", isoTime(90)},
                        {"status", QJsonValue()},
                        {"action", QJsonObject {{"kind", "web"}, {"path", path}}}};
}

DemoResponse summary(DemoNativeHub &hub, const DemoFleet &fleet, const DemoAccount &account,
                     const std::optional<QString> &clientId)
{
    if (clientId == QStringLiteral("all") && hub.refuseAllSummary)
        return failure(400, QStringLiteral("Unknown client."));
    const QStringList clients = scopeClients(fleet, account, clientId);
    int unread = 0;
    for (const DemoHubAlert &alert : hub.alerts)
        unread += clients.contains(alert.clientId) && !alert.read ? 1 : 0;
    // Sections count more than they list, as the platform's do.
    const QJsonArray sections {
        QJsonObject {{"kind", "messages"},
                     {"count", 7},
                     {"action", QJsonObject {{"kind", "web"}, {"path", "/messaging/inbox/"}}},
                     {"items",
                      QJsonArray {preview("31", "Depot closed on Friday", "/messaging/inbox/"),
                                  preview("32", "New driver roster", "/messaging/inbox/")}},
                     {"title", "Messages"},
                     {"action_label", "Open messages"}},
        QJsonObject {{"kind", "service"},
                     {"count", 3},
                     {"action", QJsonObject {{"kind", "web"}, {"path", "/service-schedule/"}}},
                     {"items",
                      QJsonArray {preview("41", "Truck 4 service due",
                                          "/service-reminders/?reminder_id=41")}},
                     {"title", "Service reminders"},
                     {"action_label", "Open service schedule"}},
    };
    QJsonObject reply {{"version", 1},
                       {"website_user_id", userOf(hub, account)},
                       {"total_count", unread + 10},
                       {"unread_alert_count", unread},
                       {"sections", sections}};
    if (clientId)
        reply.insert("client_id", echo(hub, clientId));
    return DemoResponse::json(reply);
}

DemoResponse notificationClients(const DemoNativeHub &hub, const DemoFleet &fleet,
                                 const DemoAccount &account, const QUrlQuery &query)
{
    const QString text = query.queryItemValue("q", QUrl::FullyDecoded);
    const int offset = query.queryItemValue("offset").toInt();
    const int limit = std::clamp(query.queryItemValue("limit").toInt(), 1, 50);
    QJsonArray matching;
    for (const QString &id : fleet.visibleClients(account)) {
        const std::optional<DemoFleetClient> client = fleet.client(id);
        if (client && client->name.contains(text, Qt::CaseInsensitive))
            matching.append(QJsonObject {{"id", client->id}, {"name", client->name}});
    }
    QJsonArray page;
    for (int index = offset; index < matching.size() && index < offset + limit; ++index)
        page.append(matching.at(index));
    const bool more = offset + page.size() < matching.size();
    return DemoResponse::json(
        QJsonObject {{"version", 1},
                     {"website_user_id", userOf(hub, account)},
                     {"clients", page},
                     {"next_offset", more ? QJsonValue(offset + int(page.size())) : QJsonValue()}});
}

DemoResponse statistics(const DemoNativeHub &hub, const DemoFleet &fleet,
                        const DemoAccount &account, const QUrlQuery &query,
                        const std::optional<QString> &clientId)
{
    const QStringList clients = scopeClients(fleet, account, clientId);
    DemoStatisticsInput input {.query = query,
                               .websiteUserId = userOf(hub, account),
                               .now = referenceTime(),
                               .occurrence =
                                   [](const DemoHubAlert &alert) {
                                       return referenceTime().addSecs(-60LL * alert.minutesAgo);
                                   },
                               .item = alertJson};
    const QString eventId = query.queryItemValue("event_id");
    for (const DemoHubAlert &alert : hub.alerts) {
        if (!clients.contains(alert.clientId))
            continue;
        input.visible.append(&alert);
        if (QString::number(alert.id) == eventId)
            input.alert = &alert;
    }
    if (!input.alert)
        return failure(404, QStringLiteral("No such alert."));
    return DemoResponse::json(demoAlertStatistics(hub, input));
}

std::optional<QString> clientIdOf(const DemoRequest &request)
{
    return request.queryValue("client_id");
}

DemoResponse answer(DemoState &state, const DemoRequest &request, const QString &endpoint)
{
    DemoNativeHub &hub = state.feature<DemoNativeHub>();
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (const int status = hub.status.value(endpoint))
        return failure(status, QStringLiteral("Demo failure %1").arg(status));
    const DemoFleet &fleet = state.feature<DemoFleet>();
    ensureAlerts(hub, fleet);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (endpoint == QStringLiteral("inbox") && request.method == "POST")
        return updateInbox(hub, fleet, *account, body);
    if (endpoint == QStringLiteral("notification-clients"))
        return notificationClients(hub, fleet, *account, request.query);
    const std::optional<QString> clientId = clientIdOf(request);
    if (endpoint == QStringLiteral("summary") && clientId == QStringLiteral("all")
        && hub.refuseAllSummary)
        return failure(400, QStringLiteral("Unknown client."));
    if (std::optional<DemoResponse> refusal = scopeRefusal(hub, fleet, *account, clientId))
        return *refusal;
    if (endpoint == QStringLiteral("summary"))
        return summary(hub, fleet, *account, clientId);
    if (endpoint == QStringLiteral("alert-statistics"))
        return statistics(hub, fleet, *account, request.query, clientId);
    return DemoResponse::json(inboxPage(hub, fleet, *account, request.query, clientId));
}

QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request, QString endpoint)
{
    DemoNativeHub &hub = state->feature<DemoNativeHub>();
    hub.requests.append({request.method, request.path, request.query,
                         QJsonDocument::fromJson(request.body).object()});
    if (hub.holdNext.remove(endpoint)) {
        DemoResponse held = answer(*state, request, endpoint);
        // Until released, or the state is reset under it.
        const DemoNativeHub *holder = &hub;
        while (&state->feature<DemoNativeHub>() == holder && !holder->releaseHeld) {
            const bool waited = co_await state->delays().wait(std::chrono::milliseconds(5));
            if (!waited)
                co_return DemoResponse::error(503);
        }
        co_return held;
    }
    const std::chrono::milliseconds delay = hub.delay;
    const bool waited = co_await state->delays().wait(delay);
    if (!waited)
        co_return DemoResponse::error(503);
    co_return answer(*state, request, endpoint);
}

} // namespace

void DemoNativeHub::addAlert(const QString &title)
{
    DemoHubAlert alert = alerts.isEmpty() ? DemoHubAlert {} : alerts.first();
    alert.id = alerts.isEmpty() ? kFirstAlertId : alerts.first().id + 1;
    alert.title = title;
    alert.minutesAgo = 0;
    alert.read = false;
    alert.acknowledged = false;
    alert.snoozedUntil.reset();
    alerts.prepend(alert);
}

QList<DemoNativeHub::Seen> DemoNativeHub::requestsTo(const QString &endpoint) const
{
    QList<Seen> seen;
    for (const Seen &request : requests) {
        if (request.path == kPrefix + endpoint + u'/')
            seen.append(request);
    }
    return seen;
}

void registerNativeHubRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    const auto add = [&router, platform](const char *method, const QString &endpoint) {
        router.addAsync(method, kPrefix + endpoint + u'/',
                        [platform, endpoint](DemoRequest request) {
                            return answerLater(platform, std::move(request), endpoint);
                        });
    };
    add("GET", QStringLiteral("inbox"));
    add("POST", QStringLiteral("inbox"));
    add("GET", QStringLiteral("summary"));
    add("GET", QStringLiteral("notification-clients"));
    add("GET", QStringLiteral("alert-statistics"));
}
