// The sync file's reads and writes run on a thread of their own: what the
// crash and close rules still promise with the UI thread free meanwhile.
#include "app/map_preferences/native_preferences_exception.h"
#include "tests/app/map_preferences/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 kManagerUser = DemoPlatformFixture::kDemoManagerId;

// Opens read-only and reads everything in one go. Bytes that don't parse as JSON give an empty
// object, so the lookups chained on the result yield empty values instead of failing.
QJsonObject storedJsonAt(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What the file said of each pushed operation at the moment it left.
struct PushWitness
{
    QString path;
    // Keyed by op_id, so an operation pushed again overwrites its earlier entry and the size
    // counts distinct operations.
    QHash<QString, bool> sentOnDisk;
};

// The file is read before the first suspension and before the real transport is called, so the
// record shows what was on disk before the request left. The parameters are taken by value because
// the coroutine goes on using them after the calling lambda has returned.
QCoro::Task<QJsonObject> witnessPush(NativePreferencesSync::Fetcher real,
                                     std::shared_ptr<PushWitness> witness, QString cursor,
                                     std::optional<QJsonArray> operations)
{
    // A pull carries no operations, so there is nothing to witness.
    if (operations) {
        QHash<QString, bool> onDisk;
        for (const QJsonValue &pending : storedJsonAt(witness->path).value(u"outbox").toArray()) {
            const QJsonObject change = pending.toObject();
            onDisk.insert(change.value(u"operation").toObject().value(u"op_id").toString(),
                          change.value(u"sent").toBool());
        }
        for (const QJsonValue &operation : *operations) {
            const QString opId = operation.toObject().value(u"op_id").toString();
            // An operation missing from the stored outbox counts as not sent, which makes the
            // test's final loop fail for it.
            witness->sentOnDisk.insert(opId, onDisk.value(opId, false));
        }
    }
    QJsonObject reply = co_await real(cursor, operations);
    co_return reply;
}

} // namespace

class NativePreferencesSyncFilesTest : public DemoPlatformTest
{
};

TEST_F(NativePreferencesSyncFilesTest, ABatchIsMarkedSentOnDiskBeforeItsPushLeaves)
{
    SyncDevice laptop(demo());
    auto witness = std::make_shared<PushWitness>();
    witness->path = laptop.filePath();
    const NativePreferencesSync::Fetcher real = LiveMapAccountSyncs::transport(laptop.api.get());
    laptop.reopen(demo(), kManagerUser,
                  [real, witness](QString cursor, std::optional<QJsonArray> operations) {
                      return witnessPush(real, witness, std::move(cursor), std::move(operations));
                  });
    QList<NativePreferenceEntry> changes;
    // 1001 to 1150 inclusive gives 150 separate favourites, the number of op_ids checked below.
    for (int asset = 1001; asset <= 1150; ++asset)
        changes.append(favourite(QString::number(asset)));
    awaitTask(laptop.sync->applyChanges(changes));

    awaitTask(laptop.sync->refresh());

    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Synced);
    // Two batches, each on disk as sent when it left.
    ASSERT_EQ(witness->sentOnDisk.size(), 150);
    for (auto it = witness->sentOnDisk.cbegin(); it != witness->sentOnDisk.cend(); ++it)
        EXPECT_TRUE(it.value()) << it.key().toStdString();
    // Once the round has succeeded, the sent operations must also be gone from the file.
    EXPECT_TRUE(storedJsonAt(laptop.filePath()).value(u"outbox").toArray().isEmpty());
}

TEST_F(NativePreferencesSyncFilesTest, ASyncClosedWhileItsFileIsReadWritesAndPublishesNothing)
{
    SyncDevice laptop(demo());
    awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1001"))}));
    const QByteArray before = [&] {
        QFile file(laptop.filePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    int published = 0;
    // Connected after the first change has finished, so the counter sees signals from the second
    // change and the closing.
    QObject::connect(laptop.sync.get(), &NativePreferencesSync::statusChanged,
                     [&] { ++published; });

    // The change waits for its read on the file thread when the sync closes.
    QCoro::Task<void> change = laptop.sync->applyChanges({favourite(QStringLiteral("1002"))});
    // Closing comes before the task is awaited; awaiting first would let the change finish and be
    // written.
    laptop.sync->dispose();

    // The exception is kept in the task and surfaces when it is awaited, not at the applyChanges
    // call above.
    try {
        awaitTask(std::move(change));
        ADD_FAILURE() << "a closed sync queued a change";
    } catch (const NativePreferencesStateException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Map sync account is closed."));
    }
    QFile file(laptop.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing raw bytes also catches a rewrite that would hold the same entries in another form.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(published, 0);
}
