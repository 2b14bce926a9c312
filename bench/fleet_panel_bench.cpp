// The fleet panel's per-keystroke and per-click work over a large fleet:
// sorting the table by each column, the search filter with its counts, and
// the list's candidates and the table's rows after a second of the stream.
#include "app/fleet_panel/fleet_candidate_cache.h"
#include "app/fleet_panel/fleet_header_counts.h"
#include "app/fleet_panel/map_fleet_header_filters.h"
#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_fleet_columns.h"
#include "app/platform_data/map_fleet_table_layout.h"
#include "bench_ratios.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>
#include <QJsonDocument>

#include <algorithm>

namespace {

constexpr int kFleetSize = 20000;

// The demo platform's fleet, grown to the size of a large account, decoded
// as the platform client decodes it.
const QList<LiveMapAsset> &fleetAssets()
{
    static const QList<LiveMapAsset> assets = [] {
        DemoFleet fleet;
        fleet.setPushInterval(std::chrono::milliseconds(0));
        fleet.regenerate(kFleetSize, DemoFleetSpread::Realistic);
        QByteArray json = "{";
        for (const QString &id : fleet.assetIds()) {
            if (json.size() > 1)
                json += ',';
            json += '"' + id.toUtf8() + "\":";
            json += QJsonDocument(fleet.asset(id)).toJson(QJsonDocument::Compact);
        }
        json += '}';
        LiveMapResponse response;
        response.status = 200;
        response.body.reserve(json.size() + simdjson::SIMDJSON_PADDING);
        response.body.append(json);
        return detail::decodeFleetReply(response);
    }();
    return assets;
}

// The fleet once the table has shown it: each record's derived facts made.
const QList<LiveMapAsset> &shownFleetAssets()
{
    static const QList<LiveMapAsset> &assets = []() -> const QList<LiveMapAsset> & {
        for (const LiveMapAsset &asset : fleetAssets()) {
            for (const QString &column : mapFleetFixedColumnIds())
                mapFleetColumnText(asset, column);
        }
        return fleetAssets();
    }();
    return assets;
}

// The first time a freshly loaded fleet is shown: every record's JSON,
// telemetry, gauges and facts are read once.
void BM_FirstCellTexts(benchmark::State &state)
{
    const QList<LiveMapAsset> &decoded = fleetAssets();
    for (auto _ : state) {
        state.PauseTiming();
        QList<LiveMapAsset> fresh;
        fresh.reserve(decoded.size());
        for (const LiveMapAsset &asset : decoded)
            fresh.append(LiveMapAsset::fromJson(asset.id(), asset.json()));
        state.ResumeTiming();
        for (const LiveMapAsset &asset : fresh) {
            for (const QString &column : mapFleetDefaultColumns())
                benchmark::DoNotOptimize(mapFleetColumnText(asset, column));
        }
    }
}
BENCHMARK(BM_FirstCellTexts)->Unit(benchmark::kMillisecond);

// What the screen assembles from the all-other-data document for the
// three demo clients.
QJsonObject fleetMetadata()
{
    QJsonObject clients;
    QJsonObject customers;
    QJsonObject sites;
    for (int client = 11; client <= 13; ++client) {
        const QString customer = QString::number(client * 100 + 1);
        clients.insert(QString::number(client),
                       QJsonObject {{"name", QStringLiteral("Client %1").arg(client)}});
        customers.insert(customer,
                         QJsonObject {{"name", QStringLiteral("Projects %1").arg(client)},
                                      {"client_id", client}});
        sites.insert(QString::number(client * 10 + 1),
                     QJsonObject {{"name", "North depot"}, {"customer_id", customer.toInt()}});
        sites.insert(QString::number(client * 10 + 2),
                     QJsonObject {{"name", "South depot"}, {"customer_id", customer.toInt()}});
    }
    QJsonObject categories;
    for (int category = 1; category <= 5; ++category)
        categories.insert(QString::number(category),
                          QJsonObject {{"name", QStringLiteral("Category %1").arg(category)}});
    return {{"clients", clients},
            {"customers", customers},
            {"sites", sites},
            {"categories", categories}};
}

void BM_SortFleetTable(benchmark::State &state)
{
    const QString column = mapFleetFixedColumnIds()[state.range(0)];
    const QList<LiveMapAsset> &assets = shownFleetAssets();
    for (auto _ : state) {
        QList<LiveMapAsset> sorted = assets;
        sortFleetAssets(sorted, column, true);
        benchmark::DoNotOptimize(sorted);
    }
    state.SetLabel(column.toStdString());
}
BENCHMARK(BM_SortFleetTable)->ArgName("column")->DenseRange(0, 22)->Unit(benchmark::kMillisecond);

// The reference: the fleet list's own sort by reference.
void BM_SortFleetList(benchmark::State &state)
{
    const QList<LiveMapAsset> &assets = shownFleetAssets();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        QList<LiveMapAsset> sorted = assets;
        sortMapAssets(sorted, MapAssetSort::reference, now);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortFleetList)->Unit(benchmark::kMillisecond);

// Tallying the loaded fleet: once per change of the fleet or its metadata
// (the counts do not depend on the query).
void BM_SearchCounts(benchmark::State &state)
{
    const QList<LiveMapAsset> &assets = shownFleetAssets();
    const QJsonObject metadata = fleetMetadata();
    const QStringList permitted {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")};
    for (auto _ : state) {
        const MapFleetSearchAssetCounts counts(assets, false, permitted, metadata, false,
                                               std::nullopt);
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_SearchCounts)->Unit(benchmark::kMillisecond);

// One keystroke: the local hits and the count of every row shown.
void BM_SearchKeystroke(benchmark::State &state)
{
    const QList<LiveMapAsset> &assets = shownFleetAssets();
    const QJsonObject metadata = fleetMetadata();
    const QStringList permitted {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")};
    const MapFleetSearchAssetCounts counts(assets, false, permitted, metadata, false, std::nullopt);
    for (auto _ : state) {
        int total = 0;
        for (const MapFleetLocalEntity &hit :
             MapFleetSearchFilter::matchingHierarchy(metadata, QStringLiteral("de"), std::nullopt))
            total += counts.countFor(hit.filter).value_or(0);
        for (const MapFleetSearchFilter &hit :
             MapFleetSearchFilter::matchingCategories(metadata, QStringLiteral("cat")))
            total += counts.countFor(hit).value_or(0);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// Applying a chosen filter to the fleet.
void BM_SearchFilterMatches(benchmark::State &state)
{
    const QList<LiveMapAsset> &assets = shownFleetAssets();
    const QJsonObject metadata = fleetMetadata();
    const MapFleetSearchFilter filter(QStringLiteral("customer"), QStringLiteral("1101"),
                                      QStringLiteral("Projects 11"));
    for (auto _ : state) {
        int kept = 0;
        for (const LiveMapAsset &asset : assets)
            kept += filter.matches(asset, metadata, std::nullopt) ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_SearchFilterMatches)->Unit(benchmark::kMillisecond);

// The fleet as the stream leaves it after a second: a quarter of the
// records newer, the rest shared with `fleet`.
QList<LiveMapAsset> streamedSecond(const QList<LiveMapAsset> &fleet)
{
    QList<LiveMapAsset> newer = fleet;
    for (qsizetype at = 0; at < newer.size(); at += 4)
        newer[at] = newer.at(at).merge({{QStringLiteral("status"), QStringLiteral("active")}});
    return newer;
}

MapFleetScopeInputs scopeOf(QList<LiveMapAsset> fleet)
{
    MapFleetScopeInputs inputs;
    inputs.fleet = std::move(fleet);
    inputs.bootstrap.emplace();
    inputs.toolsMetadata = fleetMetadata();
    return inputs;
}

// The reference: the fleet list's candidates filtered and sorted afresh
// after a second of the stream.
void BM_FleetListCandidatesAnew(benchmark::State &state)
{
    const MapFleetScope scope(scopeOf(streamedSecond(shownFleetAssets())));
    const MapFleetFilters filters;
    for (auto _ : state)
        benchmark::DoNotOptimize(scope.filteredCandidates(filters));
}
BENCHMARK(BM_FleetListCandidatesAnew)->Unit(benchmark::kMillisecond);

// The same second taken into the candidates kept from the one before.
void BM_FleetListCandidatesPatched(benchmark::State &state)
{
    const MapFleetScope before(scopeOf(shownFleetAssets()));
    const MapFleetScope after(scopeOf(streamedSecond(shownFleetAssets())));
    const MapFleetFilters filters;
    FleetCandidateCache cache;
    cache.update(before, filters, false);
    bool forth = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.update(forth ? after : before, filters, true));
        forth = !forth;
    }
}
BENCHMARK(BM_FleetListCandidatesPatched)->Unit(benchmark::kMillisecond);

// The same, told by the fleet which places changed instead of comparing
// every record.
void BM_FleetListCandidatesPatchedFromChanges(benchmark::State &state)
{
    const MapFleetScope before(scopeOf(shownFleetAssets()));
    const MapFleetScope after(scopeOf(streamedSecond(shownFleetAssets())));
    std::vector<qsizetype> changed;
    for (qsizetype at = 0; at < after.assets().size(); at += 4)
        changed.push_back(at);
    const MapFleetFilters filters;
    FleetCandidateCache cache;
    cache.update(before, filters, false);
    bool forth = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.update(forth ? after : before, filters, true, &changed));
        forth = !forth;
    }
}
BENCHMARK(BM_FleetListCandidatesPatchedFromChanges)->Unit(benchmark::kMillisecond);

// The reference: the header's quick status chips counted over the whole
// fleet after a second of the stream.
void BM_HeaderChipsCountedAnew(benchmark::State &state)
{
    const QList<LiveMapAsset> fleet = streamedSecond(shownFleetAssets());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        benchmark::DoNotOptimize(MapFleetHeaderFilters::quickChips(fleet, {}, now));
}
BENCHMARK(BM_HeaderChipsCountedAnew)->Unit(benchmark::kMillisecond);

// The same second counted from the records it changed, as the panel does
// after the candidates took them in place.
void BM_HeaderChipsCountedFromChanges(benchmark::State &state)
{
    const MapFleetScope before(scopeOf(shownFleetAssets()));
    const MapFleetScope after(scopeOf(streamedSecond(shownFleetAssets())));
    const MapFleetFilters filters;
    const MapTreeScope tree;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FleetCandidateCache cache;
    const FleetCandidateChange first = cache.update(before, filters, false);
    const QList<LiveMapAsset> shownBefore = cache.candidates();
    const FleetCandidateChange forth = cache.update(after, filters, true);
    const QList<LiveMapAsset> shownAfter = cache.candidates();
    const FleetCandidateChange back = cache.update(before, filters, true);
    FleetHeaderCounts counts;
    counts.refreshed(before, filters, tree, shownBefore, first, now, true);
    bool toAfter = true;
    for (auto _ : state) {
        if (toAfter)
            counts.refreshed(after, filters, tree, shownAfter, forth, now, true);
        else
            counts.refreshed(before, filters, tree, shownBefore, back, now, true);
        benchmark::DoNotOptimize(counts.quickChips({}));
        toAfter = !toAfter;
    }
}
BENCHMARK(BM_HeaderChipsCountedFromChanges)->Unit(benchmark::kMillisecond);

// The shown table fed a second of the stream and painted, its rows taking
// the newer records in place, against `other` for the reference.
void feedShownTable(benchmark::State &state, const QList<LiveMapAsset> &other)
{
    MapFleetTable table;
    table.setColumns(mapFleetDefaultColumns());
    table.resize(1200, 800);
    table.show();
    const QList<LiveMapAsset> &before = shownFleetAssets();
    table.setAssets(before);
    QCoreApplication::processEvents();
    bool forth = true;
    for (auto _ : state) {
        table.setAssets(forth ? other : before);
        QCoreApplication::processEvents();
        forth = !forth;
    }
}

// The reference: the same rows one place on, which the table must reset
// to show, as it did at every refresh before.
void BM_FleetTableReset(benchmark::State &state)
{
    QList<LiveMapAsset> moved = streamedSecond(shownFleetAssets());
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    feedShownTable(state, moved);
}
BENCHMARK(BM_FleetTableReset)->Unit(benchmark::kMillisecond);

void BM_FleetTableInPlace(benchmark::State &state)
{
    feedShownTable(state, streamedSecond(shownFleetAssets()));
}
BENCHMARK(BM_FleetTableInPlace)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    std::vector<BenchRatio> ratios;
    for (int column = 0; column < 23; ++column) {
        const std::string name = "BM_SortFleetTable/column:" + std::to_string(column);
        ratios.push_back({name, 15.0, "goal: under 1x"});
    }
    ratios.push_back({"BM_SortFleetTable/column:0", std::string("BM_SortFleetList"),
                      "the list's own sort by reference"});
    ratios.push_back({"BM_SearchKeystroke", 5.0, "goal: under 1x"});
    ratios.push_back({"BM_SearchCounts", 5.0, "goal: under 1x"});
    ratios.push_back({"BM_SearchFilterMatches", 5.0, "goal: under 1x"});
    ratios.push_back({"BM_FleetListCandidatesPatched", std::string("BM_FleetListCandidatesAnew"),
                      "the candidates filtered and sorted anew: 1x"});
    ratios.push_back({"BM_FleetListCandidatesPatchedFromChanges",
                      std::string("BM_FleetListCandidatesPatched"),
                      "the records compared one by one: 1x"});
    ratios.push_back({"BM_HeaderChipsCountedFromChanges", std::string("BM_HeaderChipsCountedAnew"),
                      "the chips counted over the whole fleet: 1x"});
    ratios.push_back({"BM_FleetTableInPlace", std::string("BM_FleetTableReset"),
                      "the table reset at every refresh: 1x"});
    runBenchmarksWithRatios(&argc, argv, std::move(ratios));
    return 0;
}
