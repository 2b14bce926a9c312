// The fleet statistics tiles of the map: the native tile document, the HTML
// fragment the platform's own map page shows, and the asset ids behind a
// bucket.
#include "tools/demo_platform/routes/map_stats_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kNativeStats = QStringLiteral("/map-view/native-stats/");
const QString kWebTile = QStringLiteral("/map-view/stats/tile/");
const QString kBucketIds = QStringLiteral("/map-view/stats/bucket-ids/");
// Both fuel limits are inclusive: a level of exactly 15 is low and one of exactly 5 is critical.
constexpr int kLowFuelPercent = 15;
constexpr int kCriticalFuelPercent = 5;
// Limits the listed assets only; the low count shown beside the list still covers all of them.
constexpr int kListedLowFuelAssets = 10;

struct Metric
{
    const char *key;
    const char *label;
};

// The order of metrics matters: metricAt, kpiRow and chipFor pick them by position, and the native
// document lists its buckets in this order.
struct Tile
{
    const char *key;
    const char *title;
    QList<Metric> metrics;
};

// The one table of known tiles, built on the first call and constant afterwards, so the pointers
// tileOf returns stay valid. Inserting or reordering metrics shifts the positions fragmentBody
// uses. Changing their number on device_health or battery_health also moves assets to other
// buckets, because the list's size is the modulus there.
const QList<Tile> &tiles()
{
    static const QList<Tile> table {
        {"fleet_status",
         "Fleet status",
         {{"operating", "Operating"},
          {"idling", "Idling"},
          {"moving", "Moving"},
          {"parked", "Parked"},
          {"immobilised", "Immobilised"},
          {"not_reporting", "Not reporting"},
          {"no_data", "No data received"}}},
        {"device_health",
         "Device health",
         {{"fresh", "Reporting (last 24h)"},
          {"stale", "Going quiet (24-72h)"},
          {"lost", "Lost (72h+)"},
          {"never", "Never reported"},
          {"no_device", "No tracker linked"}}},
        {"battery_health",
         "Battery health",
         {{"wired_no_power", "No external power"},
          {"low_internal", "Low backup battery"},
          {"healthy", "Battery healthy"},
          {"no_internal_reading", "No battery reading"}}},
        {"trackers_not_installed",
         "Trackers not installed",
         {{"not_installed", "Awaiting install"}, {"installed", "Installed"}}},
        {"active_faults",
         "Active faults",
         {{"total", "Active CANbus faults"},
          {"sev_1", "Severity 1 faults"},
          {"sev_2", "Severity 2 faults"},
          {"sev_3", "Severity 3 faults"},
          {"sev_none", "Ungraded faults"}}},
        {"low_fuel", "Low fuel", {{"low", "Low fuel"}}},
        {"engine_hours", "Engine hours", {{"reporting", "Reporting engine hours (7 days)"}}},
    };
    return table;
}

// Returns null for an unknown key. The request handlers use that to answer 400 before they call
// the builders, which dereference the result.
const Tile *tileOf(const QString &key)
{
    for (const Tile &tile : tiles()) {
        if (key == QLatin1String(tile.key))
            return &tile;
    }
    return nullptr;
}

// Wraps the index round the tile's metrics, so any non-negative number picks one. On
// device_health, with five metrics, index 5 is fresh again.
QString metricAt(const Tile &tile, int index)
{
    return QString::fromLatin1(tile.metrics.at(index % tile.metrics.size()).key);
}

// Spreads levels from 0 to 99 over the ids. As 37 and 100 share no factor, a hundred consecutive
// ids take each level once. Asset 3 gets 111 % 100 = 11, which is low, and asset 19 gets 703 % 100
// = 3, which is critical.
int fuelLevel(int n)
{
    return (n * 37) % 100;
}

// Three ids in four report. Buckets and both hour sums ask this one function, so the number of
// reporting assets and their hours describe the same set.
bool reportsEngineHours(int n)
{
    return n % 4 != 0;
}

// The buckets one asset falls into on a tile, by its id.
QStringList bucketsOf(const DemoFleet &fleet, const Tile &tile, int n)
{
    // Except for fleet_status, which reads the asset itself, the bucket follows from the id alone,
    // so counts are repeatable. The low_fuel and active_faults tiles may yield no bucket, and
    // active_faults may yield two.
    const QString key = QLatin1String(tile.key);
    if (key == u"fleet_status")
        return demoFleetStatusBuckets(fleet.asset(QString::number(n)));
    // Three neighbouring ids share a bucket before the next one starts: asset 17 gives index 5,
    // which wraps to fresh.
    if (key == u"device_health")
        return {metricAt(tile, n / 3)};
    // Here five neighbouring ids share a bucket: asset 12 gives index 2, healthy.
    if (key == u"battery_health")
        return {metricAt(tile, n / 5)};
    if (key == u"trackers_not_installed")
        return {n % 10 == 0 ? QStringLiteral("not_installed") : QStringLiteral("installed")};
    // A faulty asset is in total and in exactly one severity, so the severities add up to the
    // total. Position 0 is total, hence the added one: asset 12 gives 1 + 4 % 4 = 1, sev_1, and
    // asset 9 gives 1 + 3 % 4 = 4, sev_none.
    if (key == u"active_faults")
        return n % 3 == 0 ? QStringList {QStringLiteral("total"), metricAt(tile, 1 + (n / 3) % 4)}
                          : QStringList();
    if (key == u"low_fuel")
        return fuelLevel(n) <= kLowFuelPercent ? QStringList {QStringLiteral("low")}
                                               : QStringList();
    // Reached for engine_hours, the one tile of the table not tested above. A tile added to the
    // table without its own branch would end up here too.
    return reportsEngineHours(n) ? QStringList {QStringLiteral("reporting")} : QStringList();
}

// Turns the requested ids into numbers and drops those the fleet does not know. Repeated ids are
// kept.
QList<int> fleetIds(const DemoFleet &fleet, const QStringList &assetIds)
{
    QList<int> ids;
    for (const QString &id : assetIds) {
        if (!fleet.asset(id).isEmpty())
            ids.append(id.toInt());
    }
    // Fleet order, whatever order the request named them in.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A bucket without assets has no entry at all, so readers go through value(), which gives zero. On
// active_faults the counts add up to more than the number of assets, because one asset can be in
// two buckets.
QHash<QString, qint64> countsOf(const DemoFleet &fleet, const Tile &tile, const QList<int> &ids)
{
    QHash<QString, qint64> counts;
    for (int n : ids) {
        for (const QString &bucket : bucketsOf(fleet, tile, n))
            ++counts[bucket];
    }
    return counts;
}

// How one grade of fault is shown on the active_faults tile, both as a badge in the native
// document and as a chip in the fragment.
struct Severity
{
    const char *metric;
    const char *label;
    // The chip's modifier class; none reads as "secondary".
    const char *modifier;
};

// The metric keys must equal those of the active_faults tile after total, since counts are looked
// up by them. A mistyped key would read as zero and its chip would vanish without an error.
constexpr std::array<Severity, 4> kSeverities {{
    {"sev_1", "Severity 1", "danger"},
    {"sev_2", "Severity 2", "warning"},
    {"sev_3", "Severity 3", "info"},
    {"sev_none", "Ungraded", nullptr},
}};

// Each reporting asset adds between 0.5 and 49.5 hours: asset 7 adds 7.5. The half hour keeps a
// reporting asset from adding nothing.
double weekHours(const QList<int> &ids)
{
    double hours = 0;
    for (int n : ids) {
        if (reportsEngineHours(n))
            hours += n % 50 + 0.5;
    }
    return hours;
}

// Each reporting asset adds between 0 and 4 hours in half-hour steps: asset 7 adds 3.5.
double yesterdayHours(const QList<int> &ids)
{
    double hours = 0;
    for (int n : ids) {
        if (reportsEngineHours(n))
            hours += (n % 9) * 0.5;
    }
    return hours;
}

// One decimal with a point, whatever the system's locale, as QString::number does not use it.
QString hoursText(double hours)
{
    return QString::number(hours, 'f', 1);
}

// Decides whether a tile shows a sentence in place of figures. Low fuel needs only one asset to
// count as having data, even if none is low. Engine hours needs one that reports, so a request for
// assets 4 and 8 alone gets the message. The other tiles show zeros when empty.
std::optional<QString> emptyMessage(const Tile &tile, const QHash<QString, qint64> &counts,
                                    const QList<int> &ids)
{
    const QString key = QLatin1String(tile.key);
    if (key == u"low_fuel" && ids.isEmpty())
        return QStringLiteral("No CANbus fuel-level data from these assets yet.");
    if (key == u"engine_hours" && counts.value(QStringLiteral("reporting")) == 0)
        return QStringLiteral("No CANbus engine-hour data from these assets yet.");
    return std::nullopt;
}

// Gives the figures of the native document in the shape that belongs to the tile. It expects
// emptyMessage to have been asked first, because the low_fuel and engine_hours branches state
// has_data as true without checking.
QJsonObject contextOf(const DemoFleet &fleet, const Tile &tile,
                      const QHash<QString, qint64> &counts, const QList<int> &ids)
{
    const QString key = QLatin1String(tile.key);
    QJsonObject context;
    // Writes zero for metrics without assets, so a client finds all keys of the tile present.
    const auto putCounts = [&] {
        for (const Metric &metric : tile.metrics)
            context.insert(QLatin1String(metric.key), counts.value(QLatin1String(metric.key)));
    };
    if (key == u"fleet_status") {
        putCounts();
        context.insert("total", ids.size());
        // The radius, the minutes and the silence limit below are repeated in words in the
        // tooltips of fragmentBody. Change both together.
        context.insert("idle_def", QJsonObject {{"radius_m", 50}, {"min_minutes", 5}});
        context.insert("stale_minutes", 60);
    } else if (key == u"device_health" || key == u"battery_health") {
        putCounts();
        context.insert("total", ids.size());
    } else if (key == u"trackers_not_installed") {
        context.insert("trackers_not_installed_total", counts.value("not_installed"));
        context.insert("trackers_installed_total", counts.value("installed"));
    } else if (key == u"active_faults") {
        QJsonArray severities;
        for (const Severity &severity : kSeverities) {
            const qint64 count = counts.value(QLatin1String(severity.metric));
            // Grades without assets are left out of the list, though they still appear with a zero
            // count among the document's buckets.
            if (count == 0)
                continue;
            severities.append(
                QJsonObject {{"metric", QLatin1String(severity.metric)},
                             {"label", QLatin1String(severity.label)},
                             {"count", count},
                             {"badge",
                              QStringLiteral("badge-%1")
                                  .arg(severity.modifier ? QLatin1String(severity.modifier)
                                                         : QLatin1String("secondary"))}});
        }
        context.insert("total", counts.value("total"));
        context.insert("severities", severities);
    } else if (key == u"low_fuel") {
        QJsonArray assets;
        for (int n : ids) {
            // The ids are sorted, so the list holds the ten low assets with the smallest ids, not
            // the ten emptiest.
            if (fuelLevel(n) > kLowFuelPercent || assets.size() >= kListedLowFuelAssets)
                continue;
            assets.append(
                QJsonObject {{"id", QString::number(n)},
                             {"label", fleet.asset(QString::number(n)).value("name").toString()},
                             {"level_pct", fuelLevel(n)},
                             {"critical", fuelLevel(n) <= kCriticalFuelPercent}});
        }
        // Replaces the whole object instead of adding to it. The tracked figure covers all assets
        // asked about, low or not.
        context = QJsonObject {{"has_data", true},
                               {"low_count", counts.value("low")},
                               {"threshold", kLowFuelPercent},
                               {"tracked", ids.size()},
                               {"assets", assets}};
    } else {
        context = QJsonObject {{"has_data", true},
                               {"week_hours", weekHours(ids)},
                               {"yesterday_hours", yesterdayHours(ids)},
                               {"assets_reporting", counts.value("reporting")}};
    }
    return context;
}

// The count gets English digit grouping, so 1234 reads 1,234. Only the title is escaped here;
// metric and label go in as given, which suits the fixed table texts that kpiRow passes.
QString kpi(const QString &metric, qint64 count, const QString &label, const QString &title = {})
{
    const QString titleAttribute
        = title.isEmpty() ? QString() : QStringLiteral(" title=\"%1\"").arg(escapeHtml(title));
    return QStringLiteral("<div class=\"ac2-tile-kpi\" data-drill=\"%1\"%2>"
                          "<span class=\"ac2-tile-kpi__num\">%3</span>"
                          "<span class=\"ac2-tile-kpi__lbl\">%4</span></div>\n")
        .arg(metric, titleAttribute, QLocale(QLocale::English).toString(count), label);
}

// Unlike kpi, this writes the count without digit grouping, so 1234 stays 1234. A reader of the
// fragment has to accept both forms.
QString chip(const QString &metric, qint64 count, const QString &label, const QString &title = {})
{
    const QString titleAttribute
        = title.isEmpty() ? QString() : QStringLiteral(" title=\"%1\"").arg(escapeHtml(title));
    return QStringLiteral("<span class=\"ac2-chip\" data-drill=\"%1\"%2>%3 %4</span>\n")
        .arg(metric, titleAttribute, QString::number(count), label);
}

QString note(qint64 count, const QString &word)
{
    return QStringLiteral("<div class=\"ac2-tile-foot\"><span class=\"ac2-tile-foot__note\">"
                          "%1 %2</span></div>\n")
        .arg(QLocale(QLocale::English).toString(count), word);
}

// Takes the number as finished text because the callers differ: plain counts on two tiles, and
// hours with their unit on the third.
QString hero(const QString &number, const QString &label)
{
    return QStringLiteral("<div class=\"ac2-tile-hero\"><span class=\"ac2-tile-hero__num\">%1"
                          "</span> <span class=\"ac2-tile-hero__lbl\">%2</span></div>\n")
        .arg(number, label);
}

// Writes the metrics from position first onwards. The range first + count must stay within the
// tile's metrics, because at() does not allow a position past the end. A metric without an entry
// in titles gets an empty text, and kpi then leaves the attribute out.
QString kpiRow(const Tile &tile, const QHash<QString, qint64> &counts, int first, int count,
               const QHash<QString, QString> &titles = {})
{
    QString row = QStringLiteral("<div class=\"ac2-tile-kpis\">\n");
    for (int i = first; i < first + count; ++i) {
        const QString metric = QLatin1String(tile.metrics.at(i).key);
        row += kpi(metric, counts.value(metric), QLatin1String(tile.metrics.at(i).label),
                   titles.value(metric));
    }
    return row + QStringLiteral("</div>\n");
}

// The HTML counterpart of contextOf, drawn from the same ids and counts. Its callers handle the
// empty message first, so the figures here are written without asking whether there is data.
QString fragmentBody(const DemoFleet &fleet, const Tile &tile, const QHash<QString, qint64> &counts,
                     const QList<int> &ids)
{
    const QString key = QLatin1String(tile.key);
    // Picks a metric by its position in the table, so the numbers passed below depend on the order
    // of the tile's metrics.
    const auto chipFor = [&](int index, const QString &title = {}) {
        const QString metric = QLatin1String(tile.metrics.at(index).key);
        return chip(metric, counts.value(metric), QLatin1String(tile.metrics.at(index).label),
                    title);
    };
    if (key == u"fleet_status") {
        // Operating, idling, moving and parked are the large figures; immobilised, not reporting
        // and no data follow as chips.
        return kpiRow(tile, counts, 0, 4,
                      {{QStringLiteral("idling"),
                        QStringLiteral("Engine on, within 50 m for 5+ min")}})
            + QStringLiteral("<div class=\"ac2-tile-chips\">\n") + chipFor(4)
            + chipFor(5, QStringLiteral("Silent for 60+ minutes")) + chipFor(6)
            + QStringLiteral("</div>\n") + note(ids.size(), QStringLiteral("tracked"));
    }
    // The chip for assets without a tracker follows the row directly, with no wrapper of its own
    // as on fleet_status.
    if (key == u"device_health")
        return kpiRow(tile, counts, 0, 4) + chipFor(4)
            + note(ids.size(), QStringLiteral("tracked"));
    if (key == u"battery_health")
        return kpiRow(tile, counts, 0, 3) + chipFor(3)
            + note(ids.size(), QStringLiteral("monitored"));
    if (key == u"trackers_not_installed")
        return kpiRow(tile, counts, 0, 2);
    if (key == u"active_faults") {
        QString chips;
        for (const Severity &severity : kSeverities) {
            const qint64 count = counts.value(QLatin1String(severity.metric));
            if (count == 0)
                continue;
            // Here the label comes before the count, while chip writes the count first. The
            // modifier is tested for null before it is turned into a string, and an ungraded fault
            // keeps the plain chip class.
            chips += QStringLiteral("<span class=\"ac2-chip%1\" data-drill=\"%2\">%3: %4</span>\n")
                         .arg(severity.modifier
                                  ? QStringLiteral(" ac2-chip--") + QLatin1String(severity.modifier)
                                  : QString(),
                              QLatin1String(severity.metric), QLatin1String(severity.label))
                         .arg(count);
        }
        return hero(QString::number(counts.value("total")), QStringLiteral("assets with faults"))
            + chips;
    }
    if (key == u"low_fuel") {
        QString entries;
        int listed = 0;
        for (int n : ids) {
            // The counter moves only for low assets, because the first test cuts the expression
            // short for the others. With the operands swapped, full assets would use up the ten
            // places.
            if (fuelLevel(n) > kLowFuelPercent || listed++ >= kListedLowFuelAssets)
                continue;
            // The percent sign after the fourth placeholder is printed as it stands, since no
            // digit follows it: asset 19 ends in 3%.
            entries
                += QStringLiteral("<span class=\"ac2-chip %1\" data-drill-asset=\"%2\">%3 "
                                  "%4%</span>\n")
                       .arg(fuelLevel(n) <= kCriticalFuelPercent
                                ? QStringLiteral("ac2-chip--danger")
                                : QStringLiteral("ac2-chip--warning"))
                       .arg(n)
                       .arg(escapeHtml(fleet.asset(QString::number(n)).value("name").toString()))
                       .arg(fuelLevel(n));
        }
        return hero(QString::number(counts.value("low")),
                    QStringLiteral("low on fuel (\u2264%1%) of %2 tracked")
                        .arg(kLowFuelPercent)
                        .arg(ids.size()))
            + entries;
    }
    // The engine_hours tile, which needs no test of its own once the others have returned.
    return hero(hoursText(weekHours(ids)) + QStringLiteral(" h"), QStringLiteral("last 7 days"))
        + QStringLiteral("<span class=\"ac2-chip\">%1 h yesterday</span>\n"
                         "<span class=\"ac2-chip\">%2 reporting</span>\n")
              .arg(hoursText(yesterdayHours(ids)))
              .arg(counts.value("reporting"));
}

// Splitting an empty string would give one empty id, so an absent or empty field is turned into an
// empty list first.
QStringList formIds(const DemoRequest &request)
{
    const QString field = request.formValue(QStringLiteral("ids")).value_or(QString());
    return field.isEmpty() ? QStringList() : field.split(u',');
}

// Ids the caller may not see are dropped quietly; the request still succeeds and the figures cover
// the rest. Order and repeats are kept.
QStringList visibleIds(DemoState &state, const DemoCaller &caller, const QStringList &ids)
{
    QStringList visible;
    for (const QString &id : ids) {
        if (callerSeesAsset(state, caller, id))
            visible.append(id);
    }
    return visible;
}

// Runs admission first, then the tile check, then the id filter. The tile and the ids both come
// from the form body here.
DemoResponse nativeStats(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kNativeStats);
    // Admission holds either the caller or a finished refusal, so the refusal must be returned
    // before the caller is taken out; std::get would throw on the other alternative.
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const QString tile = request.formValue(QStringLiteral("tile")).value_or(QString());
    // demoNativeStatsTile dereferences the tile it looks up, so an unknown key has to end here.
    if (!tileOf(tile))
        return DemoResponse::error(400, QStringLiteral("Unknown tile."));
    const QStringList ids = visibleIds(state, caller, formIds(request));
    return withClientScope(
        shapedBody(state, kNativeStats,
                   DemoResponse::json(demoNativeStatsTile(state.feature<DemoFleet>(), tile, ids))),
        caller);
}

// Differs from nativeStats in where the tile is named: in the query string, while the ids still
// come in the form body.
DemoResponse webTile(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kWebTile);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const QString tile = request.queryValue(QStringLiteral("tile")).value_or(QString());
    if (!tileOf(tile))
        return DemoResponse::error(400, QStringLiteral("Unknown tile."));
    const QStringList ids = visibleIds(state, caller, formIds(request));
    return withClientScope(shapedBody(state, kWebTile,
                                      DemoResponse::html(demoStatsTileFragment(
                                          state.feature<DemoFleet>(), tile, ids))),
                           caller);
}

// Takes no ids from the request: it searches all assets of the caller's clients. An unknown tile
// gives 400, but an unknown metric gives an empty list with a normal answer.
DemoResponse bucketIds(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kBucketIds);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QString tile = request.queryValue(QStringLiteral("tile")).value_or(QString());
    const QString metric = request.queryValue(QStringLiteral("metric")).value_or(QString());
    if (!tileOf(tile))
        return DemoResponse::error(400, QStringLiteral("Unknown tile."));
    QJsonArray ids;
    for (const QString &id :
         demoStatsBucketIds(fleet, tile, metric, fleet.assetsOf(caller.clients)))
        ids.append(id.toInt());
    return withClientScope(
        DemoResponse::json(QJsonObject {{"tile", tile}, {"metric", metric}, {"ids", ids}}), caller);
}

} // namespace

// Puts an asset in exactly one bucket; the first matching test wins, so their order is the rule.
// An immobilised asset without a location counts as no_data, and a moving one that has gone silent
// counts as not_reporting.
QStringList demoFleetStatusBuckets(const QJsonObject &asset)
{
    const QJsonObject location = asset.value("location").toObject();
    const QString status = assetStatus(asset);
    if (location.isEmpty())
        return {QStringLiteral("no_data")};
    if (status == u"immobilised")
        return {QStringLiteral("immobilised")};
    if (status.startsWith(u"no_comms"))
        return {QStringLiteral("not_reporting")};
    // Movement is tested before the ignition, so an asset on the move counts as moving even with
    // the ignition off.
    if (location.value("movement_trip_status").toBool())
        return {QStringLiteral("moving")};
    if (!location.value("ignition_input_status").toBool())
        return {QStringLiteral("parked")};
    // Engine on and standing: plant and generators work where they stand,
    // vehicles idle.
    const QString category = asset.value("categories").toArray().first()["name"].toString();
    // Only the first category decides, so an asset listed under Plant second still idles. An asset
    // without categories reads as an empty name and idles too.
    return {category == u"Plant" || category == u"Generators" ? QStringLiteral("operating")
                                                              : QStringLiteral("idling")};
}

QString demoStatsTileTitle(const QString &tile)
{
    const Tile *known = tileOf(tile);
    return known ? QString::fromLatin1(known->title) : QString();
}

// The key must be one that tileOf knows, as the result is dereferenced unchecked. The ids are not
// filtered by client here; the request handler does that before calling.
QJsonObject demoNativeStatsTile(const DemoFleet &fleet, const QString &tileKey,
                                const QStringList &assetIds)
{
    const Tile &tile = *tileOf(tileKey);
    const QList<int> ids = fleetIds(fleet, assetIds);
    const QHash<QString, qint64> counts = countsOf(fleet, tile, ids);
    QJsonObject document {
        {"state", "ready"}, {"tile", tileKey}, {"title", demoStatsTileTitle(tileKey)}};
    // Must come before contextOf, which would report data as present. The buckets stay an empty
    // array in this case, so the key exists either way.
    if (const auto message = emptyMessage(tile, counts, ids)) {
        document.insert("context", QJsonObject {{"has_data", false}, {"message", *message}});
        document.insert("buckets", QJsonArray());
        return document;
    }
    document.insert("context", contextOf(fleet, tile, counts, ids));
    QJsonArray buckets;
    // Lists the metrics in table order, including those with a zero count.
    for (const Metric &metric : tile.metrics) {
        buckets.append(QJsonObject {{"tile", tileKey},
                                    {"metric", QLatin1String(metric.key)},
                                    {"label", QLatin1String(metric.label)},
                                    {"count", counts.value(QLatin1String(metric.key))},
                                    {"resolved", false}});
    }
    document.insert("buckets", buckets);
    return document;
}

// Goes through the same ids, counts and empty message as demoNativeStatsTile, so the two views of
// one tile agree for the same assets. The key must be known here as well.
QString demoStatsTileFragment(const DemoFleet &fleet, const QString &tileKey,
                              const QStringList &assetIds)
{
    const Tile &tile = *tileOf(tileKey);
    const QList<int> ids = fleetIds(fleet, assetIds);
    const QHash<QString, qint64> counts = countsOf(fleet, tile, ids);
    const auto message = emptyMessage(tile, counts, ids);
    const QString body = message
        ? QStringLiteral("<p class=\"ac2-tile-empty\">\n  %1\n</p>\n").arg(escapeHtml(*message))
        : fragmentBody(fleet, tile, counts, ids);
    // Key and body go in through one arg call, so a percent sign in an asset name inside the body
    // is not taken for a placeholder.
    return QStringLiteral("<div class=\"ac2-stat-tile__content\" data-tile=\"%1\">\n"
                          "<div class=\"ac2-tile-body\">\n%2</div>\n</div>\n")
        .arg(tileKey, body);
}

// Asks bucketsOf just as countsOf does, so for the same assets the list is as long as the bucket's
// count. An unknown tile gives an empty list here, where the two builders above need a known one.
QStringList demoStatsBucketIds(const DemoFleet &fleet, const QString &tileKey,
                               const QString &metric, const QStringList &assetIds)
{
    const Tile *tile = tileOf(tileKey);
    QStringList ids;
    for (int n : fleetIds(fleet, assetIds)) {
        if (tile && bucketsOf(fleet, *tile, n).contains(metric))
            ids.append(QString::number(n));
    }
    return ids;
}

void registerMapStatsRoutes(Router &router, DemoState &state)
{
    // Each path is passed twice: once as the pattern to match and once as the key under which the
    // switches and request records of DemoMapEndpoints are kept.
    addMapEndpoint(router, state, "POST", kNativeStats, kNativeStats, nativeStats);
    addMapEndpoint(router, state, "POST", kWebTile, kWebTile, webTile);
    addMapEndpoint(router, state, "GET", kBucketIds, kBucketIds, bucketIds);
}
