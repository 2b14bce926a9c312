// The notifications hub's account search: what the fleet panel's search
// box asks about every client of the account.
#include "tools/demo_platform/routes/native_hub_search_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kMaxLimit = 50;

// An empty query would match every text; search() rules that out by asking for at least two
// characters.
bool matches(const QString &text, const QString &query)
{
    return text.contains(query, Qt::CaseInsensitive);
}

// The hits of one client: itself, its customer, its two depots and its
// assets, each when its names match.
void addClientHits(const DemoFleet &fleet, const DemoFleetClient &client, const QString &query,
                   const QStringList &types, QList<QJsonObject> (&groups)[4])
{
    const QStringList assets = fleet.assetsOf({client.id});
    // The customer is read from the client's first asset. A client without assets therefore gives
    // no customer hit, though its depots can still match, with an empty "customer_name".
    const QJsonObject first = assets.isEmpty() ? QJsonObject() : fleet.asset(assets.first());
    const int number = client.id.toInt();
    // Ids are derived from the client's number so that they stay the same between searches: client
    // 7 has customer 701 and depots 71 and 72.
    const QString customerId = QString::number(number * 100 + 1);
    const QString customerName = first.value("customer_name").toString();
    // The group index sets the place in the reply: 0 clients, 1 customers, 2 sites, 3 assets.
    if (types.contains("client") && matches(client.name, query))
        groups[0].append(QJsonObject {{"type", "client"},
                                      {"id", client.id},
                                      {"title", client.name},
                                      {"client_id", client.id},
                                      {"asset_count", int(assets.size())}});
    if (types.contains("customer") && !customerName.isEmpty() && matches(customerName, query))
        groups[1].append(QJsonObject {{"type", "customer"},
                                      {"id", customerId},
                                      {"title", customerName},
                                      {"client_id", client.id},
                                      {"customer_id", customerId},
                                      {"client_name", client.name}});
    const QStringList depots {"North depot", "South depot"};
    for (int site = 0; site < depots.size(); ++site) {
        if (!types.contains("site") || !matches(depots.at(site), query))
            continue;
        const QString siteId = QString::number(number * 10 + site + 1);
        groups[2].append(QJsonObject {{"type", "site"},
                                      {"id", siteId},
                                      {"title", depots.at(site)},
                                      {"site_id", siteId},
                                      {"customer_id", customerId},
                                      {"client_id", client.id},
                                      {"customer_name", customerName},
                                      {"client_name", client.name}});
    }
    if (!types.contains("asset"))
        return;
    for (const QString &id : assets) {
        const QJsonObject asset = fleet.asset(id);
        // One matching field is enough. The order is relied on below, where the hit takes its
        // title, reference, registration and serial number by position.
        const QStringList names {
            asset.value("name").toString(), asset.value("reference").toString(),
            asset.value("registration").toString(), asset.value("serial_number").toString()};
        if (std::none_of(names.cbegin(), names.cend(),
                         [&](const QString &name) { return matches(name, query); }))
            continue;
        QJsonArray categories;
        for (const QJsonValue &category : asset.value("categories").toArray())
            categories.append(category.toObject().value("name"));
        QJsonArray actions {
            QJsonObject {{"kind", "map"}, {"asset_id", id}, {"client_id", client.id}},
            QJsonObject {{"kind", "history"}, {"asset_id", id}, {"client_id", client.id}},
        };
        // Only assets with an even id offer a pre-start, so results show both forms.
        if (id.toInt() % 2 == 0)
            actions.append(
                QJsonObject {{"kind", "prestart"}, {"asset_id", id}, {"client_id", client.id}});
        QJsonObject hit {{"type", "asset"},
                         {"id", id},
                         {"title", names.at(0)},
                         {"reference", names.at(1)},
                         {"registration", names.at(2)},
                         {"client_id", client.id},
                         {"client_name", client.name},
                         {"site_name", asset.value("site_name")},
                         {"categories", categories},
                         {"actions", actions}};
        // The key is left out when there is no serial number, while an empty reference or
        // registration is still sent.
        if (!names.at(3).isEmpty())
            hit.insert("serial_number", names.at(3));
        groups[3].append(hit);
    }
}

// Answers one search. The session comes first, then the knobs for failure, refused parameter and
// canned body, and only then the query, so a knob takes effect even when the query is too short.
DemoResponse search(DemoState &state, const DemoRequest &request)
{
    DemoNativeHubSearch &knobs = state.feature<DemoNativeHubSearch>();
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (knobs.status)
        return DemoResponse::json(
            QJsonObject {{"error", QStringLiteral("Demo failure %1").arg(knobs.status)}},
            knobs.status);
    const std::optional<QString> types = request.queryValue("types");
    // Refuses only requests that send "types"; the same search without it goes on and covers all
    // four types.
    if (types && knobs.refuseTypes)
        return DemoResponse::json(QJsonObject {{"error", "Unknown parameter: types."}}, 400);
    if (knobs.body) {
        DemoResponse canned;
        canned.setHeader("Content-Type", "application/json");
        // Sent byte for byte without parsing, so a test can supply any body, even one that is not
        // valid JSON.
        canned.body = *knobs.body;
        return canned;
    }
    const QString query = request.queryValue("q").value_or(QString()).trimmed();
    // Measured after trimming, so " a " counts as one character and is refused.
    if (query.size() < 2)
        return DemoResponse::json(QJsonObject {{"error", "The query is too short."}}, 400);
    // A missing limit means 30, an unreadable one parses as 0 and becomes 1, and 500 becomes 50.
    const int limit = std::clamp(request.queryValue("limit").value_or("30").toInt(), 1, kMaxLimit);
    // Empty parts are dropped, so "asset,,site" asks for two types. A name that addClientHits()
    // does not know adds nothing.
    const QStringList wanted
        = types.value_or("asset,client,customer,site").split(u',', Qt::SkipEmptyParts);

    const DemoFleet &fleet = state.feature<DemoFleet>();
    // Clients are searched one after another, so hits are kept apart by type and joined
    // afterwards; otherwise the types would alternate from client to client.
    QList<QJsonObject> groups[4];
    for (const QString &clientId : fleet.visibleClients(*account)) {
        if (const std::optional<DemoFleetClient> client = fleet.client(clientId))
            addClientHits(fleet, *client, query, wanted, groups);
    }
    QJsonArray results;
    for (const QList<QJsonObject> &group : groups) {
        for (const QJsonObject &hit : group) {
            // The limit applies to the joined list, so later groups lose out first: with 2
            // clients, 3 customers, no sites and 40 assets, a limit of 30 leaves room for 25
            // assets.
            if (results.size() < limit)
                results.append(hit);
        }
    }
    return DemoResponse::json(QJsonObject {
        {"version", 1},
        {"website_user_id", QString::number(knobs.replyUserId.value_or(account->websiteUserId))},
        {"results", results},
    });
}

// Logs the query before the wait, so tests see a search that is still pending. The request is held
// by value because it is needed after the wait, when search() looks up the knobs anew and so
// follows changes made meanwhile.
QCoro::Task<DemoResponse> answerSearch(DemoState *state, DemoRequest request)
{
    DemoNativeHubSearch &knobs = state->feature<DemoNativeHubSearch>();
    knobs.requests.append(request.query);
    const std::chrono::milliseconds delay = knobs.delay;
    const bool waited = co_await state->delays().wait(delay);
    if (!waited)
        co_return DemoResponse::error(503);
    co_return search(*state, request);
}

} // namespace

void registerNativeHubSearchRoutes(Router &router, DemoState &state)
{
    // The handler keeps this pointer for later requests, so the state must live as long as the
    // route can be called.
    DemoState *platform = &state;
    router.addAsync(
        "GET", QString::fromLatin1(DemoNativeHubSearch::kPath),
        [platform](DemoRequest request) { return answerSearch(platform, std::move(request)); });
}
