// A 4 MiB pre-start answers page read as plain text, as the account's
// document screen reads it, beside the HTML reader's bare parse of the same
// text, and the event loop's longest gap while a worker reads it.
#include "app/native_account/screens/native_account_readable_document.h"
#include "bench/bench_ratios.h"
#include "toolkit/html/html_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr qsizetype kPageBytes = 4 * 1024 * 1024;

// Question cards with their answers as the platform renders them: labels,
// shown values, check boxes, notes, photos, and the page's chrome around.
QString answersPage()
{
    QString page = QStringLiteral(
        "<!doctype html><html><body><nav class=\"navbar\"><a href=\"/\">Home</a></nav>"
        "<header><h1>Pre-start</h1></header><main><h2>Truck 12, 3 May 2026</h2>"
        "<table><tr><th>Operator</th><td>Dana Reyes</td></tr><tr><th>Result</th>"
        "<td>Passed</td></tr></table>");
    for (int question = 1; page.size() < kPageBytes - 256; ++question)
        page += QStringLiteral(
                    "<div class=\"card\"><div class=\"question-body\"><label>Question %1: "
                    "are the   tyres and wheels in order?</label><input type=\"checkbox\" checked>"
                    "<input type=\"hidden\" name=\"q%1\" value=\"%1\"><p>Answer: <select><option>"
                    "No</option><option selected>Yes</option></select></p><textarea>Tread at "
                    "%2 mm, no cuts.</textarea><img src=\"/media/answers/%1.jpg\" alt=\"Photo\">"
                    "<button>Open</button></div></div>\n")
                    .arg(question)
                    .arg(question % 9);
    page += QStringLiteral("</main><footer>Corvessen</footer></body></html>");
    return page;
}

const QString &page()
{
    static const QString text = answersPage();
    return text;
}

void BM_BareParseAnswersPage(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<HtmlDocument> document = HtmlDocument::parseWithin(page());
        if (!document)
            state.SkipWithError("the page is beyond the parser's limits");
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_BareParseAnswersPage)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_AnswersPageIntoText(benchmark::State &state)
{
    qsizetype length = 0;
    for (auto _ : state) {
        const QString text = nativeAccountReadableDocument(page());
        length = text.size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["text_characters"] = double(length);
}
BENCHMARK(BM_AnswersPageIntoText)->Unit(benchmark::kMillisecond)->MinTime(2);

// Read on a worker as the document screen reads it, with a 4 ms timer on
// the loop: the longest time the loop went without turning.
void BM_AnswersPageEventLoopGap(benchmark::State &state)
{
    qint64 longestGap = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        QFutureWatcher<QString> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, [&] {
            benchmark::DoNotOptimize(watcher.result().size());
            loop.quit();
        });
        sinceTick.start();
        ticks.start(4);
        watcher.setFuture(QtConcurrent::run([] { return nativeAccountReadableDocument(page()); }));
        loop.exec();
        longestGap = std::max(longestGap, sinceTick.elapsed());
    }
    state.counters["longest_event_loop_gap_ms"] = double(longestGap);
}
BENCHMARK(BM_AnswersPageEventLoopGap)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_AnswersPageIntoText/min_time:2.000",
          std::string("BM_BareParseAnswersPage/min_time:2.000"), "goal: under 1.5x"}});
    return 0;
}
