/*
 * Checks how an account's JSON file is named, encoded, guarded and written in turn. A scope, made
 * from an origin and a user id, decides the file's path and also the header inside it, and a read
 * compares that header with the scope asked for. The turn chain is tested without real files,
 * using a shared log to show the order in which coroutines ran.
 */
#include "app/storage/account_json_file.h"
#include "app/storage/account_store_exception.h"
#include "app/storage/serial_file_chain.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

namespace {

const QUrl kPlatform(QStringLiteral("https://fleet.example"));

// Dereferences the result unchecked, so the id must be one that `make` accepts; 0 is not.
AccountScope scopeOf(qint64 userId = 7)
{
    return *AccountScope::make(kPlatform, userId, kPlatform);
}

// `cap` is the size limit in bytes. Each kind of failure has a text of its own, so a test can tell
// which check refused.
AccountJsonFile::Settings settings(qint64 cap = 1024)
{
    return {QStringLiteral("things"),     cap,
            QStringLiteral("unreadable"), QStringLiteral("read failed"),
            QStringLiteral("too large"),  QStringLiteral("save failed")};
}

QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AccountStoreException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// `path` and `mark` are taken by value because the coroutine outlives the caller's temporaries.
// `log` is only pointed to and must outlive the task.
QCoro::Task<void> appendAfter(QString path, int delayMs, QString mark, QStringList *log)
{
    // The turn has to be a named variable: it is then held across the sleep until the coroutine
    // ends, while a temporary would be gone after this statement.
    const auto turn = co_await SerialFileChain::turn(path);
    log->append(mark + QStringLiteral(" in"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    log->append(mark + QStringLiteral(" out"));
}

} // namespace

TEST(AccountScopeTest, OnlyThePlatformOriginOverHttpsNamesAnAccount)
{
    const std::optional<AccountScope> scope
        = AccountScope::make(QUrl(QStringLiteral("https://fleet.example/map/?x=1")), 42, kPlatform);
    ASSERT_TRUE(scope);
    // Path and query are left out of the name, so every page of the platform leads to the same
    // account.
    EXPECT_EQ(scope->accountNamespace(), QStringLiteral("https://fleet.example|42"));
    EXPECT_EQ(scope->fileStem().size(), 64);
    const QUrl withPort(QStringLiteral("https://127.0.0.1:8443"));
    EXPECT_EQ(AccountScope::make(withPort, 1, withPort)->originText(),
              QStringLiteral("https://127.0.0.1:8443"));
    // Each address departs from the platform in one respect: scheme, user info, host or port.
    for (const char *origin : {"http://fleet.example", "https://user@fleet.example",
                               "https://other.example", "https://fleet.example:8443"})
        EXPECT_FALSE(AccountScope::make(QUrl(QString::fromLatin1(origin)), 42, kPlatform))
            << origin;
    EXPECT_FALSE(AccountScope::make(kPlatform, 0, kPlatform));
}

TEST(AccountJsonFileTest, WritesPrivatelyAndReadsOnlyItsOwnAccount)
{
    QTemporaryDir dir;
    const AccountJsonFile file(settings(), dir.path());
    // A missing file is an empty result, not a failure.
    EXPECT_FALSE(file.read(scopeOf()));
    file.write(scopeOf(), AccountJsonFile::encode(scopeOf(), {{QStringLiteral("payload"), "[1]"}}));
    const QString path = file.path(scopeOf());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        written.readAll(),
        QByteArray(
            R"({"version":1,"origin":"https://fleet.example","website_user_id":7,"payload":[1]})"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & others, QFile::Permissions());
    EXPECT_EQ(file.read(scopeOf())->value(u"payload").toArray().first().toInt(), 1);

    // Another account's file under this account's name is not this account's.
    const AccountScope other = scopeOf(8);
    // The header still says user 7 while the path now belongs to user 8.
    QFile::rename(path, file.path(other));
    EXPECT_EQ(failureOf([&] { file.read(other); }), QStringLiteral("unreadable"));

    EXPECT_EQ(failureOf([&] { file.write(scopeOf(), QByteArray(1025, ' ')); }),
              QStringLiteral("too large"));
    // The earlier file was renamed away, so one found here would come from the refused write of
    // 1025 bytes, one over the cap.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AccountJsonFileTest, BrokenFilesAreUnreadable)
{
    QTemporaryDir dir;
    const AccountJsonFile file(settings(128), dir.path());
    const QString path = file.path(scopeOf());
    // In turn: no JSON, another version, a user id given as a string, and 129 bytes against a cap
    // of 128.
    const QList<QByteArray> broken {
        "not json",
        R"({"version":2,"origin":"https://fleet.example","website_user_id":7})",
        R"({"version":1,"origin":"https://fleet.example","website_user_id":"7"})",
        QByteArray(129, ' '),
    };
    for (const QByteArray &text : broken) {
        // A proper write creates the folder and file that the raw overwrite below needs. In later
        // rounds it also replaces the broken file of the round before.
        file.write(scopeOf(), AccountJsonFile::encode(scopeOf(), {}));
        QFile target(path);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(text);
        target.close();
        EXPECT_THROW(file.read(scopeOf()), AccountFileUnreadableException) << text.constData();
    }
}

TEST(SerialFileChainTest, TurnsOnOnePathRunOneAfterAnother)
{
    QStringList log;
    auto first = appendAfter(QStringLiteral("/a"), 30, QStringLiteral("1"), &log);
    auto second = appendAfter(QStringLiteral("/a"), 0, QStringLiteral("2"), &log);
    auto other = appendAfter(QStringLiteral("/b"), 0, QStringLiteral("b"), &log);
    // Awaiting the second task first shows that the order comes from the chain and not from the
    // order of waiting.
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    awaitTask(std::move(other));
    EXPECT_EQ(log.indexOf(QStringLiteral("2 in")), log.indexOf(QStringLiteral("1 out")) + 1);
    // Another path has its own chain, so "b" finishes while "1" is still sleeping its 30 ms.
    EXPECT_LT(log.indexOf(QStringLiteral("b out")), log.indexOf(QStringLiteral("1 out")));
    // A path is forgotten once its last turn is over, so the chain does not grow with the paths
    // used.
    EXPECT_EQ(SerialFileChain::activePaths(), 0);
}
