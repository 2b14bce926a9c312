// The pre-start home's search over a large cache and the answers page of a
// long pre-start, each beside a plain QListView of the same rows.
#include "bench/bench_ratios.h"

#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

namespace {

// Times a search keystroke on the offline home screen over 10,000 cached assets, and the first
// paint of an answers page with 2,000 answers, each with a plain QListView for scale. The home
// screen gets a real cache and queue in a temporary folder, while coroutines with fixed replies
// take the place of the signal check and the refresh. The search benchmarks switch between two
// shared texts, and the first-paint ones build their widgets anew on each pass.
constexpr int kAssets = 10000;

QString referenceOf(int index)
{
    // Pads to five digits: 42 becomes "NO-00042". The highest index, 9999, becomes "NO-09999", so
    // each reference starts with "NO-0".
    return QStringLiteral("NO-%1").arg(index, 5, 10, QLatin1Char('0'));
}

QString nameOf(int index)
{
    return QStringLiteral("Excavator %1").arg(index);
}

std::shared_ptr<AssetCache> largeCache(const QTemporaryDir &dir)
{
    auto cache = std::make_shared<AssetCache>(
        std::make_shared<CacheDatabase>(dir.filePath(QStringLiteral("cache.db"))));
    // Ids, references, names and serials all follow from the index, so no two assets collide and
    // each upsert adds a row.
    for (int index = 0; index < kAssets; ++index) {
        SnapshotAsset asset;
        asset.id = 100000 + index;
        asset.assetReference = referenceOf(index);
        asset.assetName = nameOf(index);
        asset.siteName = QStringLiteral("North depot");
        asset.serials = {QStringLiteral("CPS%1").arg(40000 + index)};
        cache->upsertAsset(asset, {});
    }
    return cache;
}

QCoro::Task<std::optional<QString>> noMessage()
{
    co_return std::nullopt;
}

// Always answers that there is no signal, so the home is measured offline.
QCoro::Task<bool> noSignal()
{
    co_return false;
}

// The two texts the keystrokes go between: one letter apart, both matching
// most of the cache.
const QString kShorter = QStringLiteral("no-0");
const QString kLonger = QStringLiteral("no-00");

void BM_HomeSearchKeystroke(benchmark::State &state)
{
    // Declared before the inputs and the screen, so the folder with both databases is removed
    // after them.
    QTemporaryDir dir;
    OfflineHomeInputs inputs;
    inputs.gate.cache = largeCache(dir);
    inputs.gate.queue = std::make_shared<OutboundQueue>(
        std::make_shared<QueueDatabase>(dir.filePath(QStringLiteral("queue.db"))));
    inputs.gate.hasSignal = [] { return noSignal(); };
    inputs.refreshOfflineData = [] { return noMessage(); };
    OfflineHomeScreen home(std::move(inputs));
    home.resize(760, 1000);
    home.show();
    QCoreApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        // Flips before use, so the text differs from the last one each time. QLineEdit reports no
        // change when it is given the text it already holds, and such a pass would measure
        // nothing.
        longer = !longer;
        home.search()->setText(longer ? kLonger : kShorter);
        // Paints the list at once, so the new rows are drawn within the timed step.
        home.list()->viewport()->repaint();
    }
    // Counts the rows of the last search. After an odd number of passes that was the longer text,
    // after an even number the shorter one.
    state.counters["rows"] = double(home.assets().size());
}
BENCHMARK(BM_HomeSearchKeystroke)->Unit(benchmark::kMillisecond);

// The reference: the same rows filtered in memory into a plain list.
void BM_ListViewOfTheSameRows(benchmark::State &state)
{
    QStringList rows;
    for (int index = 0; index < kAssets; ++index)
        rows.append(referenceOf(index) + u' ' + nameOf(index));
    QStringListModel model;
    QListView view;
    view.setModel(&model);
    // Lets the view take one row's size for all of them instead of measuring up to 10,000 rows.
    view.setUniformItemSizes(true);
    view.resize(760, 1000);
    view.show();
    QCoreApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        const QString search = longer ? kLonger : kShorter;
        QStringList shown;
        for (const QString &row : rows) {
            // "no-0" is found in all 10,000 rows and "no-00" in the first 1,000, those up to
            // "NO-00999". The passes therefore alternate between a long and a shorter list.
            if (row.contains(search, Qt::CaseInsensitive))
                shown.append(row);
        }
        // Replaces the whole list in one step, which resets the model and makes the view start
        // over.
        model.setStringList(shown);
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ListViewOfTheSameRows)->Unit(benchmark::kMillisecond);

QJsonObject longRecord()
{
    QJsonArray answers;
    for (int index = 0; index < 2000; ++index) {
        // Every fourth answer, from index 0 on, is No: 500 of the 2,000. These carry a
        // description, while the others have an empty one.
        const bool yes = index % 4 != 0;
        answers.append(QJsonObject {
            {QStringLiteral("question_id"), index},
            {QStringLiteral("question_title"),
             QStringLiteral("Check number %1 of the machine").arg(index)},
            {QStringLiteral("question_context"),
             QStringLiteral("Look, listen and feel before starting.")},
            {QStringLiteral("answer"), yes},
            {QStringLiteral("answer_no_operates"), false},
            {QStringLiteral("answer_no_description"), yes ? QString() : QStringLiteral("Worn")},
            {QStringLiteral("photos"),
             QJsonArray {
                 QJsonObject {{QStringLiteral("url"), QStringLiteral("/p/%1/a/").arg(index)}},
                 QJsonObject {{QStringLiteral("url"), QStringLiteral("/p/%1/b/").arg(index)}}}}});
    }
    return {{QStringLiteral("operator_name"), QStringLiteral("Sam")},
            {QStringLiteral("outcome"), QStringLiteral("success-no")},
            {QStringLiteral("start_datetime"), QStringLiteral("2024-03-05T10:00:00Z")},
            {QStringLiteral("answers"), answers}};
}

QCoro::Task<QByteArray> neverArrives(QString)
{
    // The photos stay pending: the first paint does not wait for them.
    co_return QByteArray();
}

void BM_AnswersFirstPaint(benchmark::State &state)
{
    // Built once, so that making the JSON is not part of the first paint.
    const QJsonObject record = longRecord();
    for (auto _ : state) {
        // The screen is created and destroyed within the loop, so each pass is a true first paint,
        // and the time includes both construction and teardown.
        PrestartAnswersScreen screen(record, [](QString path) { return neverArrives(path); });
        screen.resize(760, 1000);
        screen.show();
        screen.repaint();
    }
}
BENCHMARK(BM_AnswersFirstPaint)->Unit(benchmark::kMillisecond);

// The reference: a plain list of as many rows, shown and painted.
void BM_PlainListOfTheAnswers(benchmark::State &state)
{
    // 6,000 rows, three for each of the 2,000 answers.
    QStringList rows;
    for (int index = 0; index < 2000 * 3; ++index)
        rows.append(QStringLiteral("Check number %1 of the machine").arg(index));
    for (auto _ : state) {
        // Declared before the view so that the view is destroyed first and never outlives its
        // model. Unlike the search reference, this view is left to treat its rows as possibly
        // uneven in height.
        QStringListModel model(rows);
        QListView view;
        view.setModel(&model);
        view.resize(760, 1000);
        view.show();
        view.repaint();
    }
}
BENCHMARK(BM_PlainListOfTheAnswers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // QApplication reads this while it is constructed, so it cannot be set afterwards.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Each measured benchmark appears twice, once with a fixed figure as the goal and once with
    // its plain list, which is there for comparison and sets no goal.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_HomeSearchKeystroke", 50.0, "goal: under 1"},
         {"BM_HomeSearchKeystroke", std::string("BM_ListViewOfTheSameRows"), "for the reader"},
         {"BM_AnswersFirstPaint", 300.0, "goal: under 1"},
         {"BM_AnswersFirstPaint", std::string("BM_PlainListOfTheAnswers"), "for the reader"}});
    return 0;
}
