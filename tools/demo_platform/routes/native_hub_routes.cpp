// The notifications hub beside its search: about 130 alerts over three
// clients, the summary's notification sources and the clients that have
// alerts.
#include "tools/demo_platform/routes/native_hub_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/native_hub_statistics_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

constexpr int kAlertCount = 130;
// Fixture ids run down from 5130 at index 0 to 5001 at index 129. The base value 5000 itself is
// left for an alert that addAlert() puts into an empty list.
constexpr int kFirstAlertId = 5000;
const QString kPrefix = QStringLiteral("/native-hub/");

// The moment that alert and message ages are counted back from. It is fixed by the first call and
// kept for the life of the process, so an alert gives the same "occurred_at" in every reply
// instead of drifting between two requests.
const QDateTime &referenceTime()
{
    static const QDateTime now = QDateTime::currentDateTimeUtc();
    return now;
}

QString isoTime(int minutesAgo)
{
    // The LL suffix makes the product 64-bit, the width addSecs() takes. The reference is in UTC,
    // so the text ends in "Z".
    return referenceTime().addSecs(-60LL * minutesAgo).toString(Qt::ISODate);
}

// Fills the list once and returns at once while it holds anything. Code that reads hub.alerts has
// to call this first, as answer(), notificationsPage() and demoNotificationCount() do. An alert
// added by addAlert() before the first call therefore stays the only one.
void ensureAlerts(DemoNativeHub &hub, const DemoFleet &fleet)
{
    if (!hub.alerts.isEmpty())
        return;
    static const char *kinds[] {"Overspeed", "Geofence exit", "Harsh braking", "Low battery",
                                "Idle too long"};
    const QList<DemoFleetClient> &clients = fleet.clients();
    // At most three clients get alerts. The remainders below divide by this count and by the size
    // of each client's asset list, so the fleet needs at least one client and each alerting client
    // at least one asset.
    const int alertingClients = std::min<int>(3, clients.size());
    // Each client's assets once: a grown fleet's scan per alert kept the
    // platform from answering anything else for over half a minute.
    QList<QStringList> assetsOfClient;
    for (int index = 0; index < alertingClients; ++index)
        assetsOfClient.append(fleet.assetsOf({clients.at(index).id}));
    for (int index = 0; index < kAlertCount; ++index) {
        const DemoFleetClient &client = clients.at(index % alertingClients);
        const QStringList &assets = assetsOfClient.at(index % alertingClients);
        // index % 3 picks the client when three are alerting, so index / 3 moves each client on to
        // its next asset once per round. For example, index 7 is the second client's third asset
        // (wrapping round if it has fewer), with kind 2, "Harsh braking".
        const QString assetId = assets.at((index / 3) % assets.size());
        DemoHubAlert alert;
        // Ids fall while the age rises, so list order, id order and time order agree. inboxPage()
        // relies on this when it uses an id as its cursor.
        alert.id = kFirstAlertId + kAlertCount - index;
        alert.assetId = assetId;
        alert.assetName = fleet.asset(assetId).value("name").toString();
        alert.clientId = client.id;
        alert.title
            = QStringLiteral("%1: %2").arg(QLatin1StringView(kinds[index % 5]), alert.assetName);
        alert.body = QStringLiteral("%1 reported by %2.\nOpen the map to see where.")
                         .arg(QLatin1StringView(kinds[index % 5]), alert.assetName);
        // Alerts are 37 minutes apart, so the last one, index 129, is 4773 minutes old, a little
        // over three days.
        alert.minutesAgo = index * 37;
        // Read and acknowledged follow different cycles, so the combinations mix. Index 3 is read
        // only, index 6 is acknowledged but unread, and index 27 is both. Over 130 alerts this
        // leaves 32 read and 98 unread.
        alert.read = index % 4 == 3;
        alert.acknowledged = index % 7 == 6;
        hub.alerts.append(alert);
    }
}

// Builds the one JSON shape of an alert, shared by inbox pages, update replies and, through
// DemoStatisticsInput, the statistics. Ids go out as strings, and updateInbox() compares them as
// strings when they come back.
QJsonObject alertJson(const DemoHubAlert &alert)
{
    const QString id = QString::number(alert.id);
    QJsonArray actions {
        QJsonObject {{"kind", "map"}, {"asset_id", alert.assetId}, {"client_id", alert.clientId}},
        QJsonObject {
            {"kind", "history"}, {"asset_id", alert.assetId}, {"client_id", alert.clientId}},
    };
    // The third action depends on the id, so both kinds turn up in one page: 5130 divides by 3 and
    // offers "prestart", while 5129 and 5128 offer a "web" link.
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

// The user id as text. The replyUserId knob wins over the account's own id, which lets a reply
// claim to belong to somebody else.
QString userOf(const DemoNativeHub &hub, const DemoAccount &account)
{
    return QString::number(hub.replyUserId.value_or(account.websiteUserId));
}

// The "client_id" a scoped reply carries: null for "all", otherwise the id that was asked for. The
// wrongScopeEcho knob comes first and so overrides both. Callers add the key only when the request
// named a scope, so an unscoped reply has no such key at all.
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
    // Tested before "all" is let through, because this knob refuses the parameter itself, whatever
    // its value.
    if (hub.refuseClientIds)
        return failure(400, QStringLiteral("Unknown parameter: client_id."));
    if (*clientId == QStringLiteral("all"))
        return std::nullopt;
    // clientId holds a value here, so an unset forbiddenClient never equals it and the decision
    // falls to mayView().
    if (clientId == hub.forbiddenClient || !fleet.mayView(account, *clientId))
        return failure(403, QStringLiteral("You cannot see this client."));
    return std::nullopt;
}

// Turns the scope into a list of client ids. A single id is returned unchecked, so scopeRefusal()
// must have let it pass first; no scope and "all" both mean every client the account can see.
QStringList scopeClients(const DemoFleet &fleet, const DemoAccount &account,
                         const std::optional<QString> &clientId)
{
    if (clientId && *clientId != QStringLiteral("all"))
        return {*clientId};
    return fleet.visibleClients(account);
}

// Builds one inbox page in a single pass over the alerts. It first collects all the matches, then
// writes out up to the limit, so it can tell from the size of the list whether another page
// follows.
QJsonObject inboxPage(DemoNativeHub &hub, const DemoFleet &fleet, const DemoAccount &account,
                      const QUrlQuery &query, const std::optional<QString> &clientId)
{
    const QStringList clients = scopeClients(fleet, account, clientId);
    const bool unreadOnly = query.queryItemValue("filter") == QStringLiteral("unread");
    // A missing or unreadable limit parses as 0 and becomes 1; anything above 100 becomes 100.
    const int limit = std::clamp(query.queryItemValue("limit").toInt(), 1, 100);
    // Zero stands for "not given" in both `before` and `only`. This works because alert ids start
    // at 5000.
    const int before = query.hasQueryItem("before") ? query.queryItemValue("before").toInt() : 0;
    const int only = query.hasQueryItem("id") ? query.queryItemValue("id").toInt() : 0;
    int unread = 0;
    // These point into hub.alerts, so the list must not change until the items are written.
    QList<const DemoHubAlert *> matching;
    for (const DemoHubAlert &alert : hub.alerts) {
        if (!clients.contains(alert.clientId))
            continue;
        // Counted before the filter, id and cursor tests, so "unread_count" covers the whole scope
        // and stays the same from page to page.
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
    // With limit 3 the first page holds 5130, 5129 and 5128 and gives "5128", which the next page
    // opens with again. When the matches just fill the limit or fall short, the cursor stays null
    // and paging ends. repeatCursor has no effect on the first page, which has no cursor to give
    // back.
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

// Applies one action to the listed alerts and answers in the form of an inbox page. The refusals
// and the demo failure come before the first change, so an error reply leaves the alerts
// untouched.
DemoResponse updateInbox(DemoNativeHub &hub, const DemoFleet &fleet, const DemoAccount &account,
                         const QJsonObject &body)
{
    const QString action = body.value("action").toString();
    // The scope comes from the JSON body, not from the query string as in the GET requests. An
    // absent key has to stay nullopt, since that means "no scope" to scopeRefusal() and echo().
    const std::optional<QString> clientId = body.contains("client_id")
        ? std::optional<QString>(body.value("client_id").toString())
        : std::nullopt;
    if (std::optional<DemoResponse> refusal = scopeRefusal(hub, fleet, account, clientId))
        return *refusal;
    if (action == QStringLiteral("unacknowledge") && hub.refuseUnacknowledge)
        return failure(400, QStringLiteral("Unknown action."));
    // The counter moves only while failUpdate is set, and refused updates never reach it. With
    // failUpdate 2 the first update passes, the second answers 500 and the third passes again.
    if (hub.failUpdate && hub.failUpdate == ++hub.updatesSeen)
        return failure(500, QStringLiteral("Update failed."));
    const QStringList clients = scopeClients(fleet, account, clientId);
    const QJsonArray ids = body.value("ids").toArray();
    for (DemoHubAlert &alert : hub.alerts) {
        // Ids outside the scope are skipped without an error, and so are ids sent as JSON numbers,
        // because the comparison is with strings.
        if (!clients.contains(alert.clientId) || !ids.contains(QString::number(alert.id)))
            continue;
        // Acknowledging also marks an alert as read, while "unread" leaves the acknowledged flag
        // alone. An action that none of these tests knows changes nothing and still gets a normal
        // reply.
        if (action == QStringLiteral("read") || action == QStringLiteral("acknowledge"))
            alert.read = true;
        if (action == QStringLiteral("unread"))
            alert.read = false;
        if (action == QStringLiteral("acknowledge"))
            alert.acknowledged = !hub.ignoreAcknowledge;
        if (action == QStringLiteral("unacknowledge"))
            alert.acknowledged = false;
        // The time is kept as the text that was sent, without parsing, and alertJson() returns it
        // unchanged.
        if (action == QStringLiteral("snooze"))
            alert.snoozedUntil = body.value("snoozed_until").toString();
    }
    // The reply lists the affected alerts as they now stand.
    QUrlQuery query;
    // The page is built only for its envelope, mainly the unread count after the change, so one
    // item is enough. Its items and cursor are replaced below.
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

// One entry of a summary section. `path` is the web page it opens, and "status" is null for every
// entry.
QJsonObject preview(const QString &id, const QString &title, const QString &subtitle,
                    int minutesAgo, const QString &path)
{
    return QJsonObject {{"id", id},
                        {"title", title},
                        {"subtitle", subtitle},
                        {"occurred_at", isoTime(minutesAgo)},
                        {"status", QJsonValue()},
                        {"action", QJsonObject {{"kind", "web"}, {"path", path}}}};
}

// Follows the same rule as the count in inboxPage(), so the summary, the bell and the inbox agree
// for the same clients.
int unreadAlerts(const DemoNativeHub &hub, const QStringList &clients)
{
    int unread = 0;
    for (const DemoHubAlert &alert : hub.alerts)
        unread += clients.contains(alert.clientId) && !alert.read ? 1 : 0;
    return unread;
}

// The assets of these clients whose service is due: what the service
// section counts and the maintenance page lists.
QStringList serviceDueAssets(const DemoFleet &fleet, const QStringList &clients)
{
    QStringList due;
    for (const QString &id : fleet.assetsOf(clients)) {
        if (assetServiceDue(fleet.asset(id)))
            due.append(id);
    }
    return due;
}

// Builds the two sections from the messages, which are the same for every client, and from the
// services due for these clients. Each lists at most two entries while its "count" gives the full
// number: seven messages give a count of 7 with two previews.
QJsonArray summarySections(const DemoFleet &fleet, const QStringList &clients)
{
    // Sections count more than they list, as the platform's do.
    QJsonArray messages;
    for (const DemoHubMessage &message : demoHubMessages().mid(0, 2))
        messages.append(preview(QString::number(message.id), message.subject, message.sender,
                                message.minutesAgo, QStringLiteral("/messaging/inbox/")));
    const QStringList due = serviceDueAssets(fleet, clients);
    QJsonArray service;
    for (const QString &id : due.mid(0, 2))
        service.append(
            preview(id, fleet.asset(id).value("name").toString() + QStringLiteral(" service due"),
                    fleet.asset(id).value("site_name").toString(), 90,
                    QStringLiteral("/service-reminders/?reminder_id=") + id));
    return {
        QJsonObject {{"kind", "messages"},
                     {"count", demoHubMessages().size()},
                     {"action", QJsonObject {{"kind", "web"}, {"path", "/messaging/inbox/"}}},
                     {"items", messages},
                     {"title", "Messages"},
                     {"action_label", "Open messages"}},
        QJsonObject {{"kind", "service"},
                     {"count", due.size()},
                     {"action", QJsonObject {{"kind", "web"}, {"path", "/service-schedule/"}}},
                     {"items", service},
                     {"title", "Service reminders"},
                     {"action_label", "Open service schedule"}},
    };
}

// Adds up the "count" values, not the listed items, so entries beyond the previews are included.
int sectionTotal(const QJsonArray &sections)
{
    int total = 0;
    for (const QJsonValue &section : sections)
        total += section.toObject().value("count").toInt();
    return total;
}

DemoResponse summary(DemoNativeHub &hub, const DemoFleet &fleet, const DemoAccount &account,
                     const std::optional<QString> &clientId)
{
    if (clientId == QStringLiteral("all") && hub.refuseAllSummary)
        return failure(400, QStringLiteral("Unknown client."));
    const QStringList clients = scopeClients(fleet, account, clientId);
    const int unread = unreadAlerts(hub, clients);
    const QJsonArray sections = summarySections(fleet, clients);
    // The total is unread alerts plus section counts. With 98 unread alerts, 7 messages and 4
    // services due it is 109.
    QJsonObject reply {{"version", 1},
                       {"website_user_id", userOf(hub, account)},
                       {"total_count", unread + sectionTotal(sections)},
                       {"unread_alert_count", unread},
                       {"sections", sections}};
    if (clientId)
        reply.insert("client_id", echo(hub, clientId));
    return DemoResponse::json(reply);
}

// Lists the clients the account can see whose name contains "q", in pages by offset. An empty "q"
// is contained in every name, so it lists them all.
DemoResponse notificationClients(const DemoNativeHub &hub, const DemoFleet &fleet,
                                 const DemoAccount &account, const QUrlQuery &query)
{
    // Fully decoded so that an escaped character such as %26 is compared as "&" with the names.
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
    // With 12 matches and limit 5, offsets 0, 5 and 10 give 5, 5 and 2 clients; 10 + 2 is not
    // below 12, so the last "next_offset" is null. An offset past the end gives an empty page and
    // null as well.
    const bool more = offset + page.size() < matching.size();
    return DemoResponse::json(
        QJsonObject {{"version", 1},
                     {"website_user_id", userOf(hub, account)},
                     {"clients", page},
                     {"next_offset", more ? QJsonValue(offset + int(page.size())) : QJsonValue()}});
}

// Gathers what demoAlertStatistics() needs: the alerts in scope, the chosen one, and the same
// clock and JSON form that the inbox uses. The input points into hub.alerts, so it is good only
// while that list stays unchanged.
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
        // The scope test above comes first, so an alert of a client outside the scope gets the
        // same 404 as an id that does not exist.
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

// Picks the handler once the session, the status knob and the scope have been dealt with, in that
// order. It does not suspend, so the references it takes from the state hold until it returns.
DemoResponse answer(DemoState &state, const DemoRequest &request, const QString &endpoint)
{
    DemoNativeHub &hub = state.feature<DemoNativeHub>();
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    // An endpoint without an entry yields 0 and goes on. A forced failure applies to GET and POST
    // alike and comes before any scope check.
    if (const int status = hub.status.value(endpoint))
        return failure(status, QStringLiteral("Demo failure %1").arg(status));
    const DemoFleet &fleet = state.feature<DemoFleet>();
    ensureAlerts(hub, fleet);
    // An empty or malformed body gives an empty object, so such an update has no ids and touches
    // no alert.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // Handled before the scope check below because an update carries its "client_id" in the body
    // and updateInbox() checks it there.
    if (endpoint == QStringLiteral("inbox") && request.method == "POST")
        return updateInbox(hub, fleet, *account, body);
    // This list always covers the whole account, so it is answered before "client_id" is looked
    // at.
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

// Records the request, then waits and answers. The request and endpoint are taken by value because
// the coroutine outlives the call that started it and still needs them after each wait.
QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request, QString endpoint)
{
    DemoNativeHub &hub = state->feature<DemoNativeHub>();
    // Logged on arrival, before any wait, so a test can see a request whose answer is still
    // pending.
    hub.requests.append({request.method, request.path, request.query,
                         QJsonDocument::fromJson(request.body).object()});
    // remove() is true only if the endpoint was listed, and it takes the entry out, so one entry
    // holds one answer. The answer is worked out here, and later changes to the alerts do not show
    // in it.
    if (hub.holdNext.remove(endpoint)) {
        DemoResponse held = answer(*state, request, endpoint);
        // Until released, or the state is reset under it.
        const DemoNativeHub *holder = &hub;
        // The feature is looked up again on each round and its address compared before `holder` is
        // read, since a reset may have destroyed the old hub. Either the reset or the release ends
        // the loop, and the held answer is then sent.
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
    // Worked out after the delay, so it shows the alerts as they are when the reply leaves.
    // answer() looks the hub up again, as the reference above may no longer hold after a wait.
    co_return answer(*state, request, endpoint);
}

// Renders the messages as table rows, with the body shown only for the one named by "message_id".
// Without that parameter, or with an unknown id, every row stays closed.
QString messagesPage(const DemoAccount &account, const DemoRequest &request)
{
    const std::optional<QString> chosen = request.queryValue(QStringLiteral("message_id"));
    QString rows;
    for (const DemoHubMessage &message : demoHubMessages()) {
        const bool open = chosen == QString::number(message.id);
        rows += QStringLiteral("<tr id=\"message-%1\"%2><td><strong><a href=\"%3\">%4</a>"
                               "</strong><div class=\"muted\">%5 · %6</div>%7</td></tr>")
                    .arg(QString::number(message.id),
                         open ? QStringLiteral(" class=\"open\"") : QString(),
                         demoHubMessagePath(message.id), escapeHtml(message.subject),
                         escapeHtml(message.sender),
                         timeAgo(referenceTime().addSecs(-60LL * message.minutesAgo),
                                 QDateTime::currentDateTimeUtc()),
                         open ? QStringLiteral("<p>%1</p>").arg(escapeHtml(message.body))
                              : QString());
    }
    const QString content = QStringLiteral("<div class=\"page-head\"><h1>Messages</h1></div>\n"
                                           "<section class=\"card\"><table class=\"data\">"
                                           "<tbody>%1</tbody></table></section>")
                                .arg(rows);
    return platformPage(QStringLiteral("Messages"), account, request.path, content);
}

// The web page of the bell: the newest alerts of every client the account
// sees, the same ones the app's inbox lists.
QString notificationsPage(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    DemoNativeHub &hub = state.feature<DemoNativeHub>();
    const DemoFleet &fleet = state.feature<DemoFleet>();
    ensureAlerts(hub, fleet);
    const QStringList clients = fleet.visibleClients(account);
    QString rows;
    int shown = 0;
    for (const DemoHubAlert &alert : hub.alerts) {
        // The list is newest first, so stopping at 20 rows keeps the latest ones.
        if (!clients.contains(alert.clientId) || shown == 20)
            continue;
        ++shown;
        rows += QStringLiteral("<tr%1><td>%2</td><td><a href=\"%3\">%4</a></td>"
                               "<td class=\"muted\">%5</td></tr>\n")
                    .arg(alert.read ? QString() : QStringLiteral(" class=\"unread\""),
                         escapeHtml(alert.title), assetMapPath(alert.assetId),
                         escapeHtml(alert.assetName),
                         timeAgo(referenceTime().addSecs(-60LL * alert.minutesAgo),
                                 QDateTime::currentDateTimeUtc()));
    }
    const QString content
        = QStringLiteral("<div class=\"page-head\"><div><h1>Notifications</h1>"
                         "<p class=\"subtitle\">%1 unread · <a href=\"/messaging/inbox/\">"
                         "Messages</a> · <a href=\"/service-schedule/\">Service schedule</a>"
                         "</p></div></div>\n<section class=\"card\"><table class=\"data "
                         "notifications\"><tbody>\n%2</tbody></table></section>")
              .arg(QString::number(demoNotificationCount(state, account)), rows);
    return platformPage(QStringLiteral("Notifications"), account, request.path, content);
}

} // namespace

// Built once and shared by reference. The order matters: summarySections() previews the first two
// entries, so a new message belongs at the place its age gives it.
const QList<DemoHubMessage> &demoHubMessages()
{
    static const QList<DemoHubMessage> messages {
        {31, QStringLiteral("Depot closed on Friday"), QStringLiteral("Operations"),
         QStringLiteral("North and South depots close on Friday for the stocktake. Park at the "
                        "yard gate and hand keys to the site office."),
         95},
        {32, QStringLiteral("New driver roster"), QStringLiteral("Scheduling"),
         QStringLiteral("Next week's roster is out: check your shifts before Monday."), 240},
        {33, QStringLiteral("Pre-start checks before 7 am"), QStringLiteral("Safety"),
         QStringLiteral("Complete the pre-start of every machine before it leaves the yard."), 600},
        {34, QStringLiteral("Fuel cards renewed"), QStringLiteral("Accounts"),
         QStringLiteral("New fuel cards are in the site office; return the old ones."), 1440},
        {35, QStringLiteral("Excavator induction"), QStringLiteral("Training"),
         QStringLiteral("Book the CAT 320 induction before you operate one."), 2880},
        {36, QStringLiteral("Tyre supplier change"), QStringLiteral("Maintenance"),
         QStringLiteral("Tyres are now fitted at the South depot workshop."), 4320},
        {37, QStringLiteral("Welcome to the fleet portal"), QStringLiteral("Corvessen"),
         QStringLiteral("Your account is set up: the live map shows where every asset is."), 10080},
    };
    return messages;
}

QString demoHubMessagePath(int id)
{
    return QStringLiteral("/messaging/inbox/?message_id=%1").arg(id);
}

// Gives the same number as "total_count" in an unscoped summary. The alerts are made here if need
// be, since a web page may ask for the count before the app has called any hub endpoint.
int demoNotificationCount(DemoState &state, const DemoAccount &account)
{
    DemoNativeHub &hub = state.feature<DemoNativeHub>();
    const DemoFleet &fleet = state.feature<DemoFleet>();
    ensureAlerts(hub, fleet);
    const QStringList clients = fleet.visibleClients(account);
    return unreadAlerts(hub, clients) + sectionTotal(summarySections(fleet, clients));
}

QStringList demoServiceDueAssets(const DemoFleet &fleet, const QStringList &clients)
{
    return serviceDueAssets(fleet, clients);
}

// Copies the newest alert for its asset, client and body, then resets what makes it new. On a
// filled fixture the first call gives id 5131, keeping ids in falling order for the inbox cursor.
// With an empty list the alert gets id 5000 and no client, so the list should be filled first.
void DemoNativeHub::addAlert(const QString &title)
{
    DemoHubAlert alert = alerts.isEmpty() ? DemoHubAlert {} : alerts.first();
    alert.id = alerts.isEmpty() ? kFirstAlertId : alerts.first().id + 1;
    alert.title = title;
    // Zero minutes means the reference time, not the moment of this call, so the newest fixture
    // alert and the new one share the same "occurred_at".
    alert.minutesAgo = 0;
    alert.read = false;
    alert.acknowledged = false;
    alert.snoozedUntil.reset();
    alerts.prepend(alert);
}

// Matches the whole path, trailing slash included, and returns copies in order of arrival. For
// "inbox" that covers both page requests and updates; Seen::method tells them apart.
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
    // The handlers run long after this function has returned, so they keep a pointer to the state,
    // which has to outlive the router's use of them. The endpoint name is copied into each handler
    // for the same reason.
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
    addSignedInRoute(router, state, QStringLiteral("/messaging/inbox/"),
                     [](const DemoAccount &account, const DemoRequest &request) {
                         return DemoResponse::html(messagesPage(account, request));
                     });
    addSignedInRoute(router, state, QStringLiteral("/native-hub/notifications/"),
                     [platform](const DemoAccount &account, const DemoRequest &request) {
                         return DemoResponse::html(notificationsPage(*platform, account, request));
                     });
}
