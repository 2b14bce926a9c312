// The account preference sync against a large account: one refresh round
// that pulls 10,000 items in pages of 500 and merges each page into the
// local sync document, written whole and atomically after every page.

#include "app/map_preferences/native_preferences_document.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/storage/account_json_file.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Times the preference sync and the two floors it is compared with. Canned pages stand in for the
// platform and are handed to the sync through a callback, while a temporary folder takes its
// files. One benchmark drives a whole refresh from an empty folder; the others build the document
// those pages add up to, then read and write it, or only write its bytes. The item count has to be
// a multiple of the page size, because each page is filled completely.
constexpr int kItems = 10000;
constexpr int kPage = 500;
constexpr qint64 kUser = 7;
const QUrl kOrigin(QStringLiteral("https://fleet.example"));

// The platform's pages, by the cursor they answer.
const QHash<QString, QJsonObject> &pages()
{
    // Built on the first call and kept for the life of the program. The keys are the starting
    // offsets as text: "0", "500" and so on up to "9500", 20 pages in all.
    static const QHash<QString, QJsonObject> byCursor = [] {
        QHash<QString, QJsonObject> made;
        for (int first = 0; first < kItems; first += kPage) {
            QJsonArray entries;
            for (int i = first; i < first + kPage; ++i) {
                // Item 500, the first of the second page, becomes asset "1501" with key
                // "client:11:1501" and revision "501". No two items share a key, so merging never
                // replaces one with another.
                const QString asset = QString::number(1001 + i);
                entries.append(QJsonObject {
                    {QStringLiteral("kind"), QStringLiteral("favourite")},
                    {QStringLiteral("key"), QStringLiteral("client:11:") + asset},
                    {QStringLiteral("revision"), QString::number(i + 1)},
                    {QStringLiteral("deleted"), false},
                    {QStringLiteral("value"),
                     QJsonObject {{QStringLiteral("asset_id"), asset},
                                  {QStringLiteral("client_id"), QStringLiteral("11")}}}});
            }
            // Each page names the offset of the next. The page at 9500 gives cursor "10000" and
            // has_more false, since 10000 < 10000 does not hold; no page is stored under that
            // cursor.
            made.insert(QString::number(first),
                        QJsonObject {{QStringLiteral("version"), 1},
                                     {QStringLiteral("website_user_id"), QString::number(kUser)},
                                     {QStringLiteral("cursor"), QString::number(first + kPage)},
                                     {QStringLiteral("has_more"), first + kPage < kItems},
                                     {QStringLiteral("entries"), entries},
                                     {QStringLiteral("unavailable"), QJsonArray()}});
        }
        return made;
    }();
    return byCursor;
}

// The cursor is taken by value so that the coroutine owns it. A cursor without a page yields an
// empty object, the default of the hash lookup.
QCoro::Task<QJsonObject> cannedPage(QString cursor)
{
    QJsonObject page = pages().value(cursor);
    co_return page;
}

QCoro::Task<QString> fixedDirectory(QString directory)
{
    co_return directory;
}

// Blocks until the task is ready by pumping the event loop, which lets work that resumes through
// that loop go on. The task is held by value, so it stays alive until the wait ends. There is no
// time limit here.
void drive(QCoro::Task<void> task)
{
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_SyncRoundMerging10000Entries(benchmark::State &state)
{
    // Fills the static table now; otherwise the first timed round would also pay for building
    // 10,000 entries.
    pages();
    QTemporaryDir folder;
    const QString path = folder.path();
    for (auto _ : state) {
        // Clearing the folder and building the sync are left out of the time. Removing the stored
        // files makes each round merge into an empty start instead of the result of the round
        // before.
        state.PauseTiming();
        QDir(path + QStringLiteral("/native_map_sync")).removeRecursively();
        NativePreferencesSync sync(
            kOrigin, kUser, kOrigin,
            [](QString cursor, std::optional<QJsonArray>) { return cannedPage(std::move(cursor)); },
            [path] { return fixedDirectory(path); });
        state.ResumeTiming();
        drive(sync.refresh());
        // A round that fails early would look fast, so it is reported as an error and not as a
        // time.
        if (sync.status().state != NativePreferencesSyncState::Synced)
            state.SkipWithError("the round did not end synced");
    }
}
// Wall time is used because waiting for the disk does not show up as CPU time. It also adds
// "/real_time" to the benchmark's name, which main has to spell out.
BENCHMARK(BM_SyncRoundMerging10000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sync's own file, in a folder of the benchmark's.
AccountJsonFile syncFile(const QString &folder)
{
    // Uses the same folder name that the sync round clears, and the document's own size limit.
    return AccountJsonFile({QStringLiteral("native_map_sync"),
                            NativePreferencesDocument::kMaxFileBytes, QStringLiteral("unreadable"),
                            QStringLiteral("read failed"), QStringLiteral("full"),
                            QStringLiteral("save failed")},
                           folder);
}

// The document every page of the account's entries adds up to.
NativePreferencesDocument finalDocument()
{
    // Replays the pages in offset order through the same parser for entries, giving one document
    // with 10,000 distinct keys.
    NativePreferencesDocument document;
    for (int first = 0; first < kItems; first += kPage) {
        for (const QJsonValue &entry :
             pages().value(QString::number(first)).value(u"entries").toArray())
            document.putEntry(NativePreferenceEntry::fromJson(entry, kOrigin));
    }
    return document;
}

// The floor of one action on the same account: read, check and write the
// final 10,000-item document once.
void BM_ReadAndWriteFinalDocument(benchmark::State &state)
{
    QTemporaryDir folder;
    // make returns an optional that is dereferenced unchecked, so these constants have to form a
    // valid scope.
    const AccountScope scope = *AccountScope::make(kOrigin, kUser, kOrigin);
    const AccountJsonFile file = syncFile(folder.path());
    const NativePreferencesDocument document = finalDocument();
    // This first write has to come before the loop, whose read is dereferenced at once.
    file.write(scope, AccountJsonFile::encode(scope, document.toJsonMembers()));
    for (auto _ : state) {
        NativePreferencesDocument read
            = NativePreferencesDocument::fromJson(*file.read(scope), kOrigin);
        // Writes back what was just read, so each pass starts from the file the previous one left.
        file.write(scope, AccountJsonFile::encode(scope, read.toJsonMembers()));
    }
}
BENCHMARK(BM_ReadAndWriteFinalDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of every page: the final document's bytes written privately
// and atomically, flushed to the disk.
void BM_WriteFinalDocumentBytes(benchmark::State &state)
{
    QTemporaryDir folder;
    const AccountScope scope = *AccountScope::make(kOrigin, kUser, kOrigin);
    const AccountJsonFile file = syncFile(folder.path());
    const NativePreferencesDocument document = finalDocument();
    // Encoded once outside the loop, so that only the file write is timed.
    const QByteArray text = AccountJsonFile::encode(scope, document.toJsonMembers());
    for (auto _ : state)
        file.write(scope, text);
    // Reports the size next to the time, so that a slow write can be told from a large document.
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_WriteFinalDocumentBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The first entry holds the round against a fixed figure, the second against the
    // read-and-write benchmark. As 10,000 / 500 is 20 pages, a round that reads and writes the
    // document once per page would come out near 20 if each step handled the full document; the
    // early pages handle a smaller one.
    runBenchmarksWithRatios(
        &argc, argv,
        {
            {"BM_SyncRoundMerging10000Entries/real_time", 200.0, "goal: under 1x"},
            {"BM_SyncRoundMerging10000Entries/real_time",
             std::string("BM_ReadAndWriteFinalDocument/real_time"),
             "20 pages, each read and written"},
        });
    return 0;
}
