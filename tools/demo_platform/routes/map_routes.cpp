// The platform's web map page, read natively for the map configuration, and
// a superuser's client choice.
#include "tools/demo_platform/routes/map_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// This path is also the key in requestCounts, the page path handed to platformPage and the place
// setClient redirects to, so the four stay in step through this constant.
const QString kMapPage = QStringLiteral("/map/");
const QString kSetClient = QStringLiteral("/telematics/set-client/");

// Builds the client drop-down with the session's current choice marked as selected. When nothing
// was chosen yet, chosen is empty and the placeholder with the empty value leads the list.
QString clientSelector(const DemoFleet &fleet, const QString &chosen)
{
    QString options = QStringLiteral("<option value=\"\">Choose a client</option>\n");
    for (const DemoFleetClient &client : fleet.clients()) {
        // The three texts go in through one arg call, which fills the placeholders in a single
        // pass. A client name containing something like %1 therefore stays as it is; chained arg
        // calls would replace it.
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>\n")
                       .arg(escapeHtml(client.id),
                            client.id == chosen ? QStringLiteral(" selected") : QString(),
                            escapeHtml(client.name));
    }
    return QStringLiteral("<form method=\"post\" action=\"%1\" class=\"client-switch\">\n"
                          "<select id=\"client-selector-dropdown\" name=\"client\">\n%2</select>\n"
                          "</form>\n")
        .arg(kSetClient, options);
}

// The tile keys, metric keys and labels repeat entries of the tile table in map_stats_routes.cpp.
// Renaming one there without changing it here would leave this panel naming a bucket that the
// statistics routes no longer know.
QString statsPanel()
{
    const QJsonArray buckets {
        QJsonObject {{"tile", "fleet_status"}, {"metric", "moving"}, {"label", "Moving"}},
        QJsonObject {{"tile", "fleet_status"}, {"metric", "parked"}, {"label", "Parked"}},
        QJsonObject {{"tile", "device_health"}, {"metric", "lost"}, {"label", "Lost (72h+)"}},
        QJsonObject {{"tile", "low_fuel"}, {"metric", "low"}, {"label", "Low fuel"}},
    };
    return QStringLiteral(
               "<section id=\"map_stats_panel\">\n"
               "<div class=\"ac2-stat-tile\" data-tile=\"fleet_status\">"
               "<div class=\"ac2-stat-tile__head\"><i class=\"mdi mdi-truck\"></i>"
               "<span>Fleet status</span></div></div>\n"
               "<div class=\"ac2-stat-tile\" data-tile=\"device_health\">"
               "<div class=\"ac2-stat-tile__head\"><i class=\"mdi mdi-access-point\"></i>"
               "<span>Device health</span></div></div>\n"
               "<div class=\"ac2-stat-tile\" data-tile=\"low_fuel\">"
               "<div class=\"ac2-stat-tile__head\"><span>Low fuel</span></div></div>\n"
               "</section>\n"
               "<script type=\"application/json\" id=\"map-stats-buckets\">%1</script>\n")
        .arg(QString::fromUtf8(QJsonDocument(buckets).toJson(QJsonDocument::Compact)));
}

// Both ways of delivering the keys use this text, inline in the page or as the separate script, so
// a reader finds the same two assignments in either place.
QString keysScript()
{
    return QStringLiteral("mapboxgl.accessToken = '%1';\nvar GoogleApiKey = \"%2\";\n")
        .arg(DemoMapPage::kMapboxToken, DemoMapPage::kGoogleMapsKey);
}

// Assembles the page in layers: the markup body first, then the platform's frame around it, then
// the account's kind on the html tag, and last the CSRF cookie.
DemoResponse mapPage(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    // The cookie and the session are dereferenced unchecked, which relies on sessionAccount having
    // found an account for this request. Moving these lines above the login redirect would break
    // that.
    const QString sessionKey = *request.cookie(QStringLiteral("sessionid"));
    const DemoState::Session session = *state.session(sessionKey);
    DemoMapPage &page = state.feature<DemoMapPage>();
    // Counted before the refusal switch is read, so refused requests are included while login
    // redirects are not.
    ++page.requestCounts[kMapPage];
    if (page.refusal)
        return DemoResponse::error(page.refusal);
    const DemoFleet &fleet = state.feature<DemoFleet>();

    const QString keys = page.keysInMapScript
        ? QStringLiteral("<script src=\"%1?v=2\"></script>\n").arg(DemoMapPage::kMapScriptPath)
        : QStringLiteral("<script>\n%1</script>\n").arg(keysScript());
    // leadingMarkup is joined on outside the arg call, so percent signs in it are left alone. The
    // account name and token are escaped because they land in attributes.
    const QString body = page.leadingMarkup
        + QStringLiteral(
              "<div class=\"page-head\"><h1>Live map</h1>\n%1</div>\n"
              "<form method=\"post\" action=\"/map/\">"
              "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%2\"></form>\n"
              "%3<div id=\"map\" data-account=\"%4\"></div>\n%5")
              .arg(account->isSuperuser
                       ? clientSelector(fleet, fleet.chosenClients.value(sessionKey))
                       : QString(),
                   escapeHtml(session.csrfToken), statsPanel(), escapeHtml(account->name), keys);
    QString html = platformPage(QStringLiteral("Live map"), *account, kMapPage, body);
    // The attribute is added by matching the exact opening tag that platformPage writes. If that
    // tag changes, the replacement finds nothing and the page silently loses data-superuser.
    html.replace(QStringLiteral("<html lang=\"en\">"),
                 QStringLiteral("<html lang=\"en\" data-superuser=\"%1\">")
                     .arg(account->isSuperuser ? QStringLiteral("true") : QStringLiteral("false")));
    DemoResponse response = DemoResponse::html(html);
    // The cookie carries the same token as the hidden form field in the body, giving a client both
    // halves of the pair that csrfMatches checks on a later write.
    response.setCookie("csrftoken", session.csrfToken.toLatin1());
    return response;
}

// Answers whatever keysInMapScript says and ignores the page's refusal switch. Its requests are
// counted under the script's own path.
DemoResponse mapScript(DemoState &state, const DemoRequest &request)
{
    if (!state.sessionAccount(request))
        return loginRedirect(request);
    ++state.feature<DemoMapPage>().requestCounts[DemoMapPage::kMapScriptPath];
    DemoResponse response = DemoResponse::text(keysScript());
    response.setHeader("Content-Type", "application/javascript; charset=utf-8");
    return response;
}

// The checks run in the order session, CSRF, permission. The request is counted between the last
// two, so a failed CSRF check leaves no trace in requestCounts, while a refused client does.
DemoResponse setClient(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoMapPage &page = state.feature<DemoMapPage>();
    ++page.requestCounts[kSetClient];
    DemoFleet &fleet = state.feature<DemoFleet>();
    const QString clientId = request.formValue(QStringLiteral("client")).value_or(QString());
    // An ordinary account and an unknown client id get the same answer. A missing form field is
    // looked up as an empty id.
    if (!account->isSuperuser || !fleet.client(clientId))
        return DemoResponse::error(403, QStringLiteral("This client is not available."));
    // The choice is stored under the session key, not the account, so two sessions of one
    // superuser can hold different clients. mapPage reads it back with the same key.
    if (!page.ignoreClientChoice)
        fleet.chosenClients.insert(*request.cookie(QStringLiteral("sessionid")), clientId);
    // The redirect is the same when the choice was dropped, so a client notices that only by
    // reading the selected option on the page.
    return DemoResponse::redirect(kMapPage);
}

} // namespace

// The handlers capture state by reference, so it must outlive the router.
void registerMapRoutes(Router &router, DemoState &state)
{
    router.add("GET", kMapPage,
               [&state](const DemoRequest &request) { return mapPage(state, request); });
    router.add("GET", DemoMapPage::kMapScriptPath,
               [&state](const DemoRequest &request) { return mapScript(state, request); });
    router.add("POST", kSetClient,
               [&state](const DemoRequest &request) { return setClient(state, request); });
}
