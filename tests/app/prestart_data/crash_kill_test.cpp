// A drain killed at random moments, over and over: the parent seeds the
// queue, runs this program as a child draining to the parent's demo platform
// (whose replies come after random delays), and kills the child at a random
// moment while it drains; a last child finishes. Nothing may be lost or
// stored twice. PRESTART_CRASH_SEED and PRESTART_CRASH_KILLS choose the run.
#include "app/prestart_data/sync/queue_drain.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/app/prestart_data/crash_kill_child.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "toolkit/foundation/leftover_delivery.h"
#include "toolkit/foundation/timed_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <SQLiteCpp/Database.h>

#include <iostream>
#include <random>

using namespace prestart_test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> drainUntilDone()
{
    MemorySecureStorage keychain;
    co_await keychain.write(QStringLiteral("corvessen.handset_token"),
                            qEnvironmentVariable("PRESTART_CHILD_TOKEN"));
    auto api = std::make_shared<CorvessenApi>(HandsetIdentity(&keychain),
                                              qEnvironmentVariable("PRESTART_CHILD_ORIGIN"),
                                              QStringLiteral("1.0.5"));
    auto queue = std::make_shared<OutboundQueue>(
        std::make_shared<QueueDatabase>(qEnvironmentVariable("PRESTART_CHILD_QUEUE")));
    const QueueDrain drain(api, queue, qEnvironmentVariable("PRESTART_CHILD_PHOTOS"));
    std::cout << "draining" << std::endl;
    // Due whatever back-off an earlier child left: only crashes are tested.
    while (queue->hasUnsentWork())
        co_await drain.run(QDateTime::currentDateTime().addDays(1));
    co_return 0;
}

QCoro::Task<> runChild()
{
    int code = 0;
    try {
        code = co_await drainUntilDone();
    } catch (const std::exception &error) {
        std::cerr << "drain failed: " << error.what() << std::endl;
        code = 3;
    }
    QCoreApplication::exit(code);
}

// Whether every thread that Qt's network access made has exited, polled
// within `limit`. Such a thread ends after the manager that owns it is
// deleted, and nothing joins it.
bool networkThreadsEnded(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    for (;;) {
        bool running = false;
        QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile name(tasks.next() + QStringLiteral("/comm"));
            if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM"))
                running = true;
        }
        if (!running)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

QCoro::Task<> finishing(QProcess &child, std::chrono::milliseconds limit)
{
    if (child.state() != QProcess::NotRunning)
        co_await waitForSignal(&child, &QProcess::finished, limit);
}

struct Seeded
{
    QString clientUuid;
    // The photo on question 11, and the one on the answer without a question.
    QString questionPhoto;
    QString idlessPhoto;
};

qint64 answerIdOf(const DemoHandsetSubmission &stored, int position)
{
    return stored.answers.at(position).toObject().value(QStringLiteral("answer_id")).toInteger();
}

class CrashKillTest : public HandsetTest
{
protected:
    QProcessEnvironment childEnvironment(const QString &token) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PRESTART_CHILD_QUEUE"), queueDatabase()->path());
        environment.insert(QStringLiteral("PRESTART_CHILD_PHOTOS"), photosFolder());
        environment.insert(QStringLiteral("PRESTART_CHILD_ORIGIN"), demo().origin().toString());
        environment.insert(QStringLiteral("PRESTART_CHILD_TOKEN"), token);
        environment.insert(QStringLiteral("PRESTART_CHILD_CA"), demo().caCertificatePath());
        return environment;
    }

    static QCoro::Task<int> killRandomly(QProcessEnvironment environment, int kills, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> moment(0, 250);
        int killed = 0;
        for (int round = 0; round <= kills; ++round) {
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kDrainChildArgument)});
            if (child.state() == QProcess::Starting)
                co_await waitForSignal(&child, &QProcess::started, 10s);
            if (child.state() != QProcess::Running)
                co_return -1;
            // Each step of a round has its own bound, so that the whole run
            // is bounded by its rounds rather than by a quiet machine's time.
            while (!child.canReadLine() && child.state() == QProcess::Running) {
                const auto read = co_await waitForSignal(&child, &QIODevice::readyRead, 10s);
                if (!read && child.state() == QProcess::Running)
                    co_return -1;
            }
            if (round < kills) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(moment(random)));
                if (child.state() == QProcess::Running) {
                    child.kill();
                    ++killed;
                }
                co_await finishing(child, 10s);
                continue;
            }
            co_await finishing(child, 90s);
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                co_return -2;
        }
        co_return killed;
    }
};

} // namespace

int runDrainChild(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(
        QSslCertificate::fromPath(qEnvironmentVariable("PRESTART_CHILD_CA")));
    QSslConfiguration::setDefaultConfiguration(configuration);
    QTimer::singleShot(0, &application, [] { runChild(); });
    const int code = application.exec();
    // The drain's network objects were deleted later, with their TLS state:
    // freed here, or the leak check fails the last child.
    deliverLeftovers();
    // Qt does not wait for its network thread to exit, and OpenSSL frees the
    // thread's own state (its error queue) only as the thread exits: were
    // the leak check at exit first, that state would count as leaked.
    if (!networkThreadsEnded(std::chrono::seconds(20)))
        std::cerr << "a network thread outlived the drain" << std::endl;
    return code;
}

TEST_F(CrashKillTest, nothingIsLostOrStoredTwiceWhateverCrashes)
{
    const unsigned seed = qEnvironmentVariableIsSet("PRESTART_CRASH_SEED")
        ? qEnvironmentVariable("PRESTART_CRASH_SEED").toUInt()
        : std::random_device()();
    const int kills = qEnvironmentVariableIsSet("PRESTART_CRASH_KILLS")
        ? qEnvironmentVariableIntValue("PRESTART_CRASH_KILLS")
        : 100;
    std::cout << "crash-kill seed " << seed << ", " << kills << " kills" << std::endl;

    QList<Seeded> seeded;
    for (int i = 0; i < 200; ++i) {
        const QString uuid = enqueueWithPhotos(i);
        seeded.append({uuid, {}, {}});
    }
    {
        SQLite::Database db(queueDatabase()->path().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement photos(db,
                                 "SELECT photo_uuid, client_uuid, question_id FROM queued_photos");
        QHash<QString, Seeded *> byUuid;
        for (Seeded &entry : seeded)
            byUuid.insert(entry.clientUuid, &entry);
        while (photos.executeStep()) {
            Seeded *entry = byUuid.value(QString::fromStdString(photos.getColumn(1).getString()));
            const QString photo = QString::fromStdString(photos.getColumn(0).getString());
            (photos.getColumn(2).getInt64() == 11 ? entry->questionPhoto : entry->idlessPhoto)
                = photo;
        }
    }
    handsetApi().randomDelayUpTo = 25ms;
    handsetApi().random.seed(seed);
    const QString token = handsetApi().issueToken(DemoPlatformFixture::kDemoManagerId);

    // A round (a child's start, its first line, its kill or its end) takes
    // about a second on a busy machine and several under the sanitizers:
    // the limit is there for a hang, so it is counted in rounds.
    const int killed = awaitTask(killRandomly(childEnvironment(token), kills, seed),
                                 (kills + 1) * std::chrono::milliseconds(5s));
    ASSERT_GE(killed, 0) << "a child did not start, or the last one did not finish";

    // The platform holds every submission and photo once, each photo on
    // the answer of its question.
    DemoHandsetApi &platform = handsetApi();
    EXPECT_EQ(platform.submissions.size(), 200);
    EXPECT_EQ(platform.photos.size(), 400);
    int repeats = 0;
    for (const Seeded &entry : seeded) {
        ASSERT_TRUE(platform.submissions.contains(entry.clientUuid));
        const DemoHandsetSubmission stored = platform.submissions.value(entry.clientUuid);
        EXPECT_EQ(platform.photos.value(entry.questionPhoto).answerId, answerIdOf(stored, 0));
        EXPECT_EQ(platform.photos.value(entry.idlessPhoto).answerId, answerIdOf(stored, 2));
        repeats += platform.submissionPosts.value(entry.clientUuid) - 1;
        repeats += platform.photoPosts.value(entry.questionPhoto) - 1;
        repeats += platform.photoPosts.value(entry.idlessPhoto) - 1;
    }
    EXPECT_GT(repeats, 0) << "no kill fell between a send and its mark; seed " << seed;

    SQLite::Database db(queueDatabase()->path().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM queued_submissions WHERE state <> 2 "
                            "OR server_id IS NULL OR answer_id_map_json IS NULL")
                  .getInt(),
              0);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM queued_photos WHERE state <> 2").getInt(), 0);
    EXPECT_TRUE(QDir(photosFolder()).entryList(QDir::Files).isEmpty());
    std::cout << killed << " children killed, " << repeats << " repeats seen" << std::endl;
}
