// What draining the upload queue costs beside the uploads themselves: 1,000
// queued submissions with two 150 KB photos each, drained (WAL, synchronous
// FULL) to the demo platform running as a program of its own, against a bare
// loop of the same 3,000 posts through the same client, and one full-sync
// commit on the same disk. Commits, not HTTP, are what the queue adds: the
// goal is at most the bare loop plus two commits per item, plus 10%.
#include "app/prestart_data/api/corvessen_api.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/prestart_data/store/store_connection.h"
#include "app/prestart_data/sync/offline_coordinator.h"
#include "app/prestart_data/sync/queue_drain.h"
#include "bench_demo_platform.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"
#include "tests/support/demo_sign_in.h"
#include "toolkit/foundation/private_files.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Compares draining a stored queue with posting the same amount of data directly. main starts the
// demo platform, signs in and enrols, and leaves the resulting client in a global that both upload
// benchmarks use. Each of the three benchmarks runs once, times itself and stores its milliseconds
// in a global; after the run main combines these into a budget and prints the ratio. That order
// matters, as the client must exist before the uploads and the globals are filled only by the run.
constexpr int kSubmissions = 1000;
constexpr int kPhotoBytes = 150 * 1024;
// One post for the submission and one for each of its two photos: 3,000 in all.
constexpr int kItems = 3 * kSubmissions;
constexpr int kCommits = 200;

// The client's identity is given a pointer to this storage, so it has to outlive the client.
// Declared first, it is destroyed last.
MemorySecureStorage keychain;
std::shared_ptr<CorvessenApi> api;
// Results handed from the benchmarks to main. Each stays 0 when a filter leaves its benchmark out.
double bareMs = 0;
double drainMs = 0;
double commitMs = 0;

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Questions 11 and 12 are the same two that the queued photos are tied to, so both have an answer
// to belong to.
QJsonObject payloadOf(const QString &uuid)
{
    return {{QStringLiteral("client_uuid"), uuid},
            {QStringLiteral("asset_id"), 1001},
            {QStringLiteral("submitted_offline"), true},
            {QStringLiteral("answers"),
             QJsonArray {QJsonObject {{QStringLiteral("question_id"), 11}},
                         QJsonObject {{QStringLiteral("question_id"), 12}}}}};
}

QString writePhoto(const QString &folder)
{
    // A fresh uuid as the name keeps the 2,000 photos of a run from overwriting each other in one
    // folder.
    const QString path = QDir(folder).filePath(newUuid() + QStringLiteral(".jpg"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(kPhotoBytes, 'j'));
    return path;
}

// A queue of kSubmissions with two photos each, in `dir`.
std::shared_ptr<OutboundQueue> seededQueue(const QTemporaryDir &dir, const QString &photos)
{
    // The folder has to exist before writePhoto opens files in it.
    makePrivateFolder(photos);
    auto queue = std::make_shared<OutboundQueue>(
        std::make_shared<QueueDatabase>(dir.filePath(QStringLiteral("queue.db"))));
    for (int i = 0; i < kSubmissions; ++i) {
        const QString uuid = newUuid();
        // The uuid goes in twice, as the queue's own key and inside the payload, and both must be
        // the same one.
        queue->enqueueSubmission(
            1001, uuid, QDateTime::currentDateTime(), std::nullopt, std::nullopt, std::nullopt,
            payloadOf(uuid),
            {{newUuid(), writePhoto(photos), 11}, {newUuid(), writePhoto(photos), 12}});
    }
    return queue;
}

// Posts strictly one after another: each request is awaited before the next begins. Returns the
// number of accepted posts, or -1 as soon as a submission fails. The list must hold two paths for
// each submission.
QCoro::Task<int> bareLoop(QStringList photos)
{
    int accepted = 0;
    for (int i = 0; i < kSubmissions; ++i) {
        const QString uuid = newUuid();
        const ApiResult submitted
            = co_await api->submit(QJsonDocument(payloadOf(uuid)).toJson(QJsonDocument::Compact));
        const QJsonArray answers
            = submitted.json().value_or(QJsonObject()).value(QStringLiteral("answers")).toArray();
        // The photos below index two answers, so any other count ends the run. -1 can never equal
        // the expected 3,000, so the caller reports an error.
        if (submitted.outcome != UploadOutcome::accepted || answers.size() != 2)
            co_return -1;
        accepted += 1;
        for (int p = 0; p < 2; ++p) {
            // The platform assigns this id in its reply, which is why a photo cannot be sent
            // before its submission.
            const qint64 answerId
                = answers[p].toObject().value(QStringLiteral("answer_id")).toInteger();
            // Photos lie in pairs: for submission 5 the second photo is photos[2 * 5 + 1], the
            // twelfth path.
            const ApiResult photo
                = co_await api->uploadPhoto(answerId, uuid, photos[2 * i + p], newUuid());
            // A refused photo does not stop the loop, but it leaves the total below 3,000 and the
            // caller notices.
            accepted += photo.outcome == UploadOutcome::accepted ? 1 : 0;
        }
    }
    co_return accepted;
}

void BM_BareUploadLoop(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        QStringList photos;
        for (int i = 0; i < 2 * kSubmissions; ++i)
            photos.append(writePhoto(dir.path()));
        // Started after the photos are written, so that making the test data is not counted.
        QElapsedTimer timer;
        timer.start();
        const int accepted = awaitTask(bareLoop(photos), 30min);
        // Nanoseconds become milliseconds for main, then seconds for the library: 12,000,000,000
        // ns is kept as 12,000 ms and reported as 12 s.
        bareMs = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(bareMs / 1000);
        if (accepted != kItems)
            state.SkipWithError("the platform did not take every post");
    }
}
// With one iteration, the global holds the same measurement that the library reports.
BENCHMARK(BM_BareUploadLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One run need not empty the queue, so runs are repeated while unsent work is left. The cap of 500
// ends the loop if the queue never empties, and the caller then sees the remaining work. Both
// pointers are taken by value, so the coroutine keeps the objects alive while it is suspended.
QCoro::Task<int> drainUntilEmpty(std::shared_ptr<OfflineCoordinator> coordinator,
                                 std::shared_ptr<OutboundQueue> queue)
{
    int runs = 0;
    while (queue->hasUnsentWork() && runs < 500) {
        co_await coordinator->run(false, true);
        ++runs;
    }
    co_return runs;
}

void BM_QueueDrain(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString photos = dir.filePath(QStringLiteral("prestart_photos"));
        // Filling the queue costs commits of its own, so it is done before the timer starts. The
        // drain below is given the same photo folder.
        const std::shared_ptr<OutboundQueue> queue = seededQueue(dir, photos);
        auto coordinator = std::make_shared<OfflineCoordinator>(
            std::make_shared<Reachability>(benchDemoSession().origin.toString()), nullptr,
            std::make_shared<QueueDrain>(api, queue, photos));
        QElapsedTimer timer;
        timer.start();
        const int runs = awaitTask(drainUntilEmpty(coordinator, queue), 30min);
        drainMs = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(drainMs / 1000);
        state.counters["drain_only_runs"] = runs;
        if (queue->hasUnsentWork())
            state.SkipWithError("the queue did not empty");
    }
}
BENCHMARK(BM_QueueDrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullSyncCommit(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        StoreConnection connection(dir.filePath(QStringLiteral("commit.db")));
        connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
        // A single row, so each update below changes exactly one record and the commit dominates.
        connection.execute("INSERT INTO t VALUES (1, 0)");
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCommits; ++i)
            connection.transaction([&] { connection.execute("UPDATE t SET n = n + 1"); });
        // The average over 200 commits: 400 ms in total gives 2 ms each. Opening the database and
        // creating the table are not included.
        commitMs = double(timer.nsecsElapsed()) / 1e6 / kCommits;
        state.SetIterationTime(commitMs / 1000);
    }
}
BENCHMARK(BM_FullSyncCommit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Stands first and lives to the end of main, so the private HOME is in place before the
    // application and the platform start.
    BenchHome home;
    if (!home.entered())
        return benchFailure("prestart_drain_bench", QStringLiteral("cannot make a private HOME"));
    // Removes the library's own flags from argc and argv before Qt sees them.
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);
    // Owned by main so that it is still there while the benchmarks post to it.
    DemoPlatformProcess platform;
    if (const std::optional<QString> failure = startBenchDemoPlatform(platform, {}))
        return benchFailure("prestart_drain_bench", *failure);
    const QList<QNetworkCookie> cookies
        = awaitTask(signInAsDemoUser(benchDemoSession().origin), 20s);
    // The cookie's value is passed on with the enrolment request below; it stays empty if no such
    // cookie came back.
    QString csrf;
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == "csrftoken")
            csrf = QString::fromUtf8(cookie.value());
    }
    api = std::make_shared<CorvessenApi>(
        HandsetIdentity(&keychain), benchDemoSession().origin.toString(), QStringLiteral("1.0.5"));
    const ApiResult enrolled
        = awaitTask(api->enrol(csrf, newUuid(), demoSessionKey(cookies).value_or(QString())), 20s);
    // Without an accepted enrolment the benchmarks are not started.
    if (enrolled.outcome != UploadOutcome::accepted)
        return benchFailure("prestart_drain_bench",
                            QStringLiteral("enrolment: ") + enrolled.describe());

    benchmark::RunSpecifiedBenchmarks();
    // Two commits for each of 3,000 items is 6,000 commits. With a bare loop of 20,000 ms and
    // commits of 1 ms the budget is 26,000 ms, and a drain of 27,300 ms prints as 1.05x.
    const double budget = bareMs + 2.0 * kItems * commitMs;
    std::printf("ratio BM_QueueDrain: %.0f ms against the bare loop %.0f ms + 2 x %d commits of "
                "%.2f ms = %.0f ms: %.2fx (goal: at most 1.10x)\n",
                drainMs, bareMs, kItems, commitMs, budget, budget > 0 ? drainMs / budget : 0.0);
    // The ratio is printed as 0.00 when the budget is 0, as when only the drain was selected,
    // which avoids dividing by zero.
    benchmark::Shutdown();
    return 0;
}
