// My account's largest pages: a 4 MiB history page read into the history
// section's records, beside the HTML reader's bare parse of the same text,
// and the event loop's longest gap while the page is parsed and read on
// workers, as the section view loads it.
#include "app/native_account/native_account_section_data.h"
#include "app/native_account/native_account_section_reader.h"
#include "bench/bench_ratios.h"
#include "tests/support/async.h"

#include "toolkit/html/html_document.h"
#include <qcoro/qcorofuture.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));
constexpr qsizetype kPageBytes = 4 * 1024 * 1024;

// Pre-start rows with an answers link each, then driver-ID rows, until the
// page holds 4 MiB.
QString historyPage()
{
    QString page = QStringLiteral(
        "<!doctype html><html><body><div class=\"alert alert-info\">Last 90 days.</div>"
        "<div id=\"nav-pre-start\"><table><thead><tr><th>Date</th><th>Asset</th><th>Result</th>"
        "<th>Operator</th><th>Actions</th></tr></thead><tbody>");
    const qsizetype half = kPageBytes / 2;
    for (int row = 1; page.size() < half; ++row)
        page += QStringLiteral(
                    "<tr><td><a href=\"/asset-usage-history-answers/?pre_start_history_id=%1"
                    "&amp;return_to=%2F\">%2 May 2026 07:%3</a></td><td>Truck %4</td>"
                    "<td>Passed with   notes</td><td>Dana Reyes</td><td><a href=\"#\">View</a>"
                    "</td></tr>\n")
                    .arg(row)
                    .arg(1 + row % 28)
                    .arg(row % 60, 2, 10, QLatin1Char('0'))
                    .arg(row % 400);
    page += QStringLiteral("</tbody></table></div><div id=\"nav-driver-id\"><table><thead><tr>"
                           "<th>Tag</th><th>Asset</th><th>Signed in</th></tr></thead><tbody>");
    for (int row = 1; page.size() < kPageBytes - 64; ++row)
        page += QStringLiteral("<tr><td>A1B2C3%1</td><td>Truck %2</td><td>%3 May 2026</td></tr>\n")
                    .arg(row, 6, 16, QLatin1Char('0'))
                    .arg(row % 400)
                    .arg(1 + row % 28);
    page += QStringLiteral("</tbody></table></div></body></html>");
    return page;
}

const QString &page()
{
    static const QString text = historyPage();
    return text;
}

void BM_BareParseHistoryPage(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<HtmlDocument> document = HtmlDocument::parseWithin(page());
        if (!document)
            state.SkipWithError("the page is beyond the parser's limits");
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_BareParseHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_HistoryPageIntoSection(benchmark::State &state)
{
    qsizetype records = 0;
    for (auto _ : state) {
        const NativeAccountSectionData data
            = parseNativeAccountSection(page(), NativeAccountSection::history, kOrigin, 7);
        records = data.records.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
}
BENCHMARK(BM_HistoryPageIntoSection)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The part that runs on the event loop: the records read from the parsed
// page.
void BM_HistoryRecordsFromParsedPage(benchmark::State &state)
{
    const std::optional<HtmlDocument> document = HtmlDocument::parseWithin(page());
    for (auto _ : state) {
        const NativeAccountSectionData data
            = parseNativeAccountSection(*document, NativeAccountSection::history, kOrigin, 7);
        benchmark::DoNotOptimize(data.records.size());
    }
}
BENCHMARK(BM_HistoryRecordsFromParsedPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);

// As the section view loads it: parsed on a worker as the transport parses
// every page, then read on a worker, with a 4 ms timer on the loop: the
// longest time the loop went without turning.
//
// The transport's part: the page parsed on a worker, the parse's own
// future gone with this frame, so that the page lives only in the response.
QCoro::Task<NativeAccountResponse> fetchHistory()
{
    const QFuture<std::optional<HtmlDocument>> parsing = HtmlDocument::parseInBackground(page());
    NativeAccountResponse response;
    response.statusCode = 200;
    response.body = page();
    response.document = co_await parsing;
    co_return response;
}

QCoro::Task<NativeAccountSectionData> loadHistory()
{
    NativeAccountResponse response = co_await fetchHistory();
    const NativeAccountSectionData data = co_await readNativeAccountSection(
        std::move(response), NativeAccountSection::history, kOrigin, 7);
    co_return data;
}

// Its time is the longest gap of each load; the "max" row is the longest
// of all. Between loads the workers get time to release the page and the
// records they handed over.
void BM_HistoryLoadLongestEventLoopGap(benchmark::State &state)
{
    page();
    for (auto _ : state) {
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticks.start(4);
        const NativeAccountSectionData data = awaitTask(loadHistory(), std::chrono::seconds(60));
        ticks.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        state.SetIterationTime(double(longestGap) / 1000.0);
        if (data.records.isEmpty())
            state.SkipWithError("the history page gave no records");
        awaitTask(QCoro::sleepFor(std::chrono::milliseconds(500)), std::chrono::seconds(5));
    }
}
BENCHMARK(BM_HistoryLoadLongestEventLoopGap)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double> &gaps) {
        return *std::max_element(gaps.cbegin(), gaps.cend());
    });

// The reference: the loop's longest gap while a worker parses the page and
// drops it, what waiting on a worker costs the loop on this machine.
QCoro::Task<bool> parseHistory()
{
    const QFuture<bool> parsing
        = QtConcurrent::run([] { return HtmlDocument::parseWithin(page()).has_value(); });
    const bool parsed = co_await parsing;
    co_return parsed;
}

void BM_BareParseLongestEventLoopGap(benchmark::State &state)
{
    page();
    for (auto _ : state) {
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticks.start(4);
        const bool parsed = awaitTask(parseHistory(), std::chrono::seconds(60));
        ticks.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        state.SetIterationTime(double(longestGap) / 1000.0);
        benchmark::DoNotOptimize(parsed);
        awaitTask(QCoro::sleepFor(std::chrono::milliseconds(500)), std::chrono::seconds(5));
    }
}
BENCHMARK(BM_BareParseLongestEventLoopGap)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double> &gaps) {
        return *std::max_element(gaps.cbegin(), gaps.cend());
    });

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The parse and the read take turns, so that the machine's load falls
    // on both alike.
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    runBenchmarksWithRatios(
        &count, arguments.data(),
        {{"BM_HistoryPageIntoSection/iterations:3/repeats:5_median",
          std::string("BM_BareParseHistoryPage/iterations:3/repeats:5_median"), "goal: under 1.5x"},
         {"BM_HistoryLoadLongestEventLoopGap/iterations:1/repeats:5/manual_time_max", 16.0,
          "goal: the event loop never waits 16 ms"},
         {"BM_BareParseLongestEventLoopGap/iterations:1/repeats:5/manual_time_max", 16.0,
          "the same with the page only parsed, for reference"}});
    return 0;
}
