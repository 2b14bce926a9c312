// The hierarchy pane over 10,000 scopes: a keystroke in its search (the
// tree derived again and painted), and the cached children and totals maps
// for a new bootstrap, against the visibility filter of the same scopes.
#include "app/asset_control/hierarchy/asset_control_hierarchy_pane.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

AssetControlScope scope(const QString &type, int id, const QString &name,
                        const QString &parentType = {}, int parentId = 0)
{
    AssetControlScope out = AssetControlScope::of(type, QString::number(id));
    out.name = name;
    out.assetCount = id % 40;
    out.assetCounts = AssetControlCounts(id % 40, id % 40, 0, 0);
    if (!parentType.isEmpty()) {
        out.parentType = parentType;
        out.parentId = QString::number(parentId);
    }
    return out;
}

// 100 clients, each with 10 customers of 9 sites: 10,100 scopes.
std::shared_ptr<const AssetControlBootstrap> largeBootstrap()
{
    auto bootstrap = std::make_shared<AssetControlBootstrap>();
    bootstrap->features.categories = true;
    for (int client = 1; client <= 100; ++client) {
        bootstrap->scopes.append(
            scope(u"client"_s, client, QStringLiteral("Client %1").arg(client)));
        for (int customer = 0; customer < 10; ++customer) {
            const int customerId = client * 100 + customer;
            bootstrap->scopes.append(scope(u"customer"_s, customerId,
                                           QStringLiteral("Customer %1").arg(customerId),
                                           u"client"_s, client));
            for (int site = 0; site < 9; ++site) {
                const int siteId = customerId * 10 + site;
                bootstrap->scopes.append(scope(u"site"_s, siteId,
                                               QStringLiteral("Depot %1").arg(siteId),
                                               u"customer"_s, customerId));
            }
        }
    }
    return bootstrap;
}

const std::shared_ptr<const AssetControlBootstrap> &bootstrap()
{
    static const auto shared = largeBootstrap();
    return shared;
}

void BM_HierarchySearchKeystroke(benchmark::State &state)
{
    AssetControlHierarchyPane pane;
    pane.resize(300, 900);
    AssetControlHierarchyInputs inputs;
    inputs.bootstrap = bootstrap();
    inputs.scope = AssetControlScope::of(u"site"_s, u"505012"_s);
    pane.setInputs(inputs);
    pane.show();
    auto *search = pane.findChild<QLineEdit *>(QStringLiteral("asset-control-hierarchy-search"));
    const QStringList typed {QStringLiteral("depot 1"), QStringLiteral("depot 12"),
                             QStringLiteral("depot 123")};
    int at = 0;
    for (auto _ : state) {
        search->setText(typed[at++ % typed.size()]);
        QApplication::processEvents();
    }
}

void BM_HierarchyNewBootstrap(benchmark::State &state)
{
    AssetControlHierarchyModel model;
    for (auto _ : state) {
        state.PauseTiming();
        AssetControlHierarchyInputs inputs;
        inputs.bootstrap = std::make_shared<AssetControlBootstrap>(*bootstrap());
        state.ResumeTiming();
        // What the pane derives on its next build: the node list, the
        // children and the totals lines, then the closed tree.
        model.setInputs(inputs);
        benchmark::DoNotOptimize(model.treeRows().size());
    }
}

void BM_VisibleScopesReference(benchmark::State &state)
{
    const AssetControlHierarchyVisibility visibility({QStringLiteral("0")}, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(visibility.visibleScopes(bootstrap()->scopes).size());
}

} // namespace

BENCHMARK(BM_HierarchySearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HierarchyNewBootstrap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleScopesReference)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_HierarchySearchKeystroke", 8.0, "goal: under 1x (8 ms per keystroke)"},
         {"BM_HierarchyNewBootstrap", 30.0, "goal: under 1x (30 ms)"},
         {"BM_HierarchyNewBootstrap", std::string("BM_VisibleScopesReference"),
          "against the visibility filter of the same scopes"}});
}
