// The navigation's own pages, from the one fixture fleet: what the map draws
// (geofences), what the dashboard counts (breaches, services due, idling
// assets) and what the reports make of it.
#include "tools/demo_platform/routes/fleet_pages.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_tools_routes.h"
#include "tools/demo_platform/routes/native_hub_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <functional>

namespace {

// What one page is built from: demoFleetPageContent() finds the builder for a path, fills this
// scope and returns the builder's HTML. The first three members are references, so a scope must
// not outlive the call that made it. Builders only read it, and take rows from the assets listed
// here or ask the fleet again for the account's visible clients.
struct FleetPageScope
{
    DemoState &state;
    const DemoFleet &fleet;
    const DemoAccount &account;
    const QUrlQuery query;
    // The account's fleet: every client it sees, as the dashboard counts it.
    QStringList assets;
};

using Builder = std::function<QString(const FleetPageScope &)>;

// Fills the last cell of an asset's row; the tables that use it end their header with an empty
// column for it.
QString assetLinks(const QString &id)
{
    return QStringLiteral("<td class=\"actions\"><a href=\"%1\">Map</a><a href=\"%2\">History</a>"
                          "</td>")
        .arg(assetMapPath(id), assetHistoryPath(id));
}

// The text comes back escaped, so callers put it into a cell as it is and must not escape it
// again.
QString siteOf(const QJsonObject &asset)
{
    return escapeHtml(asset.value("site_name").toString());
}

// The assets of the scope whose platform status is `status`.
QString statusRows(const FleetPageScope &scope, const QString &status, const QString &extraCell)
{
    // The extra cell is inserted as markup, unescaped, so callers pass fixed HTML and never text
    // from the fleet. No match gives an empty string, and the page then shows a table without
    // rows.
    QString rows;
    for (const QString &id : scope.assets) {
        const QJsonObject asset = scope.fleet.asset(id);
        if (assetStatus(asset) != status)
            continue;
        // All values are filled in by one call, so a percent sign in a site name is not taken for
        // a placeholder. The asset cell brings its own td, which is why the first placeholder has
        // none around it.
        rows += QStringLiteral("<tr>%1<td>%2</td><td>%3</td>%4</tr>")
                    .arg(assetCell(asset), siteOf(asset), extraCell, assetLinks(id));
    }
    return rows;
}

// Works from the geofence list and not from the scope's assets, so a zone is shown even when its
// client has no asset.
QString geofencesPage(const FleetPageScope &scope)
{
    QString rows;
    const QJsonArray list = demoGeofences(scope.state, scope.fleet.visibleClients(scope.account));
    for (const QJsonValue &value : list) {
        const QJsonObject geofence = value.toObject();
        // Going through a variant accepts the client's id as a number or as text: 12 and "12" both
        // give "12". A direct toString() would turn the number into an empty string.
        const std::optional<DemoFleetClient> client
            = scope.fleet.client(geofence.value("client_id").toVariant().toString());
        // A zone whose client is not found keeps its row with an empty client cell. Coordinates
        // are rounded to four decimals, so -27.46977 shows as -27.4698.
        rows += QStringLiteral("<tr><td><strong>%1</strong></td><td>%2</td><td>%3 m</td>"
                               "<td>%4, %5</td><td class=\"actions\"><a href=\"/map/\">Map</a>"
                               "</td></tr>")
                    .arg(escapeHtml(geofence.value("name").toString()),
                         escapeHtml(client ? client->name : QString()),
                         QString::number(geofence.value("radius").toDouble()),
                         QString::number(geofence.value("latitude").toDouble(), 'f', 4),
                         QString::number(geofence.value("longitude").toDouble(), 'f', 4));
    }
    return heading(QStringLiteral("Geofences"),
                   QStringLiteral("The zones the live map draws and alerts on"))
        + table(QStringLiteral("<th>Geofence</th><th>Client</th><th>Radius</th><th>Centre</th>"
                               "<th></th>"),
                rows);
}

// The rows are the assets whose status is exactly "pre_start_breach"; issuesPage() selects on the
// same text, so both pages list the same breaches.
QString breachesPage(const FleetPageScope &scope)
{
    return heading(QStringLiteral("Breaches"),
                   QStringLiteral("Assets operating without a passed pre-start"))
        + table(QStringLiteral("<th>Asset</th><th>Site</th><th>Check</th><th></th>"),
                statusRows(scope, QStringLiteral("pre_start_breach"),
                           QStringLiteral("<span class=\"pill bad\">Pre-start breach</span>")));
}

// What pre-starts and the trackers raised: assets in breach and assets
// immobilised.
QString issuesPage(const FleetPageScope &scope)
{
    // An asset has one status at a time, so it appears once at most. Breaches come first, then the
    // immobilised assets, each group in the scope's order.
    return heading(QStringLiteral("Issues"), QStringLiteral("What needs someone's attention"))
        + table(QStringLiteral("<th>Asset</th><th>Site</th><th>Issue</th><th></th>"),
                statusRows(scope, QStringLiteral("pre_start_breach"),
                           QStringLiteral("<span class=\"pill bad\">Pre-start breach</span>"))
                    + statusRows(scope, QStringLiteral("immobilised"),
                                 QStringLiteral("<span class=\"pill warn\">Immobilised</span>")));
}

// The rows are fixed and the same for every account. The scope is unused but has to be accepted,
// since all builders share one signature.
QString checkTemplatesPage(const FleetPageScope &)
{
    static const char *const templates[][2] = {
        {"Daily vehicle check", "Trucks and utes · 12 questions"},
        {"Excavator pre-start", "Plant · 18 questions"},
        {"Generator pre-start", "Generators · 8 questions"},
        {"Trailer coupling check", "Trailers · 6 questions"},
    };
    QString rows;
    for (const auto &entry : templates)
        rows += QStringLiteral("<tr><td><strong>%1</strong><div class=\"muted\">%2</div></td>"
                               "</tr>")
                    .arg(QLatin1String(entry[0]), QLatin1String(entry[1]));
    return heading(QStringLiteral("Check templates"),
                   QStringLiteral("The checks operators complete before work"))
        + table(QStringLiteral("<th>Template</th>"), rows);
}

// Shared by the work orders and the service schedule. The ids decide which rows appear, so the
// caller has to limit them to what the account may see. Each row has an id of its own: asset 8
// gives "service-8".
QString serviceDueRows(const FleetPageScope &scope, const QStringList &ids)
{
    QString rows;
    for (const QString &id : ids) {
        const QJsonObject asset = scope.fleet.asset(id);
        rows += QStringLiteral("<tr id=\"service-%1\">%2<td>%3</td><td>%4</td>"
                               "<td><span class=\"pill warn\">Due now</span></td>%5</tr>")
                    .arg(id, assetCell(asset), escapeHtml(asset.value("client_name").toString()),
                         siteOf(asset), assetLinks(id));
    }
    return rows;
}

QString workOrdersPage(const FleetPageScope &scope)
{
    // Asks for the services due among all visible clients, as the service schedule does, so the
    // two pages list the same assets and differ only in their headings.
    return heading(QStringLiteral("Work orders"), QStringLiteral("Open services of your fleet"))
        + table(QStringLiteral("<th>Asset</th><th>Client</th><th>Site</th><th>Service</th>"
                               "<th></th>"),
                serviceDueRows(
                    scope,
                    demoServiceDueAssets(scope.fleet, scope.fleet.visibleClients(scope.account))));
}

// What the notification summary's service section counts: every client the
// account sees.
QString serviceSchedulePage(const FleetPageScope &scope)
{
    return heading(QStringLiteral("Service schedule"),
                   QStringLiteral("Services due across every client you see"))
        + table(QStringLiteral("<th>Asset</th><th>Client</th><th>Site</th><th>Service</th>"
                               "<th></th>"),
                serviceDueRows(
                    scope,
                    demoServiceDueAssets(scope.fleet, scope.fleet.visibleClients(scope.account))));
}

// A fixed list of links. The first three paths are also keys in builders(), so renaming a page
// there means changing its link here.
QString reportsPage(const FleetPageScope &)
{
    static const char *const entries[][3] = {
        {"/reports/utilisation/", "Fleet utilisation", "Engine hours and movement by asset"},
        {"/reports/idle-time/", "Idle time", "Assets running without moving"},
        {"/pre-starts/breaches/", "Breaches", "Assets operating without a check"},
        {"/location-history/", "Trips", "Trips and stops of each asset"},
    };
    QString rows;
    for (const auto &entry : entries)
        rows += QStringLiteral("<tr><td><a href=\"%1\"><strong>%2</strong></a>"
                               "<div class=\"muted\">%3</div></td></tr>")
                    .arg(QLatin1String(entry[0]), QLatin1String(entry[1]), QLatin1String(entry[2]));
    return heading(QStringLiteral("Reports"), QStringLiteral("Reports of your fleet"))
        + table(QStringLiteral("<th>Report</th>"), rows);
}

QString utilisationPage(const FleetPageScope &scope)
{
    QString rows;
    for (const QString &id : scope.assets) {
        const QJsonObject asset = scope.fleet.asset(id);
        // A missing counter stays undefined through both lookups and shows as a dash, so that an
        // asset without engine data is not mistaken for one with 0 hours.
        const QJsonValue hours = asset.value("canbus_counters").toObject().value("Engine_Hours");
        const QJsonObject location = asset.value("location").toObject();
        rows += QStringLiteral("<tr>%1<td>%2</td><td>%3</td>%4</tr>")
                    .arg(assetCell(asset),
                         hours.isUndefined() ? QStringLiteral("—")
                                             : QStringLiteral("%1 h").arg(hours.toInt()),
                         location.value("movement_trip_status").toBool() ? QStringLiteral("Moving")
                                                                         : QStringLiteral("Parked"),
                         assetLinks(id));
    }
    // No asset is skipped above, so the number in the heading equals the number of rows.
    return heading(QStringLiteral("Fleet utilisation"),
                   QStringLiteral("%1 assets").arg(scope.assets.size()))
        + table(QStringLiteral("<th>Asset</th><th>Engine hours</th><th>Now</th><th></th>"), rows);
}

QString idleTimePage(const FleetPageScope &scope)
{
    QString rows;
    for (const QString &id : scope.assets) {
        const QJsonObject asset = scope.fleet.asset(id);
        const QJsonObject location = asset.value("location").toObject();
        // Idling means ignition on and no movement; an asset that is parked with the engine off or
        // is driving is left out. A missing location reads as ignition off, so such an asset is
        // left out too.
        if (!location.value("ignition_input_status").toBool()
            || location.value("movement_trip_status").toBool())
            continue;
        rows += QStringLiteral("<tr>%1<td>%2</td><td>%3</td>%4</tr>")
                    .arg(assetCell(asset), siteOf(asset),
                         escapeHtml(location.value("address").toString()), assetLinks(id));
    }
    return heading(QStringLiteral("Idle time"),
                   QStringLiteral("Assets with the engine on and not moving"))
        + table(QStringLiteral("<th>Asset</th><th>Site</th><th>Where</th><th></th>"), rows);
}

QString billingPage(const FleetPageScope &scope)
{
    int tracked = 0;
    // Counts each asset whose model is not "no_tracker", including one that names no model. Of 10
    // assets with 2 such entries, 8 are counted.
    for (const QString &id : scope.assets)
        tracked += scope.fleet.asset(id).value("model").toString() != u"no_tracker" ? 1 : 0;
    // The two calls of arg() belong to the second literal only, since they bind tighter than the
    // plus. The plan and the invoice row are fixed text; only the two counts depend on the
    // account.
    return heading(QStringLiteral("Billing"), QStringLiteral("Your plan and what it covers"))
        + QStringLiteral("<section class=\"card\"><table class=\"data\"><tbody>"
                         "<tr><td>Plan</td><td><strong>Fleet</strong></td></tr>"
                         "<tr><td>Assets</td><td>%1</td></tr>"
                         "<tr><td>Trackers reporting</td><td>%2</td></tr>"
                         "<tr><td>Next invoice</td><td>1st of next month</td></tr>"
                         "</tbody></table></section>")
              .arg(scope.assets.size())
              .arg(tracked);
}

QString assetDetailsPage(const FleetPageScope &scope)
{
    // The id comes from the address and not from the scope's assets, so nothing has yet
    // established that the account may see it.
    const QString id = scope.query.queryItemValue(QStringLiteral("asset_id"));
    const QJsonObject asset = scope.fleet.asset(id);
    // An unknown asset and one of a client the account may not view get the same text, so the page
    // does not tell which it was. A missing parameter ends here too when the fleet has no asset
    // under an empty id.
    if (asset.isEmpty() || !scope.fleet.mayView(scope.account, scope.fleet.clientOf(id)))
        return heading(QStringLiteral("Asset not found"),
                       QStringLiteral("This asset does not exist or is not one of your clients'. "
                                      "<a href=\"/asset-control-2/\">Back to the assets</a>"));
    // The second argument of heading() can hold markup, as the link in the text above shows, so
    // the client's name is escaped before it is passed.
    return heading(asset.value("name").toString(),
                   escapeHtml(asset.value("client_name").toString()))
        + table(QStringLiteral("<th>Asset</th><th>Site</th><th>Status</th><th></th>"),
                QStringLiteral("<tr>%1<td>%2</td><td>%3</td>%4</tr>")
                    .arg(assetCell(asset), siteOf(asset), statusPill(asset), assetLinks(id)));
}

QString notificationRulePage(const FleetPageScope &scope)
{
    // The rule is not looked up: whatever the address gives is shown, so "edit=7" reads "Rule 7".
    // Being outside text, it must be escaped. Without the parameter the general heading appears.
    const QString edit = scope.query.queryItemValue(QStringLiteral("edit"));
    return heading(QStringLiteral("Notification"),
                   edit.isEmpty() ? QStringLiteral("Your notification rules")
                                  : QStringLiteral("Rule %1").arg(escapeHtml(edit)))
        + QStringLiteral("<section class=\"card\"><p>Alerts of this rule reach the app's "
                         "inbox and the bell.</p><p><a href=\"/native-hub/notifications/\">"
                         "All notifications</a></p></section>");
}

const QHash<QString, Builder> &builders()
{
    // Built on the first call and shared afterwards. Keys are matched exactly, with both slashes,
    // so "/reports" finds nothing while "/reports/" does. A new page needs only a builder and an
    // entry here.
    static const QHash<QString, Builder> table {
        {QStringLiteral("/geofences/"), geofencesPage},
        {QStringLiteral("/pre-starts/breaches/"), breachesPage},
        {QStringLiteral("/issues/"), issuesPage},
        {QStringLiteral("/pre-starts/templates/"), checkTemplatesPage},
        {QStringLiteral("/service-reminders/work-orders/"), workOrdersPage},
        {QStringLiteral("/service-schedule/"), serviceSchedulePage},
        {QStringLiteral("/reports/"), reportsPage},
        {QStringLiteral("/reports/utilisation/"), utilisationPage},
        {QStringLiteral("/reports/idle-time/"), idleTimePage},
        {QStringLiteral("/billing/"), billingPage},
        {QStringLiteral("/asset-details/"), assetDetailsPage},
        {QStringLiteral("/notifications/"), notificationRulePage},
    };
    return table;
}

} // namespace

// No value means that the path is not one of these pages. That differs from a page with nothing to
// list, which still returns its heading and an empty table.
std::optional<QString> demoFleetPageContent(DemoState &state, const DemoAccount &account,
                                            const QString &path, const QUrlQuery &query)
{
    // The lookup comes first, so the account's assets are not gathered for a path that has no
    // builder.
    const auto builder = builders().constFind(path);
    if (builder == builders().cend())
        return std::nullopt;
    const DemoFleet &fleet = state.feature<DemoFleet>();
    // The values follow the order of the struct's members, so a member added or moved there must
    // be matched here. The assets are gathered anew for each call, and a page shows the fleet as
    // it is at that moment.
    const FleetPageScope scope {state, fleet, account, query,
                                fleet.assetsOf(fleet.visibleClients(account))};
    return (*builder)(scope);
}
