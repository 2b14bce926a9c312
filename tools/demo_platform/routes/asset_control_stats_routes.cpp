// The statistics pages with their e-mail reports, and the change socket's
// gate.
#include "tools/demo_platform/routes/asset_control_fixture.h"

namespace demo_asset_control {

// The order here is the order of the tiles on the page. Each key does three jobs: it marks the
// section, it is the tile value its loader asks for, and it is what statsTile accepts. A key added
// here without its own branch in tileHtml would show the fuel figures, because that is where
// tileHtml ends up.
const QList<QPair<QString, QString>> kStatTiles {
    {QStringLiteral("activity"), QStringLiteral("Activity")},
    {QStringLiteral("utilisation"), QStringLiteral("Utilisation")},
    {QStringLiteral("trips"), QStringLiteral("Recent trips")},
    {QStringLiteral("faults"), QStringLiteral("Faults")},
    {QStringLiteral("speeding"), QStringLiteral("Speeding")},
    {QStringLiteral("driver_behaviour"), QStringLiteral("Driver behaviour")},
    {QStringLiteral("fuel"), QStringLiteral("Fuel use")},
};

// Page, tile and report requests all pass through here, and get either the account with the asset
// id or a finished reply to return as it is. The order of the checks decides which reply wins: a
// switched failure answers even without a session, while a canned reply goes only to a request
// that passed every check.
std::variant<QPair<const DemoAccount *, QString>, DemoResponse>
admitStats(DemoState &state, const DemoRequest &request, const QString &route)
{
    DemoAssetControl &panel = control(state);
    // A route without an entry yields 0, which counts as no failure; any other value becomes the
    // status of the reply.
    if (const int status = panel.failures.value(route))
        return DemoResponse::html(htmlPage(QStringLiteral("Failure"), QStringLiteral("<p>No.</p>")),
                                  status);
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    // Only a POST needs the token, so the page and its tiles load with a plain GET. A POST without
    // a session has already been sent to the login by now and does not get this 403.
    if (request.method == "POST" && !DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    const QString assetId = request.queryValue("id").value_or(QString());
    // A missing scope compares unequal to "asset" and a missing id is looked up as an empty
    // string, so both lead to the 404 of an unknown asset.
    if (request.queryValue("scope") != QStringLiteral("asset")
        || platformAsset(state, assetId).isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    // Reading statistics asks for the same permission as changing the asset.
    if (!mayChange(state, *account, assetId))
        return DemoResponse::error(403, QStringLiteral("This asset is not yours."));
    // Callers return this reply just like a refusal. With a canned reply set, statsTile therefore
    // does not look at the tile key and statsEmail records no report.
    if (panel.cannedReplies.contains(route))
        return DemoResponse::html(QString::fromUtf8(panel.cannedReplies.value(route)));
    return QPair<const DemoAccount *, QString> {account, assetId};
}

// Builds only the frame: each tile is an empty box that fetches its own content from the tile
// route once it is in the page. The scope and id go into each of those addresses because
// admitStats checks every tile request anew.
DemoResponse statsPage(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitStats(state, request, DemoAssetControl::kStats);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const QString assetId = std::get<0>(admitted).second;
    QString html = QStringLiteral("<div class=\"ac2-stats\">");
    // This form of arg fills all the markers in one pass, so %1 can stand both in data-tile and in
    // the address, and a percent sign inside a value is not taken for another marker.
    for (const auto &[key, title] : kStatTiles)
        html += QStringLiteral("<section class=\"ac2-stat-tile\" data-tile=\"%1\">"
                               "<div class=\"ac2-stat-tile__head\"><span>%2</span></div>"
                               "<div hx-get=\"%3?tile=%1&amp;scope=asset&amp;id=%4\" "
                               "hx-trigger=\"load\"></div></section>")
                    .arg(key, escapeHtml(title), DemoAssetControl::kStatsTile, assetId);
    html += QStringLiteral("</div>");
    return DemoResponse::html(html);
}

// Builds the lower part of a tile: the window choice, the report button, the tracker chip, the
// asset link and the note. The report argument is the route the button posts to, and an empty one
// leaves the button out, as the activity and utilisation tiles do.
QString footOf(const QString &window, const QString &assetId, const QString &report)
{
    QString foot = QStringLiteral("<div class=\"ac2-tile-foot\"><select name=\"window\">");
    // A window of "30d" marks the second option as selected. A value outside the three marks none,
    // and the browser then shows the first.
    for (const auto &[value, label] :
         {std::pair {"7d", "Last 7 days"}, std::pair {"30d", "Last 30 days"},
          std::pair {"90d", "Last 90 days"}})
        foot += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                    .arg(QLatin1StringView(value),
                         window == QLatin1StringView(value) ? QStringLiteral(" selected")
                                                            : QString(),
                         QLatin1StringView(label));
    foot += QStringLiteral("</select>");
    if (!report.isEmpty())
        foot += QStringLiteral("<button hx-post=\"%1\" hx-vals='{\"window\": \"%2\", \"asset\": "
                               "\"%3\"}'>E-mail report</button>")
                    .arg(report, window, assetId);
    foot += QStringLiteral("<span class=\"ac2-chip ac2-chip--ok\" style=\"background: #e8f5ee; "
                           "color: #1e8449\">Tracker online</span>"
                           "<a class=\"ac2-chip\" href=\"/asset-control-2/?asset_id=%1\">Open "
                           "asset</a>"
                           "<div class=\"ac2-tile-foot__note\">Times in Australia/Brisbane. "
                           "<a href=\"/guides/?topic=figures\">About these figures</a></div></div>")
                .arg(assetId);
    return foot;
}

// Picks the content by key and treats whatever is left over as fuel, so the caller must have
// checked the key first. Only the fuel part changes state, by counting down the loads still to be
// answered as preparing.
QString tileHtml(DemoState &state, const QString &key, const QString &assetId,
                 const DemoRequest &request)
{
    // The window is carried into the foot and the fuel reload, but the figures do not depend on
    // it: 7 and 90 days show the same numbers.
    const QString window = request.queryValue("window").value_or(QStringLiteral("7d"));
    // The distance from the first asset id varies the figures between assets and keeps them the
    // same on each load. At distance 25 the activity tile shows 12 + 5 = 17 trips and 30 + 1 = 31
    // hours, and the fuel tile 120 + 25 = 145 litres.
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    // The calls to arg are chained, and each one fills the lowest marker left in the text so far.
    // The foot goes in last because it carries the window from the request, which a later arg
    // would search for markers again.
    if (key == u"activity")
        return QStringLiteral(
                   "<div class=\"ac2-tile-hero ac2-tile-hero--ok\"><div "
                   "class=\"ac2-tile-hero__num\">%1</div><div class=\"ac2-tile-hero__lbl\">Trips"
                   "<br>this week</div></div><div class=\"ac2-tile-kpis\">"
                   "<div class=\"ac2-tile-kpi ac2-tile-kpi--info\" title=\"Engine on time\"><span "
                   "class=\"ac2-tile-kpi__num\">%2 h</span><span "
                   "class=\"ac2-tile-kpi__lbl\">Engine hours</span></div>"
                   "<div class=\"ac2-tile-kpi ac2-tile-kpi--warn\"><span class=\"ac2-tile-kpi__num "
                   "ac2-tile-kpi__num--text\">Idle</span><span "
                   "class=\"ac2-tile-kpi__lbl\">Now</span></div></div>%3")
            .arg(12 + index % 20)
            .arg(30 + index % 12)
            .arg(footOf(window, assetId, {}));
    // The percent signs in the widths survive arg because no digit follows them.
    if (key == u"utilisation")
        return QStringLiteral(
                   "<div class=\"ac2-tile-bar\"><span class=\"ac2-tile-bar__seg "
                   "ac2-tile-bar__seg--ok\" style=\"width: 55.5%\"></span><span "
                   "class=\"ac2-tile-bar__seg ac2-tile-bar__seg--warn\" style=\"width: "
                   "20%\"></span></div>"
                   "<div class=\"ac2-dbx-row\"><span class=\"ac2-dbx-row__lbl\">Working</span>"
                   "<span class=\"ac2-dbx-row__count\">55%</span><div class=\"ac2-tile-bar\"><span "
                   "class=\"ac2-tile-bar__seg ac2-tile-bar__seg--ok\" style=\"width: 55%; "
                   "background: #1e8449\"></span></div></div>"
                   "<div class=\"ac2-dbx-row\"><span class=\"ac2-dbx-row__lbl\">Idle</span>"
                   "<span class=\"ac2-dbx-row__count\">20%</span><div class=\"ac2-tile-bar\"><span "
                   "class=\"ac2-tile-bar__seg ac2-tile-bar__seg--warn\" style=\"width: "
                   "20%\"></span></div></div>%1")
            .arg(footOf(window, assetId, {}));
    // This tile and the faults tile have no foot, and so no window choice either.
    if (key == u"trips")
        return QStringLiteral(
            "<table><thead><tr><th>Started</th><th>Distance</th><th>Duration</th></tr></thead>"
            "<tbody><tr><td>Mon 08:10</td><td>42 km</td><td>1 h 5 min</td></tr>"
            "<tr><td>Tue 07:55</td><td>18 km</td><td>32 min</td></tr></tbody></table>");
    if (key == u"faults")
        return QStringLiteral("<div class=\"ac2-tile-empty\">No faults in this window.</div>");
    if (key == u"speeding") {
        // The limit is only shown again in the input. The two rows are fixed, so a limit of 100
        // still lists the trip at 84 km/h.
        const QString limit = request.queryValue("limit").value_or(QStringLiteral("80"));
        // Only the exact value "rule" gives the site rule note with its title; a missing source
        // counts as a custom limit.
        const bool rule = request.queryValue("limit_source") == QStringLiteral("rule");
        return QStringLiteral(
                   "<div class=\"ac2-spd-limit\"><input name=\"limit\" value=\"%1\"><span "
                   "class=\"ac2-spd-limit__note\"%2>%3</span></div>"
                   "<table><thead><tr><th>When</th><th>Speed</th><th class=\"ac2-spd-col--map\">Map"
                   "</th></tr></thead><tbody><tr class=\"ac2-tile-table__row--s1\"><td>Mon "
                   "09:12</td><td>104 km/h</td><td class=\"ac2-spd-col--map\">view</td></tr>"
                   "<tr class=\"ac2-tile-table__row--s3\"><td>Wed 14:40</td><td>84 km/h</td><td "
                   "class=\"ac2-spd-col--map\">view</td></tr></tbody></table>%4")
            .arg(limit, rule ? QStringLiteral(" title=\"From the site rule\"") : QString(),
                 rule ? QStringLiteral("Site rule") : QStringLiteral("Custom limit"),
                 footOf(window, assetId, DemoAssetControl::kSpeedingEmail));
    }
    if (key == u"driver_behaviour")
        return QStringLiteral(
                   "<div class=\"ac2-tile-kpis\"><div class=\"ac2-tile-kpi ac2-tile-kpi--danger\">"
                   "<span class=\"ac2-tile-kpi__num\">3</span><span "
                   "class=\"ac2-tile-kpi__lbl\">Harsh braking</span></div><div "
                   "class=\"ac2-tile-kpi ac2-tile-kpi--ok\"><span "
                   "class=\"ac2-tile-kpi__num\">92</span><span class=\"ac2-tile-kpi__lbl\">Score"
                   "</span></div></div>%1")
            .arg(footOf(window, assetId, DemoAssetControl::kDriverEmail));
    // Fuel: prepared on demand, ready after the loads the switch allows.
    DemoAssetControl &panel = control(state);
    // The counter belongs to the panel, not to an asset or a session, so every fuel load uses up
    // one. Set to 2, the first two loads answer as preparing and the third shows the figure. Each
    // preparing reply brings an element that asks again after six seconds, with the scope and id
    // that admitStats needs.
    if (panel.preparingTileLoads > 0) {
        --panel.preparingTileLoads;
        return QStringLiteral("<div class=\"ac2-tile-loading\">Preparing fuel figures…</div>"
                              "<div hx-get=\"%1?tile=fuel&amp;scope=asset&amp;id=%2&amp;window=%3"
                              "&amp;refresh=1\" hx-trigger=\"load delay:6s\"></div>")
            .arg(DemoAssetControl::kStatsTile, assetId, window);
    }
    return QStringLiteral(
               "<div class=\"ac2-tile-hero\"><div class=\"ac2-tile-hero__num\">%1 L</div>"
               "<div class=\"ac2-tile-hero__lbl\">Fuel used</div></div>")
        .arg(120 + index % 80);
}

DemoResponse statsTile(DemoState &state, const DemoRequest &request)
{
    // Admission comes before the key check, so an unknown tile gets its 404 only when the session
    // and the asset are in order.
    auto admitted = admitStats(state, request, DemoAssetControl::kStatsTile);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const QString key = request.queryValue("tile").value_or(QString());
    // This check is what keeps an unknown key from reaching tileHtml, which would answer it with
    // fuel.
    const bool known = std::any_of(kStatTiles.begin(), kStatTiles.end(),
                                   [&key](const auto &tile) { return tile.first == key; });
    if (!known)
        return DemoResponse::error(404, QStringLiteral("No such tile."));
    return DemoResponse::html(tileHtml(state, key, std::get<0>(admitted).second, request));
}

// No mail leaves from here: the request is noted in reportEmails and the reply names the address
// of the account. The caller passes the route, so one function can serve several reports and still
// have each checked against its own failure and canned reply.
DemoResponse statsEmail(DemoState &state, const DemoRequest &request, const QString &route)
{
    auto admitted = admitStats(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<0>(admitted).first;
    // The route and the admitted asset go in first and the decoded form fields after them.
    // Inserting an existing key replaces its value, so a field sent twice keeps the last one.
    QJsonObject sent {{"path", route}, {"asset_id", std::get<0>(admitted).second}};
    for (const auto &[key, value] : request.form.queryItems(QUrl::FullyDecoded))
        sent.insert(key, value);
    control(state).reportEmails.append(sent);
    return DemoResponse::html(
        QStringLiteral("<div class=\"ac2-tile-foot__note\">Report sent to %1.</div>")
            .arg(escapeHtml(account.email)));
}

// --- The change socket ---

bool sameOrigin(const QByteArray &origin, const DemoRequest &request)
{
    const QUrl url(QString::fromLatin1(origin));
    // A port of -1 means the origin names none, and then the bare host is compared. An origin with
    // port 8443 is compared as host:8443, the form in which the Host header carries a port that is
    // not the default.
    const QString host
        = url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
    // An empty origin parses to an empty scheme and fails here, as does plain http.
    return url.scheme() == u"https" && host == QString::fromLatin1(request.header("host"));
}

// An empty result lets the socket open; anything else is the reply to send instead. Unlike the
// statistics pages, a missing session gets a plain 401 and no redirect to the login.
std::optional<DemoResponse> socketGate(DemoState &state, const DemoRequest &request)
{
    if (const int status = control(state).failures.value(DemoAssetControl::kChangeSocket))
        return DemoResponse::error(status);
    if (!state.sessionAccount(request))
        return DemoResponse::error(401);
    // The session alone is not enough, because browsers let a page of another site open a socket
    // and may send the cookies along with it.
    if (!sameOrigin(request.header("origin"), request))
        return DemoResponse::error(403, QStringLiteral("Origin not allowed."));
    return std::nullopt;
}

} // namespace demo_asset_control
