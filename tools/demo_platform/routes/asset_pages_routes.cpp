// The platform's pages about assets, drawn from the fixture fleet: asset
// control and one asset's settings, location history, maintenance,
// pre-starts, inductions, shipping logs and the tracker installer.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/prestart_history_routes.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <functional>
#include <optional>

namespace {

// The page, or the status that refuses it.
struct Page
{
    // Complete page markup. The builders below run it through platformPage before returning it,
    // and addPage sends it on unchanged.
    QString html;
    // Stays 200 when a builder returns only the markup, as in `return {platformPage(...)}`. The
    // pages about a single asset pass 404 as the second value when the asset is refused.
    int status = 200;
};

using PageBuilder
    = std::function<Page(const DemoFleet &, const DemoAccount &, const DemoRequest &)>;

// Turns a builder into a route for signed-in accounts, so a builder only has to produce markup and
// a status. The handler holds a reference to the state, which must therefore outlive the router,
// and its own copy of the builder.
void addPage(Router &router, DemoState &state, const QString &path, PageBuilder build)
{
    addSignedInRoute(router, state, path,
                     [&state, build](const DemoAccount &account, const DemoRequest &request) {
                         // The fleet is looked up on each request, not at registration, so a page
                         // shows the fixture as it stands when it is asked for.
                         const Page page = build(state.feature<DemoFleet>(), account, request);
                         return DemoResponse::html(page.html, page.status);
                     });
}

// Ids of the assets a list page may show: those of the clients the account can see. Lists that
// walk the fleet go through here, while pages for one named asset use requestedAsset, so a change
// to the access rule has to hold in both.
QStringList visibleAssets(const DemoFleet &fleet, const DemoAccount &account)
{
    return fleet.assetsOf(fleet.visibleClients(account));
}

// Reads "receive_time" from the asset's nested location. A missing location yields an empty
// object, then an empty string, then an invalid QDateTime, so callers must test isValid() before
// doing arithmetic with it.
QDateTime reportTime(const QJsonObject &asset)
{
    return QDateTime::fromString(
        asset.value("location").toObject().value("receive_time").toString(), Qt::ISODateWithMs);
}

// Age of the last report relative to now. An asset without a readable report time gives "never"
// and does not reach timeAgo.
QString lastSeen(const QJsonObject &asset)
{
    const QDateTime reported = reportTime(asset);
    return reported.isValid() ? timeAgo(reported, QDateTime::currentDateTimeUtc())
                              : QStringLiteral("never");
}

// Builds only the markup; each caller adds the 404 itself. The text is the same for an id that
// does not exist and for one that belongs to another client, so the answer does not tell the two
// apart.
QString unknownAsset(const DemoAccount &account, const DemoRequest &request)
{
    return platformPage(QStringLiteral("Asset not found"), account, request.path,
                        heading(QStringLiteral("Asset not found"),
                                QStringLiteral("This asset does not exist or is not one of your "
                                               "clients'. <a href=\"/asset-control-2/\">Back to "
                                               "the assets</a>")));
}

// The asset named by "asset_id" when the account may see it.
std::optional<QJsonObject> requestedAsset(const DemoFleet &fleet, const DemoAccount &account,
                                          const DemoRequest &request)
{
    // An absent parameter becomes an empty id and takes the same route as an unknown one.
    const QString id = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    const QJsonObject asset = fleet.asset(id);
    // The fleet's empty object means there is no such asset. That test comes first, so the client
    // lookup and the permission check run only for an asset that was found.
    if (asset.isEmpty() || !fleet.mayView(account, fleet.clientOf(id)))
        return std::nullopt;
    return asset;
}

// The fixture keeps "id" as a JSON number, while links and form fields need text. A missing or
// non-integer id would come out as "0".
QString assetId(const QJsonObject &asset)
{
    return QString::number(asset.value("id").toInteger());
}

// One row per visible asset. The heading counts the same id list the loop walks, so the number and
// the rows agree.
Page assetControl(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    const QStringList ids = visibleAssets(fleet, account);
    QString rows;
    for (const QString &id : ids) {
        const QJsonObject asset = fleet.asset(id);
        // assetCell stands directly inside the row and supplies the whole first cell, which is why
        // %1 has no td around it here. All eight strings go into a single arg() call, so a percent
        // sign followed by a digit in an address or a client name is not taken for a placeholder.
        rows += QStringLiteral(
                    "<tr>%1<td>%2<div class=\"muted\">%3</div></td><td>%4</td>"
                    "<td>%5<div class=\"muted\">%6</div></td>"
                    "<td class=\"actions\"><a href=\"%7\">Map</a><a href=\"%8\">History</a>"
                    "</td></tr>")
                    .arg(assetCell(asset), escapeHtml(asset.value("client_name").toString()),
                         escapeHtml(asset.value("site_name").toString()), statusPill(asset),
                         lastSeen(asset),
                         escapeHtml(asset.value("location").toObject().value("address").toString()),
                         assetMapPath(id), assetHistoryPath(id));
    }
    const QString content
        = heading(QStringLiteral("Asset control"), QStringLiteral("%1 assets").arg(ids.size()))
        + table(QStringLiteral("<th>Asset</th><th>Client</th><th>Status</th><th>Last report</th>"
                               "<th></th>"),
                rows);
    return {platformPage(QStringLiteral("Asset control"), account, request.path, content)};
}

// Without an asset: a choice of asset. With one: its last trip, stop by stop,
// walked back from where it last reported.
Page locationHistory(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    // Tests only whether the parameter is present. "?asset_id=" with nothing after it counts as
    // present, so it goes on to the asset check below and not to the chooser.
    if (!request.queryValue(QStringLiteral("asset_id"))) {
        QString options;
        for (const QString &id : visibleAssets(fleet, account))
            options += QStringLiteral("<option value=\"%1\">%2</option>")
                           .arg(id, escapeHtml(fleet.asset(id).value("name").toString()));
        // The form uses GET and points back at this page's own path. Choosing an asset therefore
        // repeats the request with asset_id set, which leads to the second half of this function.
        // The select's name must stay "asset_id" for that to work.
        const QString content = heading(QStringLiteral("Location history"),
                                        QStringLiteral("Trips and stops of one asset"))
            + QStringLiteral(
                  "<section class=\"card\"><form method=\"get\" action=\"/location-history/\">"
                  "<label for=\"asset\">Asset</label><select id=\"asset\" name=\"asset_id\">"
                  "%1</select> <button type=\"submit\">Show</button></form></section>")
                  .arg(options);
        return {platformPage(QStringLiteral("Location history"), account, request.path, content)};
    }
    // The id comes from the query and may name any asset, even though the chooser offers only
    // visible ones, so access is checked again here.
    const auto asset = requestedAsset(fleet, account, request);
    if (!asset)
        return {unknownAsset(account, request), 404};
    const QJsonObject location = asset->value("location").toObject();
    const QDateTime last = reportTime(*asset);
    QString rows;
    // Up to eight rows, newest first. The validity test sits in the loop condition, so an asset
    // that never reported gets a table with headings and no rows.
    for (int stop = 0; last.isValid() && stop < 8; ++stop) {
        // Stops lie 23 minutes apart, counted back from the last report: stop 3 is 3 * 23 * 60 =
        // 4140 seconds, or 69 minutes, earlier, and the last one, stop 7, is 161 minutes earlier.
        const QDateTime at = last.addSecs(-stop * 23 * 60);
        // The first arg() call fills %1 and %2, and the numeric ones that follow each take the
        // lowest placeholder left, so their order matters. Times are shown at a fixed UTC+10. Stop
        // 0 has the reported position and speed; later ones are computed: stop 3 lies 0.012
        // degrees lower in latitude and 0.009 higher in longitude, at 35 + 51 % 45 = 41 km/h. The
        // made-up speeds stay between 35 and 79.
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3, %4</td><td>%5 km/h</td></tr>")
                    .arg(at.toOffsetFromUtc(10 * 3600).toString(QStringLiteral("d MMM, h:mm ap")),
                         escapeHtml(location.value("address").toString()))
                    .arg(location.value("latitude").toDouble() - stop * 0.004, 0, 'f', 5)
                    .arg(location.value("longitude").toDouble() + stop * 0.003, 0, 'f', 5)
                    .arg(stop == 0 ? location.value("speed").toInt() : 35 + (stop * 17) % 45);
    }
    const QString id = assetId(*asset);
    const QString content
        = heading(asset->value("name").toString(),
                  QStringLiteral("%1 · <a href=\"%2\">Show on the map</a>")
                      .arg(escapeHtml(asset->value("reference").toString()), assetMapPath(id)))
        + table(QStringLiteral("<th>Time</th><th>Place</th><th>Position</th><th>Speed</th>"), rows);
    return {platformPage(QStringLiteral("Location history"), account, request.path, content)};
}

// Lists the visible assets for which assetServiceDue holds. The pill is fixed text, because an
// asset that is not due never gets a row.
Page serviceReminders(const DemoFleet &fleet, const DemoAccount &account,
                      const DemoRequest &request)
{
    QString rows;
    for (const QString &id : visibleAssets(fleet, account)) {
        const QJsonObject asset = fleet.asset(id);
        // The due rule belongs to the fleet helper; repeating it here could make this page
        // disagree with other users of that helper.
        if (!assetServiceDue(asset))
            continue;
        rows += QStringLiteral("<tr>%1<td>%2</td><td><span class=\"pill warn\">Due now</span></td>"
                               "<td class=\"actions\"><a href=\"%3\">History</a></td></tr>")
                    .arg(assetCell(asset), escapeHtml(asset.value("site_name").toString()),
                         assetHistoryPath(id));
    }
    const QString content
        = heading(QStringLiteral("Maintenance"), QStringLiteral("Services due across your fleet"))
        + table(QStringLiteral("<th>Asset</th><th>Site</th><th>Service</th><th></th>"), rows);
    return {platformPage(QStringLiteral("Maintenance"), account, request.path, content)};
}

// "Scan sticker" asks the app's scanner for a sticker code and opens that
// pre-start; the status line tells tests (and people) what came back.
const QString kScanStickerButton = QStringLiteral(R"HTML(
<p><button type="button" id="scan-sticker">Scan sticker</button>
<output id="scan-status"></output></p>
<script>
document.getElementById('scan-sticker').addEventListener('click', function () {
    var status = document.getElementById('scan-status');
    var bridge = window.__corvessenBridge;
    if (!bridge) {
        status.textContent = 'Scanning needs the Corvessen app.';
        return;
    }
    bridge.call('scan', {type: 'sticker'}).then(function (answer) {
        var code = answer && typeof answer.value === 'string' ? answer.value : '';
        if (!code) {
            status.textContent = answer && answer.error ? answer.error : 'No code scanned.';
            return;
        }
        window.location.href = '/pre-start/?pre_start_id=' + encodeURIComponent(code);
    });
});
</script>
)HTML");

// The list of today's checks. It also serves "/pre-start/" when no asset is named, because
// prestart hands such requests over to it.
Page prestarts(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    QString rows;
    for (const QString &id : visibleAssets(fleet, account)) {
        const QJsonObject asset = fleet.asset(id);
        const QString status = assetStatus(asset);
        // Only statuses that begin with "pre_start" describe a check. Assets in any other status
        // are left out of the table.
        if (!status.startsWith(u"pre_start"))
            continue;
        // Just the one breach status reads as "Not done"; whatever else carries the prefix is
        // shown as "Passed". A new status with this prefix would count as passed unless it is
        // handled here.
        const bool breach = status == u"pre_start_breach";
        rows += QStringLiteral("<tr>%1<td>%2</td><td>%3</td><td class=\"actions\">"
                               "<a href=\"%4\">Open</a></td></tr>")
                    .arg(assetCell(asset),
                         breach ? QStringLiteral("<span class=\"pill bad\">Not done</span>")
                                : QStringLiteral("<span class=\"pill good\">Passed</span>"),
                         lastSeen(asset), assetPrestartPath(id));
    }
    // The extra links are built for the first visible asset, whether or not it has a row in the
    // table. The empty check is required, because first() must not be called on an empty list.
    const QStringList shown = visibleAssets(fleet, account);
    const QString content = heading(QStringLiteral("Pre-starts"), QStringLiteral("Today's checks"))
        + kScanStickerButton + (shown.isEmpty() ? QString() : demoPrestartLinkExtras(shown.first()))
        + table(QStringLiteral("<th>Asset</th><th>Result</th><th>When</th><th></th>"), rows);
    return {platformPage(QStringLiteral("Pre-starts"), account, request.path, content)};
}

// One asset's checklist, or the list page when asset_id is absent. An asset_id that is unknown or
// not visible gives a 404 and does not fall back to the list.
Page prestart(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    if (!request.queryValue(QStringLiteral("asset_id")))
        return prestarts(fleet, account, request);
    const auto asset = requestedAsset(fleet, account, request);
    if (!asset)
        return {unknownAsset(account, request), 404};
    // The same fixed items for each asset, none of them ticked. They are wrapped as QLatin1String
    // without escaping, so a new label must be Latin-1 text without HTML special characters.
    static const char *const checks[]
        = {"Tyres and wheels", "Lights and indicators", "Fluid levels", "Brakes",
           "Seat belt",        "Fire extinguisher"};
    QString items;
    for (const char *check : checks)
        items += QStringLiteral("<li><span>%1</span><span class=\"pill\">Not checked</span></li>")
                     .arg(QLatin1String(check));
    const QString content = heading(QStringLiteral("Pre-start: ") + asset->value("name").toString(),
                                    escapeHtml(asset->value("reference").toString()))
        + QStringLiteral("<section class=\"card\"><div class=\"notice\">Complete this check on the "
                         "device at the asset.</div><ul class=\"checklist\">%1</ul></section>")
              .arg(items);
    return {platformPage(QStringLiteral("Pre-start"), account, request.path, content)};
}

// The fleet parameter is unnamed because the courses are fixed text; it remains in the signature
// so that the function fits PageBuilder. Every signed-in account sees the same three rows.
Page inductions(const DemoFleet &, const DemoAccount &account, const DemoRequest &request)
{
    // Each entry holds course, place and completion, in the order of the table's headings.
    static const char *const courses[][3] = {
        {"Site safety", "North depot", "12 of 14 staff"},
        {"Excavator operation", "South depot", "5 of 6 operators"},
        {"Working at heights", "All sites", "9 of 14 staff"},
    };
    QString rows;
    for (const auto &course : courses)
        rows += QStringLiteral("<tr><td><strong>%1</strong></td><td>%2</td><td>%3</td></tr>")
                    .arg(QLatin1String(course[0]), QLatin1String(course[1]),
                         QLatin1String(course[2]));
    const QString content
        = heading(QStringLiteral("Inductions"), QStringLiteral("Courses and who completed them"))
        + table(QStringLiteral("<th>Course</th><th>Where</th><th>Completed</th>"), rows);
    return {platformPage(QStringLiteral("Inductions"), account, request.path, content)};
}

// Derives its logs from the visible assets and stores nothing, so the same fleet and account
// produce the same logs again.
Page shippingLogs(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    const QStringList ids = visibleAssets(fleet, account);
    QString rows;
    // Takes every sixth asset up to index 54, which gives at most ten rows; an account with 13
    // assets gets three, from indexes 0, 6 and 12.
    for (int i = 0; i < ids.size() && i < 60; i += 6) {
        const QJsonObject asset = fleet.asset(ids.at(i));
        // The log number goes in through its own arg() call, since the call with several arguments
        // accepts only strings; that one then fills %2 to %5. Index 6 becomes SL-2406. As i grows
        // by six, i % 12 is zero on every other row: 0 and 12 are in transit, 6 and 18 delivered.
        rows
            += QStringLiteral("<tr><td>SL-%1</td>%2<td>%3 → %4</td><td>%5</td></tr>")
                   .arg(2400 + i)
                   .arg(assetCell(asset), escapeHtml(asset.value("site_name").toString()),
                        escapeHtml(asset.value("customer_name").toString()),
                        i % 12 == 0 ? QStringLiteral("<span class=\"pill info\">In transit</span>")
                                    : QStringLiteral("<span class=\"pill good\">Delivered</span>"));
    }
    const QString content
        = heading(QStringLiteral("Shipping logs"), QStringLiteral("Deliveries and transfers"))
        + table(QStringLiteral("<th>Log</th><th>Asset</th><th>Route</th><th>State</th>"), rows);
    return {platformPage(QStringLiteral("Shipping logs"), account, request.path, content)};
}

// One asset's settings: what it is called, how its tracker reports and the
// limits its alerts use.
Page assetSettings(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    // asset_id is required here: without it the request ends in the 404 below, as there is no
    // chooser on this page.
    const auto asset = requestedAsset(fleet, account, request);
    if (!asset)
        return {unknownAsset(account, request), 404};
    // Makes one labelled input. The id serves as the label's target, the element id and the
    // submitted name, so it must be unique within the form. It is inserted as it is, while label
    // and value are escaped.
    const auto field = [](const QString &label, const QString &id, const QString &value) {
        return QStringLiteral("<p><label for=\"%1\">%2</label><br><input id=\"%1\" name=\"%1\" "
                              "value=\"%3\"></p>")
            .arg(id, escapeHtml(label), escapeHtml(value));
    };
    // The form sends a GET request to this same page. A GET form replaces the query with its own
    // fields, so the hidden asset_id is what keeps the asset selected after a submit. Name and
    // registration come from the fixture; the speed limit and the interval are the same constants
    // for each asset.
    const QString content = heading(asset->value("name").toString(),
                                    QStringLiteral("Asset settings · %1")
                                        .arg(escapeHtml(asset->value("reference").toString())))
        + QStringLiteral("<section class=\"card\"><form method=\"get\" action=\"/asset_settings/\">"
                         "<input type=\"hidden\" name=\"asset_id\" value=\"%1\">")
              .arg(assetId(*asset))
        + field(QStringLiteral("Name"), QStringLiteral("name"), asset->value("name").toString())
        + field(QStringLiteral("Registration"), QStringLiteral("registration"),
                asset->value("registration").toString())
        + field(QStringLiteral("Speed limit (km/h)"), QStringLiteral("speed_limit"),
                QStringLiteral("100"))
        + field(QStringLiteral("Reporting interval (s)"), QStringLiteral("interval"),
                QStringLiteral("60"))
        + QStringLiteral("<button type=\"submit\">Save settings</button></form></section>");
    return {platformPage(QStringLiteral("Asset settings"), account, request.path, content)};
}

// The assets that carry no tracker yet, each with the way to fit one; with
// "?asset_id=" the steps for that asset.
Page installer(const DemoFleet &fleet, const DemoAccount &account, const DemoRequest &request)
{
    // Presence of the parameter picks the mode: the fitting steps for one asset, or the list. The
    // links in the list below lead back here with asset_id set.
    if (request.queryValue(QStringLiteral("asset_id"))) {
        const auto asset = requestedAsset(fleet, account, request);
        if (!asset)
            return {unknownAsset(account, request), 404};
        const QString content = heading(QStringLiteral("Install tracker"),
                                        QStringLiteral("Fit a tracker to %1")
                                            .arg(escapeHtml(asset->value("name").toString())))
            + QStringLiteral("<section class=\"card\"><ol id=\"install-steps\">"
                             "<li>Scan the code on the tracker with the app.</li>"
                             "<li>Fit it to %1 (%2) and switch the asset on.</li>"
                             "<li>The install completes with the tracker's first report.</li>"
                             "</ol><p><a href=\"/installer-page/\">Back to the assets without a "
                             "tracker</a></p></section>")
                  .arg(escapeHtml(asset->value("name").toString()),
                       escapeHtml(asset->value("reference").toString()));
        return {platformPage(QStringLiteral("Install tracker"), account, request.path, content)};
    }
    QString rows;
    for (const QString &id : visibleAssets(fleet, account)) {
        const QJsonObject asset = fleet.asset(id);
        // The model value "no_tracker" marks an asset without a device. An asset with any other
        // model, or with none given, is skipped.
        if (asset.value("model").toString() != u"no_tracker")
            continue;
        rows += QStringLiteral("<tr>%1<td>%2</td><td class=\"actions\"><a "
                               "href=\"/installer-page/?asset_id=%3\">Fit tracker</a>"
                               "<a href=\"%4\">History</a></td></tr>")
                    .arg(assetCell(asset), escapeHtml(asset.value("site_name").toString()), id,
                         assetHistoryPath(id));
    }
    const QString content
        = heading(
              QStringLiteral("Install tracker"),
              QStringLiteral("Fit a tracker, switch the asset on and wait for its first report"))
        + QStringLiteral("<div class=\"notice\">Scan the code on the tracker with the app, then "
                         "choose the asset it is fitted to.</div>")
        + table(QStringLiteral("<th>Asset without a tracker</th><th>Site</th><th></th>"), rows);
    return {platformPage(QStringLiteral("Install tracker"), account, request.path, content)};
}

} // namespace

// Binds each path to its builder. Several paths also appear as literals in the markup above: the
// forms submit to "/location-history/" and "/asset_settings/", and the installer links to
// "/installer-page/". Renaming one here means changing those as well.
void registerAssetPagesRoutes(Router &router, DemoState &state)
{
    addPage(router, state, QStringLiteral("/asset-control-2/"), assetControl);
    addPage(router, state, QStringLiteral("/asset_settings/"), assetSettings);
    addPage(router, state, QStringLiteral("/location-history/"), locationHistory);
    addPage(router, state, QStringLiteral("/service-reminders/"), serviceReminders);
    // The plural path always shows the list; the singular one below shows a single asset's
    // checklist when asset_id is given.
    addPage(router, state, QStringLiteral("/pre-starts/"), prestarts);
    addPage(router, state, QStringLiteral("/pre-start/"), prestart);
    addPage(router, state, QStringLiteral("/inductions/"), inductions);
    addPage(router, state, QStringLiteral("/shipping-logs-2/"), shippingLogs);
    addPage(router, state, QStringLiteral("/installer-page/"), installer);
}
