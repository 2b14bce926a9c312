// The platform's general pages: the dashboard, the apps overview, help,
// settings, users, kiosk enrolment, the AI panel and the page a request
// without a session lands on.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_stats_routes.h"
#include "tools/demo_platform/routes/navigation_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QFile>
#include <QJsonArray>

#include <functional>

namespace {

using PageBuilder = std::function<QString(DemoState &, const DemoAccount &, const DemoRequest &)>;

// Registers a signed-in page whose builder returns just the HTML text. A route that must answer
// another status or a streamed body can't use this and calls addSignedInRoute itself, as "/" and
// "/apps/" do.
void addPage(Router &router, DemoState &state, const QString &path, PageBuilder build)
{
    // The builder is copied into the handler because the parameter ends with this call, while
    // `state` is held by reference and so must outlive the router.
    addSignedInRoute(router, state, path,
                     [&state, build](const DemoAccount &account, const DemoRequest &request) {
                         return DemoResponse::html(build(state, account, request));
                     });
}

// Counts behind the dashboard's tiles. They are not shares of one whole: moving and parked come
// from the map's buckets, the next three from the asset's status, so they need not add up to
// `assets`.
struct FleetFigures
{
    int assets = 0;
    int moving = 0;
    int parked = 0;
    int silent = 0;
    int serviceDue = 0;
    int prestartBreaches = 0;
    int tags = 0;
};

FleetFigures figuresOf(const DemoFleet &fleet, const QStringList &assetIds)
{
    FleetFigures figures;
    for (const QString &id : assetIds) {
        const QJsonObject asset = fleet.asset(id);
        const QString status = assetStatus(asset);
        ++figures.assets;
        // As the map's fleet status tile counts them.
        const QStringList buckets = demoFleetStatusBuckets(asset);
        // An asset's buckets are a list, so these two are tested separately from its status, and
        // one asset may raise a bucket count and a status count together.
        figures.moving += buckets.contains(u"moving") ? 1 : 0;
        figures.parked += buckets.contains(u"parked") ? 1 : 0;
        // A prefix test, so each no-comms status counts whatever length of silence it names,
        // "no_comms_72_hours" among them.
        figures.silent += status.startsWith(u"no_comms") ? 1 : 0;
        figures.serviceDue += status == u"service_due" ? 1 : 0;
        figures.prestartBreaches += status == u"pre_start_breach" ? 1 : 0;
        // Adds the number of beacons on the asset, not one per asset: two assets with 3 and 2
        // beacons give 5. A missing list reads as an empty array and adds nothing.
        figures.tags += asset.value("bluetooth_beacons").toArray().size();
    }
    return figures;
}

// One dashboard tile. `tone` is an extra CSS class and may be empty; label and hint go into the
// markup unescaped, so callers pass fixed text or numbers.
QString kpi(const QString &label, int value, const QString &hint, const char *tone = "")
{
    // The hint goes in last, so a percent sign in it, as percentOf() produces, is not searched for
    // place markers by a later arg().
    return QStringLiteral("<div class=\"kpi %1\"><div class=\"label\">%2</div>"
                          "<div class=\"value\">%3</div><div class=\"hint\">%4</div></div>")
        .arg(QLatin1String(tone), label)
        .arg(value)
        .arg(hint);
}

// Share of the fleet as a whole percentage, rounded down. An empty fleet gets a plain "0%", which
// also avoids dividing by zero.
QString percentOf(int part, int whole)
{
    // Multiplying before dividing keeps the integer result useful: 3 of 8 gives 300 / 8 = 37,
    // where 3 / 8 first would give 0.
    return whole == 0 ? QStringLiteral("0%")
                      : QStringLiteral("%1% of the fleet").arg(part * 100 / whole);
}

// Table rows for at most eight assets that need attention, in the order of `assetIds` and not by
// how serious they are. With no such asset the result is empty and the table body stays blank.
QString attentionRows(const DemoFleet &fleet, const QStringList &assetIds)
{
    // Narrower than the tiles: of the no-comms statuses just the 72 hour one is listed here, so
    // the "No comms" tile can count assets that have no row. "immobilised" is the reverse case,
    // listed here without a tile.
    static const QStringList worrying {
        QStringLiteral("pre_start_breach"), QStringLiteral("no_comms_72_hours"),
        QStringLiteral("immobilised"), QStringLiteral("service_due")};
    QString rows;
    int shown = 0;
    for (const QString &id : assetIds) {
        const QJsonObject asset = fleet.asset(id);
        // Once eight rows are written the loop runs on without adding more, so a ninth match is
        // dropped without a notice on the page.
        if (!worrying.contains(assetStatus(asset)) || shown == 8)
            continue;
        ++shown;
        // Names, references and client names are fleet data and are escaped. All six values go in
        // through one arg() call, so a "%1" inside a name is not taken for a place marker.
        rows += QStringLiteral("<tr><td><strong>%1</strong><div class=\"muted\">%2 · %3</div></td>"
                               "<td>%4</td><td class=\"actions\"><a href=\"%5\">Map</a>"
                               "<a href=\"%6\">History</a></td></tr>")
                    .arg(escapeHtml(asset.value("name").toString()),
                         escapeHtml(asset.value("reference").toString()),
                         escapeHtml(asset.value("client_name").toString()), statusPill(asset),
                         assetMapPath(id), assetHistoryPath(id));
    }
    return rows;
}

// One bar per client, its width the client's share of `total`. The caller passes the asset count
// of the same clients, so the bars compare with the "Assets" tile. Each id must name a client the
// fleet knows, as its pointer is used without a test.
QString clientBars(const DemoFleet &fleet, const QStringList &clientIds, int total)
{
    QString bars;
    for (const QString &clientId : clientIds) {
        const int count = static_cast<int>(fleet.assetsOf({clientId}).size());
        // The number shown is the count and the bar's width a rounded-down percentage: 5 of 12
        // assets shows 5 with a width of 41%. A total of zero gives width 0 instead of a division
        // by zero.
        bars += QStringLiteral("<li><div class=\"row\"><span>%1</span><strong>%2</strong></div>"
                               "<div class=\"bar\"><span style=\"width:%3%\"></span></div></li>")
                    .arg(escapeHtml(fleet.client(clientId)->name))
                    .arg(count)
                    .arg(total == 0 ? 0 : count * 100 / total);
    }
    return bars;
}

// A link card. The texts are written into the page as they stand, so they must already be valid
// HTML; `mark` is the short text shown in place of an icon.
struct Tile
{
    const char *mark;
    const char *title;
    const char *about;
    const char *path;
};

// Each of these also stands in kApps with the same texts and path. The two tables are separate, so
// a changed path or title has to be edited in both.
constexpr Tile kQuickTiles[] = {
    {"LM", "Live map", "Where every asset is now", "/map/"},
    {"AC", "Asset control", "The whole fleet in one list", "/asset-control-2/"},
    {"PS", "Pre-starts", "Checks done before work", "/pre-starts/"},
    {"IT", "Install tracker", "Fit a tracker to an asset", "/installer-page/"},
};

// The page shows the cards in this order. Nothing here looks at the account, so everyone who opens
// the page gets the same cards.
constexpr Tile kApps[] = {
    {"LM", "Live map", "Where every asset is now", "/map/"},
    {"AC", "Asset control", "The whole fleet in one list", "/asset-control-2/"},
    {"LH", "Location history", "Trips and stops of an asset", "/location-history/"},
    {"PS", "Pre-starts", "Checks done before work", "/pre-starts/"},
    {"IN", "Inductions", "Site and equipment inductions", "/inductions/"},
    {"MT", "Maintenance", "Services due and overdue", "/service-reminders/"},
    {"SL", "Shipping logs", "Deliveries and transfers", "/shipping-logs-2/"},
    {"IT", "Install tracker", "Fit a tracker to an asset", "/installer-page/"},
    {"KI", "Kiosk", "Set up a shared kiosk device", "/kiosk/enrol/"},
    {"HE", "Help", "Guides for every app", "/guides/"},
};

// Takes the array by reference so that its length is deduced and the range loop works; a table can
// grow without a count to update.
template<std::size_t N> QString tiles(const Tile (&list)[N])
{
    QString links;
    for (const Tile &tile : list)
        links += QStringLiteral("<a class=\"card-link\" href=\"%1\"><span class=\"mark\">%2</span>"
                                "<span><strong class=\"card-text\">%3</strong>"
                                "<span class=\"about\">%4</span></span></a>")
                     .arg(QLatin1String(tile.path), QLatin1String(tile.mark),
                          QLatin1String(tile.title), QLatin1String(tile.about));
    return links;
}

// Builds the whole page text from one list of assets, which feeds the tiles, the attention table
// and the bars, so their numbers agree within a response.
QString dashboard(DemoState &state, const DemoAccount &account, const DemoRequest &)
{
    const DemoFleet &fleet = state.feature<DemoFleet>();
    // The fleet the map opens on, so that both count the same assets.
    const QStringList clients = fleet.homeClients(account);
    // Everything below works from this list; fetching it again for one section could let that
    // section count a different set.
    const QStringList assetIds = fleet.assetsOf(clients);
    const FleetFigures figures = figuresOf(fleet, assetIds);
    QStringList clientNames;
    // The pointer is used directly, which relies on homeClients() returning just ids the fleet can
    // look up.
    for (const QString &id : clients)
        clientNames.append(fleet.client(id)->name);
    // All six parts are filled by a single arg() call. Chained calls would search the text already
    // inserted, and a client name or a tile containing "%" and a digit could then swallow a later
    // part.
    const QString content
        = QStringLiteral(
              "<div class=\"page-head\"><div><h1>Dashboard</h1>"
              "<p class=\"subtitle\">Signed in as <span class=\"account-name\">%1</span> · %2</p>"
              "</div><a href=\"/map/\">Open the live map →</a></div>\n"
              "<section class=\"kpis\" id=\"fleet-figures\">%3</section>\n"
              "<div class=\"grid\"><section class=\"card\"><div class=\"card-head\">"
              "<h2>Needs attention</h2><a href=\"/asset-control-2/\">All assets</a></div>"
              "<table class=\"data\"><thead><tr><th>Asset</th><th>Status</th><th></th></tr></thead>"
              "<tbody>%4</tbody></table></section>\n"
              "<section class=\"card\"><h2>Assets by client</h2><ul "
              "class=\"bars\">%5</ul></section>"
              "</div>\n<h2>Quick access</h2>\n<div id=\"qa_tiles\">%6</div>")
              .arg(escapeHtml(account.name), escapeHtml(clientNames.join(QStringLiteral(", "))),
                   kpi(QStringLiteral("Assets"), figures.assets,
                       QStringLiteral("%1 tracked tools").arg(figures.tags))
                       + kpi(QStringLiteral("Moving"), figures.moving,
                             percentOf(figures.moving, figures.assets), "good")
                       + kpi(QStringLiteral("Parked"), figures.parked,
                             percentOf(figures.parked, figures.assets), "muted")
                       + kpi(QStringLiteral("No comms"), figures.silent,
                             QStringLiteral("silent for 24 h or more"), "warn")
                       + kpi(QStringLiteral("Service due"), figures.serviceDue,
                             QStringLiteral("book a service"), "warn")
                       + kpi(QStringLiteral("Pre-start breaches"), figures.prestartBreaches,
                             QStringLiteral("operating without a check"), "bad"),
                   attentionRows(fleet, assetIds), clientBars(fleet, clients, figures.assets),
                   tiles(kQuickTiles));
    // Named as the page calls itself: "Home" is the app's own home.
    return platformPage(QStringLiteral("Dashboard"), account, QStringLiteral("/"), content);
}

// The all-apps page: its tiles are the apps, not quick-access favourites.
QString apps(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    const QString content = QStringLiteral("<div class=\"page-head\"><div><h1>All apps</h1>"
                                           "<p class=\"subtitle\">Everything your account can open"
                                           "</p></div></div>\n<div id=\"all_apps\">%1</div>")
                                .arg(tiles(kApps));
    // This page alone hands the navigation state to the layout; the other builders here leave that
    // argument at its default.
    return platformPage(QStringLiteral("Apps"), account, request.path, content,
                        state.feature<DemoNavigation>());
}

// One help entry. `slug` is both the "?topic=" value and part of the row's id, so changing it
// breaks links to the topic. The texts go into the page unescaped.
struct HelpTopic
{
    const char *slug;
    const char *title;
    const char *about;
    const char *steps;
};

// Slugs must be unique and not empty: a repeated one would open two rows at once and give them the
// same id, and an empty one would open whenever no topic is asked for.
constexpr HelpTopic kHelpTopics[] = {
    {"getting-started", "Getting started",
     "Sign in, find your fleet on the live map and open an asset.",
     "Open the live map from the home screen. Every asset of your fleet shows where it last "
     "reported; choose one to see its details, history and pre-starts."},
    {"pre-starts", "Pre-start checks", "Set up check templates and see who completed which check.",
     "Check templates list the questions of each kind of machine. Breaches lists the assets "
     "operating without a passed check."},
    {"installing-a-tracker", "Installing a tracker",
     "Choose the asset, fit the device and confirm its first report.",
     "Open Install tracker, choose the asset without a tracker, fit the device and switch the "
     "asset on: the install completes with its first report."},
    {"figures", "About the figures", "How an asset's statistics are counted.",
     "Figures count the asset's own reports in the window chosen, in the client's time zone; "
     "trips start with the ignition and end after five minutes parked."},
    {"maintenance", "Maintenance", "Service intervals by hours or distance, and reminders.",
     "Rules set a service every so many hours or kilometres; the service schedule lists what "
     "is due across your fleet."},
};

// The help index, or one topic with "?topic=".
QString guides(DemoState &, const DemoAccount &account, const DemoRequest &request)
{
    // No topic in the query becomes an empty string, which matches no slug, so the plain index
    // appears. An unknown topic ends the same way, without an error.
    const QString chosen = request.queryValue(QStringLiteral("topic")).value_or(QString());
    QString rows;
    for (const HelpTopic &topic : kHelpTopics) {
        // The requested value is just compared and never written into the page, so it needs no
        // escaping.
        const bool open = chosen == QLatin1String(topic.slug);
        // "%1" stands twice and arg() replaces both, giving the row id and the link the same slug:
        // "figures" yields "topic-figures" and "?topic=figures". Every topic keeps its row; the
        // chosen one also gets its steps.
        rows += QStringLiteral("<tr id=\"topic-%1\"><td><a href=\"/guides/?topic=%1\"><strong>%2"
                               "</strong></a><div class=\"muted\">%3</div>%4</td></tr>")
                    .arg(QLatin1String(topic.slug), QLatin1String(topic.title),
                         QLatin1String(topic.about),
                         open ? QStringLiteral("<p>%1</p>").arg(QLatin1String(topic.steps))
                              : QString());
    }
    const QString content = QStringLiteral("<div class=\"page-head\"><h1>Help</h1></div>\n"
                                           "<section class=\"card\"><table class=\"data\"><tbody>%1"
                                           "</tbody></table></section>")
                                .arg(rows);
    return platformPage(QStringLiteral("Help"), account, request.path, content);
}

// Fixed markup: the selects are disabled and no account or state value feeds them, so the time
// zone and unit shown here don't follow a change made elsewhere.
QString settings(DemoState &, const DemoAccount &account, const DemoRequest &request)
{
    const QString content = QStringLiteral(
        "<div class=\"page-head\"><h1>System settings</h1></div>\n<section class=\"card\">"
        "<h2>Organisation</h2><label for=\"tz\">Time zone</label>"
        "<select id=\"tz\" disabled><option>Australia/Brisbane</option></select>"
        "<label for=\"units\">Distance unit</label>"
        "<select id=\"units\" disabled><option>Kilometres</option></select>"
        "<p class=\"subtitle\">Settings are read-only on the demo platform.</p></section>");
    return platformPage(QStringLiteral("System settings"), account, request.path, content);
}

// Lists the accounts held by the state when the page is asked for, so an account added while the
// server runs appears on the next load. The role is derived from the superuser flag alone, which
// leaves two possible labels.
QString users(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    QString rows;
    for (const DemoAccount &user : state.accounts())
        rows += QStringLiteral("<tr><td><strong>%1</strong></td><td>%2</td><td>%3</td></tr>")
                    .arg(escapeHtml(user.name), escapeHtml(user.email),
                         user.isSuperuser ? QStringLiteral("Administrator")
                                          : QStringLiteral("Fleet manager"));
    const QString content
        = QStringLiteral("<div class=\"page-head\"><h1>Users &amp; permissions</h1></div>\n"
                         "<section class=\"card\"><table class=\"data\"><thead><tr><th>Name</th>"
                         "<th>E-mail</th><th>Role</th></tr></thead><tbody>%1</tbody></table>"
                         "</section>")
              .arg(rows);
    return platformPage(QStringLiteral("Users & permissions"), account, request.path, content);
}

// Static text that reads nothing from the state; the account and path serve the surrounding
// layout.
QString kioskEnrol(DemoState &, const DemoAccount &account, const DemoRequest &request)
{
    const QString content = QStringLiteral(
        "<div class=\"page-head\"><h1>Kiosk enrolment</h1></div>\n<section class=\"card\">"
        "<p>A kiosk is a shared device at a depot where operators complete their pre-start "
        "checks without signing in.</p><p class=\"subtitle\">The demo platform has no kiosk "
        "devices to enrol.</p></section>");
    return platformPage(QStringLiteral("Kiosk enrolment"), account, request.path, content);
}

// Takes no account and uses the bare htmlPage() instead of platformPage(), whose layout needs a
// signed-in account.
DemoResponse login()
{
    const QString body = QStringLiteral("<h1>Sign in</h1>\n"
                                        "<p>Your session has ended. "
                                        "Sign in again from the app.</p>");
    return DemoResponse::html(htmlPage(QStringLiteral("Sign in"), body));
}

// Serves the logo from the program's Qt resources, not from a file on disk.
DemoResponse brandLogo()
{
    // Read once, on the first request, and kept until the process ends. If the resource can't be
    // opened, the empty result is kept just the same and is not tried again.
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(":/demo_platform/brand_logo.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Clients may reuse their copy for 86400 seconds, which is one day.
    return DemoResponse::image(bytes, "image/png", "max-age=86400");
}

// The dashboard, held back half-way when a test asks for a slow page.
DemoResponse dashboardResponse(DemoState &state, const DemoAccount &account,
                               const DemoRequest &request)
{
    DemoResponse response = DemoResponse::html(dashboard(state, account, request));
    // Read on each request, so a test can change the pause between two loads. Zero or less sends
    // the page in one piece.
    const std::chrono::milliseconds pause = state.knobs.dashboardPause;
    if (pause.count() <= 0)
        return response;
    // Split by bytes, not characters: 10001 bytes become 5000 and 5001. The cut may fall inside a
    // tag or a multi-byte character such as "→", so the text is sure to be whole only once both
    // parts are joined.
    const qsizetype half = response.body.size() / 2;
    // Carries the two halves, the pause and the full size, all taken from the body while it is
    // still filled.
    response.stream = DemoBodyStream {
        {response.body.left(half), response.body.mid(half)}, pause, response.body.size()};
    // Must follow the lines above, which read the body. Clearing it leaves the stream as the one
    // place that holds the page.
    response.body.clear();
    return response;
}

} // namespace

// Connects each path to its builder. The handlers keep a reference to `state`, so it has to live
// as long as the router does.
void registerPagesRoutes(Router &router, DemoState &state)
{
    addSignedInRoute(router, state, QStringLiteral("/"),
                     [&state](const DemoAccount &account, const DemoRequest &request) {
                         return dashboardResponse(state, account, request);
                     });
    addSignedInRoute(router, state, QStringLiteral("/apps/"),
                     [&state](const DemoAccount &account, const DemoRequest &request) {
                         // Looked up per request, so a test can make the page fail and recover
                         // while the server runs. Any value but 200 is answered as an error before
                         // the page is built.
                         const int status = state.feature<DemoNavigation>().appsPageStatus;
                         if (status != 200)
                             return DemoResponse::error(status);
                         return DemoResponse::html(apps(state, account, request));
                     });
    // These four always answer with a page, so the shorter addPage() is enough for them.
    addPage(router, state, QStringLiteral("/guides/"), guides);
    addPage(router, state, QStringLiteral("/settings/"), settings);
    addPage(router, state, QStringLiteral("/users-2/"), users);
    addPage(router, state, QStringLiteral("/kiosk/enrol/"), kioskEnrol);
    // The sign-in page and the logo are added to the router directly, without the signed-in
    // wrapper: a visitor whose session has ended must still be able to load them.
    router.add("GET", QStringLiteral("/login/"), [](const DemoRequest &) { return login(); });
    router.add("GET", kBrandLogoPath, [](const DemoRequest &) { return brandLogo(); });
}
