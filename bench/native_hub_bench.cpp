// The notifications hub: a maximal inbox page (100 alerts, 8,000-character
// bodies) read and verified, beside Qt's own parse of the same bytes.
#include "app/native_hub/native_hub_records.h"
#include "bench/bench_ratios.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QByteArray maximalInboxPage()
{
    QJsonArray items;
    for (int index = 0; index < 100; ++index) {
        const QString id = QString::number(5000 + index);
        const QString asset = QString::number(1001 + index % 40);
        const QString client = QString::number(11 + index % 3);
        items.append(QJsonObject {
            {"id", id},
            {"asset_id", asset},
            {"client_id", client},
            {"stats_action",
             QJsonObject {{"kind", "statistics"},
                          {"event_id", id},
                          {"notification_id", "700"},
                          {"asset_id", asset},
                          {"client_id", client}}},
            {"title", QStringLiteral("Overspeed: Truck %1").arg(index)},
            {"body", QString(7990, u'x') + QStringLiteral("\nline two")},
            {"occurred_at", "2026-03-01T10:00:00+10:00"},
            {"asset_name", QStringLiteral("Truck %1").arg(index)},
            {"read", index % 2 == 0},
            {"acknowledged", false},
            {"snoozed_until", QJsonValue()},
            {"actions",
             QJsonArray {
                 QJsonObject {{"kind", "map"}, {"asset_id", asset}, {"client_id", client}},
                 QJsonObject {{"kind", "history"}, {"asset_id", asset}, {"client_id", client}},
                 QJsonObject {{"kind", "prestart"}, {"asset_id", asset}, {"client_id", client}},
                 QJsonObject {{"kind", "web"},
                              {"asset_id", asset},
                              {"client_id", client},
                              {"path", "/asset-details/?asset_id=" + asset}}}},
            {"edit_action",
             QJsonObject {{"kind", "web"},
                          {"asset_id", asset},
                          {"client_id", client},
                          {"path", "/notifications/?edit=700"}}},
        });
    }
    return QJsonDocument(QJsonObject {{"version", 1},
                                      {"website_user_id", "101"},
                                      {"unread_count", 50},
                                      {"next_before", "4999"},
                                      {"items", items}})
        .toJson(QJsonDocument::Compact);
}

const QByteArray &page()
{
    static const QByteArray bytes = maximalInboxPage();
    return bytes;
}

void BM_QtParseInboxPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(page()));
}
BENCHMARK(BM_QtParseInboxPage)->Unit(benchmark::kMillisecond);

void BM_ReadInboxPage(benchmark::State &state)
{
    for (auto _ : state) {
        const NativeInboxPage read
            = NativeInboxPage::fromJson(QJsonDocument::fromJson(page()).object());
        benchmark::DoNotOptimize(read.items.size());
    }
}
BENCHMARK(BM_ReadInboxPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_ReadInboxPage", std::string("BM_QtParseInboxPage"), "for the reader"},
         {"BM_ReadInboxPage", 5.0, "goal: under 5 ms"}});
    return 0;
}
