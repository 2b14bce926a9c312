// The asset-control workspace's card list: a frame of 500 and of 5,000
// loaded cards, 1600 x 1000 offscreen, scrolled a little each time, against plain
// QPainter text of the same fields in the same area.
#include "app/asset_control/workspace/asset_control_card_list.h"
#include "app/asset_control/workspace/asset_control_workspace_format.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>

namespace {

QList<AssetControlAsset> cards(int count = 500)
{
    QList<AssetControlAsset> assets;
    const QString reported = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
    for (int index = 0; index < count; ++index) {
        const QString id = QString::number(1000 + index);
        const QJsonObject row {
            {"id", id},
            {"client_id", "11"},
            {"customer_id", "1101"},
            {"site_id", "111"},
            {"subscription_status",
             QJsonObject {{"code", index % 7 == 0 ? "deactivated" : "active"}, {"label", ""}}},
            {"snapshot",
             QJsonObject {{"id", 1000 + index},
                          {"client_id", 11},
                          {"last_updated", reported},
                          {"status", index % 3 == 0 ? "active" : "normal"}}},
            {"reference", QStringLiteral("EX-%1").arg(index)},
            {"name", QStringLiteral("Excavator %1").arg(index)},
            {"client_name", "Northwind"},
            {"customer_name", "Northwind Civil"},
            {"site_name", "North depot"},
            {"serial_number", QStringLiteral("86%1").arg(index)},
            {"tracker_label", "FMB920"},
            {"revision", "r1"},
        };
        assets.append(AssetControlAsset::fromJson(row));
    }
    return assets;
}

void cardListFrame(benchmark::State &state, int count)
{
    AssetControlCardListInputs inputs;
    inputs.assets = cards(count);
    inputs.now = QDateTime::currentDateTimeUtc();
    inputs.selectedId = inputs.assets.at(3).id;
    inputs.checked = {inputs.assets.at(5).id};
    AssetControlCardList list;
    list.setInputs(inputs);
    list.resize(1600, 1000);
    list.show();
    QCoreApplication::processEvents();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        list.verticalScrollBar()->setValue(offset);
        offset = (offset + 997) % list.verticalScrollBar()->maximum();
        list.viewport()->render(&frame);
    }
}

void BM_CardListFrame500(benchmark::State &state)
{
    cardListFrame(state, 500);
}

void BM_CardListFrame5000(benchmark::State &state)
{
    cardListFrame(state, 5000);
}

void BM_PlainCardText(benchmark::State &state)
{
    const QList<AssetControlAsset> assets = cards();
    QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    int first = 0;
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        for (int row = 0; row < 10; ++row) {
            const AssetControlAsset &asset = assets.at((first + row) % assets.size());
            const int top = row * 104;
            painter.drawText(QRect(90, top + 12, 1400, 20), Qt::AlignLeft, asset.reference);
            painter.drawText(QRect(1400, top + 12, 180, 20), Qt::AlignRight, asset.statusLabel());
            painter.drawText(QRect(90, top + 36, 1400, 18), Qt::AlignLeft, asset.name);
            painter.drawText(QRect(90, top + 56, 1400, 18), Qt::AlignLeft,
                             assetControlPlaceLine(asset));
            painter.drawText(QRect(90, top + 76, 1400, 16), Qt::AlignLeft,
                             asset.trackerLabel + QStringLiteral("  10 min ago"));
        }
        first = (first + 9) % assets.size();
    }
}

} // namespace

BENCHMARK(BM_CardListFrame500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardListFrame5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCardText)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_CardListFrame500", std::string("BM_PlainCardText"), "against plain QPainter text"},
         {"BM_CardListFrame500", 8.0, "goal: under 1x (8 ms per frame)"},
         {"BM_CardListFrame5000", 8.0, "goal: under 1x (8 ms per frame)"}});
}
