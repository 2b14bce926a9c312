// Asset control's hot paths: reading a page of large asset rows and a
// bootstrap of 10,000 scopes (against simdjson's own walk of the same
// bytes), the hierarchy filter over 10,000 scopes, parsing a 50 KB
// statistics tile (against parsing the HTML alone) and painting a frame of
// the fleet table over 5,000 rows with every column (against plain
// QPainter text in the same area).
#include "app/asset_control/data/asset_control_bootstrap_reply.h"
#include "app/asset_control/data/asset_control_page_reply.h"
#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/records/asset_stats_tiles.h"
#include "app/asset_control/views/asset_control_fleet_table.h"
#include "bench_ratios.h"
#include "simdjson_walk.h"
#include "toolkit/html/html_document.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace {

// A row whose snapshot is as large as a busy tracker's record.
QJsonObject largeRow(int index)
{
    // Each location has 62 members (60 sensors and the position) beside 40 events. The index goes
    // into the values, so rows differ: sensor_2 of row 10 is 2 * 1.5 + 10 = 13.
    QJsonObject location;
    for (int field = 0; field < 60; ++field)
        location.insert(QStringLiteral("sensor_%1").arg(field), field * 1.5 + index);
    location.insert("latitude", -27.4 + index * 0.001);
    location.insert("longitude", 153.0 + index * 0.001);
    QJsonArray events;
    for (int event = 0; event < 40; ++event)
        events.append(
            QJsonObject {{"code", event}, {"text", QStringLiteral("Event %1").arg(event)}});
    // The row carries its id as text and the snapshot carries the same id as a number; tableRows
    // later replaces the row's id in its copies.
    const QString id = QString::number(1000 + index);
    return {
        {"id", id},
        {"client_id", "11"},
        {"customer_id", "1101"},
        {"site_id", "111"},
        {"subscription_status", QJsonObject {{"code", "active"}, {"label", ""}}},
        {"snapshot",
         QJsonObject {{"id", 1000 + index},
                      {"client_id", 11},
                      {"location", location},
                      {"events", events},
                      {"manufacturer_details", QJsonObject {{"make", "Cat"}, {"model", "320"}}}}},
        {"reference", QStringLiteral("EX-%1").arg(index)},
        {"name", QStringLiteral("Excavator %1").arg(index)},
        {"client_name", "Northwind"},
        {"site_name", "North depot"},
        {"serial_number", QStringLiteral("86%1").arg(index)},
        {"tracker_label", "FMB920"},
        {"revision", "r1"},
        {"categories", QJsonArray {QJsonObject {{"id", "1"}, {"name", "Excavators"}}}},
        {"readings",
         QJsonObject {{"engine_hours", QJsonObject {{"unit", "h"}, {"value", 1200 + index}}},
                      {"odometer_km", QJsonObject {{"unit", "km"}, {"value", 50000.5}}}}},
    };
}

// Built by the first call and kept for the whole run, so every benchmark of the page reads the
// same bytes. The counts in it must agree with the 100 rows made here.
const QByteArray &pageBytes()
{
    static const QByteArray bytes = [] {
        QJsonArray items;
        for (int index = 0; index < 100; ++index)
            items.append(largeRow(index));
        return QJsonDocument(QJsonObject {
                                 {"counts",
                                  QJsonObject {{"all", 100},
                                               {"active", 100},
                                               {"activation_ready", 0},
                                               {"deactivated", 0}}},
                                 {"items", items},
                                 {"scope", QJsonObject {{"type", "all"}}},
                                 {"query", ""},
                                 {"status", "all"},
                             })
            .toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

// Makes exactly 10,000 scopes: each of 100 clients brings itself, 9 customers and 90 sites, 100 in
// all. A parent always stands before its children.
QJsonArray scopesJson()
{
    QJsonArray scopes;
    for (int client = 1; client <= 100; ++client) {
        // The status is client % 5, so each of "0" to "4" belongs to 20 clients;
        // BM_VisibleScopes10000 picks two of them.
        scopes.append(QJsonObject {{"type", "client"},
                                   {"id", QString::number(client)},
                                   {"name", "Client"},
                                   {"account_status", QString::number(client % 5)},
                                   {"account_status_known", true}});
        for (int customer = 0; customer < 9; ++customer) {
            // Client 1 has customers 101 to 109, client 100 has 10001 to 10009. Customers 0, 4 and
            // 8 of each client are inactive.
            const QString customerId = QString::number(client * 100 + customer + 1);
            scopes.append(QJsonObject {{"type", "customer"},
                                       {"id", customerId},
                                       {"name", "Customer"},
                                       {"parent_type", "client"},
                                       {"parent_id", QString::number(client)},
                                       {"is_active", customer % 4 != 0}});
            // Site ids are unique among sites only: the first site of client 1 is 10001, which is
            // also a customer of client 100. The type has to be read along with the id. Sites 0,
            // 3, 6 and 9 of each customer are inactive.
            for (int site = 0; site < 10; ++site)
                scopes.append(QJsonObject {
                    {"type", "site"},
                    {"id", QString::number(client * 10000 + customer * 100 + site + 1)},
                    {"name", "Site"},
                    {"parent_type", "customer"},
                    {"parent_id", customerId},
                    {"is_active", site % 3 != 0}});
        }
    }
    return scopes;
}

// Kept after the first call like pageBytes, so the readers and their references all work on the
// same bytes.
const QByteArray &bootstrapBytes()
{
    static const QByteArray bytes
        = QJsonDocument(
              QJsonObject {{"capabilities", QJsonObject {{"hierarchy_visibility_v1", true}}},
                           {"scopes", scopesJson()},
                           {"website_user_id", "101"}})
              .toJson(QJsonDocument::Compact);
    return bytes;
}

// Times both steps, Qt's parse and the conversion to records; qtParse gives the share of the
// first.
void readPage(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AssetControlPage::fromJson(QJsonDocument::fromJson(bytes).object()));
}

void simdjsonReference(benchmark::State &state, const QByteArray &bytes)
{
    // The parser stays outside the loop so that its buffers are reused from pass to pass.
    simdjson::ondemand::parser parser;
    // simdjson reads past the end of its input and needs padding there, which a QByteArray does
    // not promise. The copy into a padded string is made once, untimed.
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    for (auto _ : state) {
        // The on-demand API decodes values only as they are visited, and a document is read
        // forward once. So each pass iterates anew and walks the whole tree; without the walk most
        // of the work would be left out.
        simdjson::ondemand::document document = parser.iterate(padded);
        simdjson::ondemand::value root = document.get_value();
        benchmark::DoNotOptimize(simdjsonWalk(root));
    }
}

// What Qt's JSON reader alone takes of the same bytes: the readers work on
// its objects.
void qtParse(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
}

void BM_AssetPageQtJson(benchmark::State &state)
{
    qtParse(state, pageBytes());
}
void BM_Bootstrap10000QtJson(benchmark::State &state)
{
    qtParse(state, bootstrapBytes());
}

// As the client reads it: from the reply's text, checked as JSON first; the
// snapshots are made Qt objects only when used.
void BM_AssetPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetControlPageReply(pageBytes()).read());
}
// The same page through Qt's objects, snapshots included.
void BM_AssetPageQtObjects(benchmark::State &state)
{
    readPage(state, pageBytes());
}
void BM_AssetPageSimdjson(benchmark::State &state)
{
    simdjsonReference(state, pageBytes());
}
// As the client reads it: from the reply's text, checked as JSON first.
void BM_Bootstrap10000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetControlBootstrapReply(bootstrapBytes()).read());
}
void BM_Bootstrap10000Simdjson(benchmark::State &state)
{
    simdjsonReference(state, bootstrapBytes());
}

void BM_VisibleScopes10000(benchmark::State &state)
{
    // The scopes are read before the loop, so only the filter is timed. Statuses "0" and "3" match
    // the 40 clients whose number modulo 5 is 0 or 3, and 4,000 scopes belong to those clients,
    // themselves included.
    const QList<AssetControlScope> scopes
        = AssetControlBootstrap::fromJson(QJsonDocument::fromJson(bootstrapBytes()).object())
              .scopes;
    const AssetControlHierarchyVisibility visibility({QStringLiteral("0"), QStringLiteral("3")},
                                                     false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(visibility.visibleScopes(scopes));
}

const QString &tileHtml()
{
    static const QString html = [] {
        QString text = QStringLiteral("<div class=\"ac2-tile-kpis\">");
        // One arg() call replaces both %1 marks, the number and the label, so tile 3 reads "3" and
        // "Metric 3".
        for (int kpi = 0; kpi < 8; ++kpi)
            text
                += QStringLiteral("<div class=\"ac2-tile-kpi ac2-tile-kpi--ok\"><span "
                                  "class=\"ac2-tile-kpi__num\">%1"
                                  "</span><span class=\"ac2-tile-kpi__lbl\">Metric %1</span></div>")
                       .arg(kpi);
        text += QStringLiteral("</div><table><thead><tr><th>When</th><th>Speed</th><th>Where</th></"
                               "tr></thead><tbody>");
        // Rows are added until the text has at least 51,200 characters; the last row and the
        // footer take it a little beyond that. The text is plain ASCII, so characters and UTF-8
        // bytes are equal in number.
        while (text.size() < 50 * 1024)
            text += QStringLiteral(
                "<tr class=\"ac2-tile-table__row--s1\"><td>Mon 09:12</td><td>104 km/h</td>"
                "<td>Pacific Motorway, Eight Mile Plains</td></tr>");
        text += QStringLiteral(
            "</tbody></table><div class=\"ac2-tile-foot\"><select><option value=\"7d\" "
            "selected>7 days</option></select></div>");
        return text;
    }();
    return html;
}

void BM_StatsTile50K(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAssetStatTile(tileHtml()));
}

// The reference for BM_StatsTile50K: the same text parsed to a document, with no tile read from
// it.
void BM_StatsTile50KHtmlDocument(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlDocument::parse(tileHtml()));
}

// Repeats the page's 100 assets 50 times to get 5,000 rows, all before the timing starts.
QList<AssetControlAsset> tableRows()
{
    const QJsonObject page = QJsonDocument::fromJson(pageBytes()).object();
    const AssetControlPage read = AssetControlPage::fromJson(page);
    QList<AssetControlAsset> rows;
    for (int copy = 0; copy < 50; ++copy) {
        // Taken by value, since each copy gets an id of its own.
        for (AssetControlAsset asset : read.items) {
            // rows.size() is read before the append, so its remainder by 100 is the item's place
            // in the page: copy 2, item 7 gives 1000 + 200 + 7 = 1207. Ids run from 1000 to 5999
            // without repeats, as long as the page has exactly 100 items.
            asset.id = QString::number(1000 + copy * 100 + rows.size() % 100);
            rows.append(asset);
        }
    }
    return rows;
}

void BM_FleetTableFrame5000(benchmark::State &state)
{
    AssetControlFleetTableInputs inputs;
    inputs.assets = tableRows();
    inputs.now = QDateTime::currentDateTimeUtc();
    inputs.columns = assetControlFleetColumns();
    inputs.onSort = [](const QString &) {};
    AssetControlFleetTable table(inputs);
    table.resize(1600, 1000);
    // The table is shown and the pending events handled first, so that the layout has given the
    // rows their size before the frame image is made from it.
    table.show();
    QCoreApplication::processEvents();
    AssetControlFleetRows *rows = table.rows();
    QImage frame(rows->size(), QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (auto _ : state) {
        rows->setOffsets(0, offset);
        // Moves on by 997 a frame and wraps at 200,000: after 199,400 comes 397. The two numbers
        // share no factor, so no offset comes back within 200,000 frames and the frames do not
        // keep drawing the same rows.
        offset = (offset + 997) % 200000;
        rows->render(&frame);
    }
}

// Draws 14 rows of 9 cells, 126 texts. The last cell ends at x = 1,520 and y = 862, inside the
// 1,600 x 900 image, so none is clipped away. The painter is made and ended in each pass and
// counts in the time.
void BM_PlainTextFrame(benchmark::State &state)
{
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::white);
        for (int row = 0; row < 14; ++row) {
            for (int column = 0; column < 9; ++column)
                painter.drawText(QRect(column * 170, row * 64, 160, 30),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 QStringLiteral("Cell %1 %2").arg(row).arg(column));
        }
    }
}

} // namespace

// The ratio table in main refers to benchmarks by these names, so a renamed function has to be
// changed there too.
BENCHMARK(BM_AssetPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetPageQtObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetPageSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetPageQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bootstrap10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bootstrap10000Simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bootstrap10000QtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleScopes10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsTile50K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsTile50KHtmlDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetTableFrame5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, since that is when Qt chooses the platform; a value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // An entry with a name compares two benchmarks, one with a number compares against a fixed
    // time in milliseconds: with a limit of 5.0, a page read in 4 ms stands at 0.8x. The
    // statistics tile has no fixed limit, only its goal relative to the HTML parse.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_AssetPage", std::string("BM_AssetPageSimdjson"), "100 large rows against simdjson"},
         {"BM_AssetPage", std::string("BM_AssetPageQtJson"), "against Qt's JSON reader alone"},
         {"BM_AssetPage", 5.0, "goal: under 1x (5 ms)"},
         {"BM_Bootstrap10000", std::string("BM_Bootstrap10000Simdjson"),
          "10,000 scopes against simdjson"},
         {"BM_Bootstrap10000", std::string("BM_Bootstrap10000QtJson"),
          "against Qt's JSON reader alone"},
         {"BM_Bootstrap10000", 20.0, "goal: under 1x (20 ms)"},
         {"BM_VisibleScopes10000", 2.0, "goal: under 1x (2 ms)"},
         {"BM_StatsTile50K", std::string("BM_StatsTile50KHtmlDocument"),
          "goal: under 2x HtmlDocument alone"},
         {"BM_FleetTableFrame5000", std::string("BM_PlainTextFrame"),
          "against plain QPainter text"},
         {"BM_FleetTableFrame5000", 8.0, "goal: under 1x (8 ms per frame)"}});
}
