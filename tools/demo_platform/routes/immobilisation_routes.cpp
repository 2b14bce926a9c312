// The asset immobilisation page: the platform offers no JSON for it, so the
// app reads this page and follows the links it offers. Only users with the
// right to control an asset's client may see or command it.
#include "tools/demo_platform/routes/immobilisation_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QDateTime>

namespace {

// This one string is the route, the key for the admission and body helpers, and the target of the
// command links, so all of them move together if it changes.
const QString kPage = QStringLiteral("/asset_immobilisation/");
const QString kImmobiliseNotice
    = QStringLiteral("Immobilisation request received. The tracker applies it at its next report.");
const QString kMobiliseNotice
    = QStringLiteral("Mobilisation request received. The tracker applies it at its next report.");
const QString kFailureNotice
    = QStringLiteral("Command failure. The tracker could not be reached; nothing was changed.");

// Control is narrower than sight: an ordinary user controls the assets of
// their own client only, never those of a client they may merely search.
bool mayControl(const DemoFleet &fleet, const DemoAccount &account, const QString &assetId)
{
    // No client is read from the account: an ordinary account passes just for assets under the one
    // manager client, and a superuser passes for every asset.
    const QString client = fleet.clientOf(assetId);
    return account.isSuperuser || client == DemoFleet::kManagerClientId;
}

// The ampersand is written as an HTML entity, so a reader has to decode the href before following
// it. For asset 7 the decoded link is /asset_immobilisation/?asset_id=7&action=mobilise.
QString commandLink(const QString &assetId, const QString &action, const QString &label)
{
    return QStringLiteral("<a class=\"btn\" href=\"%1?asset_id=%2&amp;action=%3\">%4</a>\n")
        .arg(kPage, assetId, action, label);
}

// Cells are written in the order they were logged, so a row has to hold time, command, user and
// result to sit under the right headings. An empty log still gives the table with its heading row.
QString logTable(const QList<QStringList> &rows)
{
    QString body;
    for (const QStringList &row : rows) {
        body += QStringLiteral("<tr>");
        for (const QString &cell : row)
            body += QStringLiteral("<td>%1</td>").arg(escapeHtml(cell));
        body += QStringLiteral("</tr>\n");
    }
    return QStringLiteral("<table class=\"log-table\">\n<thead><tr><th>Time</th><th>Command</th>"
                          "<th>User</th><th>Result</th></tr></thead>\n<tbody>\n%1</tbody>\n"
                          "</table>\n")
        .arg(body);
}

DemoResponse page(const DemoImmobilisation &state, const DemoFleet &fleet, const QString &assetId,
                  const QString &notice)
{
    // An asset that never had a command is absent from the hash, which reads as false, so it
    // starts out mobilised.
    const bool immobilised = state.immobilised.value(assetId);
    const QList<QStringList> log = state.log.value(assetId);
    // Rows are prepended, so the first is the newest. Its cells 1 and 3 are the command and the
    // result, as in "Immobilise (Failed)".
    const QString last = log.isEmpty()
        ? QStringLiteral("None")
        : QStringLiteral("%1 (%2)").arg(log.first().at(1), log.first().at(3));
    QString body = QStringLiteral("<h1>Immobilisation: %1</h1>\n")
                       .arg(escapeHtml(fleet.asset(assetId).value("name").toString()));
    if (!notice.isEmpty())
        body += QStringLiteral("<div class=\"alert alert-info\">\n  %1\n</div>\n")
                    .arg(escapeHtml(notice));
    body += QStringLiteral("<dl>\n<dt>Asset status</dt><dd class=\"status-value\">%1</dd>\n"
                           "<dt>Last command</dt><dd class=\"status-value\">%2</dd>\n</dl>\n")
                .arg(immobilised ? QStringLiteral("Immobilised") : QStringLiteral("Mobilised"),
                     escapeHtml(last));
    // The page offers just the command that would change the present state, so the link also tells
    // a reader which state the asset is in.
    body += immobilised
        ? commandLink(assetId, QStringLiteral("mobilise"), QStringLiteral("Mobilise"))
        : commandLink(assetId, QStringLiteral("immobilise"), QStringLiteral("Immobilise"));
    body += QStringLiteral("<a href=\"/asset-control-2/\">Back to assets</a>\n");
    body += logTable(log);
    return DemoResponse::html(htmlPage(QStringLiteral("Asset immobilisation"), body));
}

// The returned text is the notice for the page, and an empty one means that no notice is shown.
QString applyCommand(DemoState &state, const DemoAccount &account, const QString &assetId,
                     const QString &action)
{
    DemoImmobilisation &immobilisation = state.feature<DemoImmobilisation>();
    // Counted before the outcome is looked at, so failed and silent commands count as well.
    ++immobilisation.commands[assetId];
    // Anything but "immobilise" is taken as mobilise here, so the caller has to reject unknown
    // actions first.
    const bool immobilise = action == u"immobilise";
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QString command = immobilise ? QStringLiteral("Immobilise") : QStringLiteral("Mobilise");
    switch (immobilisation.outcome) {
    // A failure leaves a row in the log, while the immobilised flag keeps its old value.
    case DemoImmobilisation::Outcome::failed:
        immobilisation.log[assetId].prepend(
            {time, command, account.name, QStringLiteral("Failed")});
        return kFailureNotice;
    case DemoImmobilisation::Outcome::silent:
        return {};
    // As with the silent outcome, neither the flag nor the log changes. An immobilise command is
    // answered with the mobilisation notice while the page still shows the old status.
    case DemoImmobilisation::Outcome::wrongNotice:
        return immobilise ? kMobiliseNotice : kImmobiliseNotice;
    case DemoImmobilisation::Outcome::confirmed:
        break;
    }
    // Both commands store a value, so mobilising writes false and does not remove the entry.
    // Repeating a command keeps the flag and adds another row.
    immobilisation.immobilised.insert(assetId, immobilise);
    immobilisation.log[assetId].prepend({time, command, account.name, QStringLiteral("Sent")});
    return immobilise ? kImmobiliseNotice : kMobiliseNotice;
}

DemoResponse immobilisationPage(DemoState &state, const DemoRequest &request)
{
    // The result holds either a finished refusal, which is returned as it is, or the caller whose
    // account the later checks need.
    auto admitted = admitMapEndpoint(state, request, kPage);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (fleet.asset(assetId).isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    // This comes before the action is read, so a refused user's command is neither counted nor
    // logged.
    if (!mayControl(fleet, *caller.account, assetId)) {
        if (state.feature<DemoImmobilisation>().denyByRedirect)
            return DemoResponse::redirect(QStringLiteral("/"));
        return DemoResponse::error(403, QStringLiteral("You may not control this asset."));
    }
    QString notice;
    // The command travels in the query of a plain GET, so loading the same link again sends it
    // again. Without an action the page is just shown.
    if (const auto action = request.queryValue(QStringLiteral("action"))) {
        if (*action != u"immobilise" && *action != u"mobilise")
            return DemoResponse::error(400, QStringLiteral("Unknown command."));
        notice = applyCommand(state, *caller.account, assetId, *action);
    }
    // The page is built after the command was applied, so its status, link and log already show
    // the result.
    return shapedBody(state, kPage,
                      page(state.feature<DemoImmobilisation>(), fleet, assetId, notice));
}

} // namespace

void registerImmobilisationRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kPage, kPage, immobilisationPage);
}
