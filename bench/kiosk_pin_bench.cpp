// PIN checks at the platform's 1,000,000 iterations. One check against
// libcrypto's PBKDF2 of the same inputs called directly; and identifying
// one operator among 20 of the same PIN length, every hash on the hashing
// pool and the vault read before and after, against 20 bare derivations on
// a pool of the same size. While identify runs, a 4 ms timer measures the
// event loop's longest gap between ticks (the UI thread never hashes),
// beside the same ticks while the bare derivations run, which show the
// machine's own scheduling delays.
#include "app/kiosk/pin/django_password.h"
#include "app/kiosk/pin/pin_hash_pool.h"
#include "app/kiosk/pin/pin_sign_in.h"
#include "bench/bench_ratios.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"

#include <openssl/evp.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kIterations = 1'000'000;
constexpr int kCandidates = 20;
constexpr qint64 kAsset = 7;
// hashlib.pbkdf2_hmac("sha256", b"730514", b"benchSalt1M", 1000000)
const QString kHash = QStringLiteral(
    "pbkdf2_sha256$1000000$benchSalt1M$wBFPTeF4TspKW8vENS7VoBcCUf2SB3X5irWanTKga8o=");
const QByteArray kPin = QByteArrayLiteral("730514");
const QByteArray kSalt = QByteArrayLiteral("benchSalt1M");

QByteArray opensslDerive(const QByteArray &pin, const QByteArray &salt)
{
    QByteArray key(32, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(pin.constData(), int(pin.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                      kIterations, EVP_sha256(), int(key.size()),
                      reinterpret_cast<unsigned char *>(key.data()));
    return key;
}

void BM_VerifyDjangoPassword(benchmark::State &state)
{
    for (auto _ : state) {
        if (!verifyDjangoPassword(kHash, QString::fromLatin1(kPin)))
            state.SkipWithError("the hash did not match");
    }
}
BENCHMARK(BM_VerifyDjangoPassword)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

void BM_OpenSslPbkdf2(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(opensslDerive(kPin, kSalt));
}
BENCHMARK(BM_OpenSslPbkdf2)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

QString saltOf(int candidate)
{
    return QStringLiteral("benchSalt%1").arg(candidate);
}

// 20 operators of the asset with six-digit PINs; the last one's is kPin.
// Made once.
QList<PinEntry> makeCandidates()
{
    std::vector<QFuture<QByteArray>> keys;
    for (int i = 0; i < kCandidates; ++i) {
        const QByteArray pin = i == kCandidates - 1 ? kPin : QByteArray::number(100000 + i);
        keys.push_back(QtConcurrent::run(opensslDerive, pin, saltOf(i).toUtf8()));
    }
    QList<PinEntry> entries;
    for (int i = 0; i < kCandidates; ++i) {
        const QByteArray key = keys[size_t(i)].result();
        PinEntry entry;
        entry.websiteUserId = 1000 + i;
        entry.fullName = QStringLiteral("Operator %1").arg(i);
        entry.pinHash = QStringLiteral("pbkdf2_sha256$%1$%2$%3")
                            .arg(kIterations)
                            .arg(saltOf(i), QString::fromLatin1(key.toBase64()));
        entry.pinLength = 6;
        entry.assetIds = {kAsset};
        entries.append(entry);
    }
    return entries;
}

const QList<PinEntry> &candidates()
{
    static const QList<PinEntry> made = makeCandidates();
    return made;
}

// The longest gaps over all repetitions, in milliseconds.
qint64 identifyLongestGap = 0;
qint64 referenceLongestGap = 0;

void BM_IdentifyTwentyCandidates(benchmark::State &state)
{
    MemorySecureStorage storage;
    auto vault = std::make_shared<PinVault>(&storage);
    awaitTask(vault->replaceEntries(
                  candidates(), [] { return true; }, QStringLiteral("s1")),
              60s);
    PinSignIn signIn(vault);

    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    for (auto _ : state) {
        sinceTick.start();
        ticks.start(4);
        const PinOutcome outcome
            = awaitTask(signIn.identify(kAsset, QString::fromLatin1(kPin)), 120s);
        ticks.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        if (!std::holds_alternative<PinAccepted>(outcome))
            state.SkipWithError("the operator was not identified");
    }
    state.counters["longest_event_loop_gap_ms"] = double(longestGap);
    identifyLongestGap = std::max(identifyLongestGap, longestGap);
}
BENCHMARK(BM_IdentifyTwentyCandidates)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// The reference waits in an event loop with the same ticks, so that its
// longest gap shows what this machine's scheduler alone costs them while
// four threads hash.
void BM_OpenSslTwentyOnAPoolOfTheSameSize(benchmark::State &state)
{
    QThreadPool pool;
    pool.setMaxThreadCount(PinHashPool::pool().maxThreadCount());
    std::vector<QByteArray> salts;
    for (int i = 0; i < kCandidates; ++i)
        salts.push_back(saltOf(i).toUtf8());
    qint64 longestGap = 0;
    for (auto _ : state) {
        std::vector<QFuture<QByteArray>> derivations;
        for (const QByteArray &salt : salts)
            derivations.push_back(QtConcurrent::run(&pool, opensslDerive, kPin, salt));
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            if (std::all_of(derivations.cbegin(), derivations.cend(),
                            [](const QFuture<QByteArray> &d) { return d.isFinished(); }))
                loop.quit();
        });
        sinceTick.start();
        ticks.start(4);
        loop.exec();
    }
    state.counters["longest_event_loop_gap_ms"] = double(longestGap);
    referenceLongestGap = std::max(referenceLongestGap, longestGap);
}
BENCHMARK(BM_OpenSslTwentyOnAPoolOfTheSameSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_VerifyDjangoPassword/iterations:2/repeats:5_median",
          std::string("BM_OpenSslPbkdf2/iterations:2/repeats:5_median"), "goal: under 1.3"},
         {"BM_IdentifyTwentyCandidates/iterations:1/repeats:5_median",
          std::string("BM_OpenSslTwentyOnAPoolOfTheSameSize/iterations:1/repeats:5_median"),
          "goal: under 1.2"}});
    std::printf("longest event-loop gap between 4 ms ticks: %lld ms during identify "
                "(goal: at most 16), %lld ms beside the bare derivations\n",
                static_cast<long long>(identifyLongestGap),
                static_cast<long long>(referenceLongestGap));
    return 0;
}
