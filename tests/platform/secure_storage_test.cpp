#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUuid>

namespace {

using namespace std::chrono_literals;

QString uniqueText(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

struct ProbeResult
{
    QString out;
    QString err;
};

// Another process of the same user asks the keychain, with `environment`
// (this process's when empty).
ProbeResult runProbe(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment
                     = QProcessEnvironment::systemEnvironment())
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(program, arguments);
    if (!probe.waitForFinished(60'000)) {
        probe.kill();
        probe.waitForFinished();
        return {QStringLiteral("probe-timed-out"), {}};
    }
    return {QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(probe.readAllStandardError())};
}

ProbeResult readInAnotherProcess(const QString &key)
{
    return runProbe(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--keyring-probe"), QStringLiteral("read"), key});
}

bool anyFileUnderContains(const QString &root, const QByteArray &needle)
{
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

class KeychainSecureStorageTest : public ::testing::Test
{
protected:
    KeychainSecureStorage storage;
};

} // namespace

TEST_F(KeychainSecureStorageTest, valueWrittenIsReadByAnotherProcess)
{
    const QString key = uniqueText("corvessen.test.");
    awaitTask(storage.write(key, QStringLiteral("first value")));
    EXPECT_EQ(readInAnotherProcess(key).out, QStringLiteral("value:first value"));

    awaitTask(storage.write(key, QStringLiteral("second value ✓")));
    EXPECT_EQ(readInAnotherProcess(key).out, QStringLiteral("value:second value ✓"));
    EXPECT_EQ(awaitTask(storage.read(key)), QStringLiteral("second value ✓"));
}

TEST_F(KeychainSecureStorageTest, missingKeyReadsAsNothing)
{
    const QString key = uniqueText("corvessen.test.");
    EXPECT_EQ(awaitTask(storage.read(key)), std::nullopt);
    EXPECT_EQ(readInAnotherProcess(key).out, QStringLiteral("none"));
}

TEST_F(KeychainSecureStorageTest, removedKeyReadsAsNothingAndRemovingAgainSucceeds)
{
    const QString key = uniqueText("corvessen.test.");
    awaitTask(storage.write(key, QStringLiteral("short-lived")));
    awaitTask(storage.remove(key));
    EXPECT_EQ(awaitTask(storage.read(key)), std::nullopt);
    EXPECT_EQ(readInAnotherProcess(key).out, QStringLiteral("none"));
    EXPECT_NO_THROW(awaitTask(storage.remove(key)));
}

TEST_F(KeychainSecureStorageTest, keysAndValuesAppearInNoOutputAndNoPlainFile)
{
    const QString key = uniqueText("corvessen.test.key-marker-");
    const QString value = uniqueText("value-marker-");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    awaitTask(storage.write(key, value));
    const auto readBack = awaitTask(storage.read(key));
    const bool inPlainFile = anyFileUnderContains(QDir::homePath(), value.toUtf8());
    awaitTask(storage.remove(key));
    awaitTask(storage.read(key));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(readBack, value);
    EXPECT_FALSE(inPlainFile);
    for (const QString &secret : {key, value}) {
        EXPECT_EQ(out.find(secret.toStdString()), std::string::npos)
            << "stdout shows " << secret.toStdString();
        EXPECT_EQ(err.find(secret.toStdString()), std::string::npos)
            << "stderr shows " << secret.toStdString();
    }
}

// A locked keyring must never look like an empty one: callers would sign the
// user out or overwrite what is stored.
TEST(KeychainSecureStorageFailures, lockedKeyringIsAnErrorNotAbsence)
{
    // A keyring of its own, so that locking it disturbs no other test.
    const ProbeResult result
        = runProbe(QStringLiteral(CORVESSEN_KEYRING_WRAPPER),
                   {QCoreApplication::applicationFilePath(), QStringLiteral("--keyring-probe"),
                    QStringLiteral("locked-read"), uniqueText("corvessen.test.")});
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("error:"))) << result.out.toStdString() << "\n"
                                                                 << result.err.toStdString();
}

TEST(KeychainSecureStorageFailures, missingSecretServiceIsAnErrorNotAbsence)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + QDir::tempPath()
                           + QStringLiteral("/no-such-bus"));
    const ProbeResult result = runProbe(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--keyring-probe"), QStringLiteral("read"), uniqueText("corvessen.test.")},
        environment);
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("error:"))) << result.out.toStdString() << "\n"
                                                                 << result.err.toStdString();
}

TEST(MemorySecureStorage, storesAndFailsLikeAKeychain)
{
    MemorySecureStorage storage;
    awaitTask(storage.write(QStringLiteral("corvessen.a"), QStringLiteral("1")));
    EXPECT_EQ(awaitTask(storage.read(QStringLiteral("corvessen.a"))), QStringLiteral("1"));
    awaitTask(storage.remove(QStringLiteral("corvessen.a")));
    EXPECT_EQ(awaitTask(storage.read(QStringLiteral("corvessen.a"))), std::nullopt);

    storage.setUnavailable(true);
    EXPECT_THROW(awaitTask(storage.read(QStringLiteral("corvessen.a"))), SecureStorageException);
}
