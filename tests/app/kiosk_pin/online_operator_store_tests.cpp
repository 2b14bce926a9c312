/*
 * Runs OnlineOperatorStore over an in-memory secure storage. replace() writes the operators as
 * JSON text under one key, forAsset() reads that text back, picks those of an asset and sorts them
 * by name, and clear() removes the key. Two of the tests go round replace(): one plants damaged
 * text in the storage, the other hands text straight to the static entriesFromText().
 */
#include "app/kiosk/pin/online_operator_store.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Has to equal the key the store itself uses, because the tests read and plant raw text under it.
const QString kStoreKey = QStringLiteral("corvessen.kiosk.online_operators");

// The hash text is a marker to search for in the stored text. A missing asset list and an empty
// one are separate inputs, and replace() drops the operator for both.
SnapshotOperator person(qint64 id, QString name, std::optional<QList<qint64>> assets,
                        qint64 pinLength = 6)
{
    SnapshotOperator made;
    made.websiteUserId = id;
    made.fullName = std::move(name);
    made.pinHash = QStringLiteral("never stored");
    made.pinLength = pinLength;
    made.assetIds = std::move(assets);
    return made;
}

QStringList namesOf(const QList<PinEntry> &entries)
{
    QStringList names;
    for (const PinEntry &entry : entries)
        names << entry.displayName();
    return names;
}

class OnlineOperatorStoreTest : public ::testing::Test
{
protected:
    MemorySecureStorage storage;
    // Built on the address of storage, so storage has to be declared first and is destroyed last.
    OnlineOperatorStore store {&storage};
};

} // namespace

TEST_F(OnlineOperatorStoreTest, keepsOperatorsWithAssetsAndHandsThemOutByName)
{
    // Ids rise while names do not, so Adam (4) ahead of bea (3) shows a sort by name. Operators 5
    // and 6 have no asset and 7 is on asset 9, which leaves two for asset 7.
    awaitTask(store.replace({person(3, QStringLiteral("bea"), QList<qint64> {7, 8}, 4),
                             person(4, QStringLiteral("Adam"), QList<qint64> {7}, 12),
                             person(5, QStringLiteral("No assets"), std::nullopt),
                             person(6, QStringLiteral("Empty assets"), QList<qint64> {}),
                             person(7, QStringLiteral("Elsewhere"), QList<qint64> {9})}));

    const QList<PinEntry> entries = awaitTask(store.forAsset(7));
    EXPECT_EQ(namesOf(entries), (QStringList {QStringLiteral("Adam"), QStringLiteral("bea")}));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].pinLength, 12);
    EXPECT_EQ(entries[1].pinLength, 4);
    EXPECT_EQ(entries[1].assetIds, (QList<qint64> {7, 8}));
    for (const PinEntry &entry : entries) {
        EXPECT_EQ(entry.pinHash, PinEntry::kCheckedByPlatform);
        EXPECT_EQ(entry.lockedUntil, std::nullopt);
    }
    // Searches the raw text, since forAsset() cannot tell an operator that was never written from
    // one it filtered out.
    const QString stored = storage.entries().value(kStoreKey);
    EXPECT_FALSE(stored.contains(QStringLiteral("No assets")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Empty assets")));
    EXPECT_FALSE(stored.contains(QStringLiteral("never stored"))) << "no hash is kept";
}

// A missing key, an object in place of the array, a cut-off array and a failing storage read as no
// operators. clear() differs: it passes the storage's exception on, so the caller learns that
// nothing was removed.
TEST_F(OnlineOperatorStoreTest, unreadableStoreHasNoOperators)
{
    EXPECT_TRUE(awaitTask(store.forAsset(7)).isEmpty());
    awaitTask(storage.write(kStoreKey, QStringLiteral("{\"not\": \"an array\"}")));
    EXPECT_TRUE(awaitTask(store.forAsset(7)).isEmpty());
    awaitTask(storage.write(kStoreKey, QStringLiteral("[{\"website_user_id\": 3, ")));
    EXPECT_TRUE(awaitTask(store.forAsset(7)).isEmpty());
    storage.setUnavailable(true);
    EXPECT_TRUE(awaitTask(store.forAsset(7)).isEmpty());
    EXPECT_THROW(awaitTask(store.clear()), SecureStorageException);
}

// Skipped are the bare 3, the object without an id, the id given as text and the asset list that
// is a plain number. Operator 6 loses only the text "8" from its assets. A wrong type in full_name
// or pin_length does not drop operator 7; it falls back to "Operator 7" and length 6.
TEST_F(OnlineOperatorStoreTest, storedElementsReadWithTheirDefaults)
{
    const QList<PinEntry> entries = OnlineOperatorStore::entriesFromText(QStringLiteral(
        R"([3, {"asset_ids": [7]}, {"website_user_id": "4", "asset_ids": [7]},
        {"website_user_id": 5, "asset_ids": 7}, {"website_user_id": 6, "asset_ids": [7, "8", 9]},
        {"website_user_id": 7, "full_name": 12, "pin_length": "4", "asset_ids": []}])"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].websiteUserId, 6);
    EXPECT_EQ(entries[0].displayName(), QStringLiteral("Operator 6"));
    EXPECT_EQ(entries[0].pinLength, 6);
    EXPECT_EQ(entries[0].assetIds, (QList<qint64> {7, 9}));
    EXPECT_EQ(entries[1].displayName(), QStringLiteral("Operator 7"));
    EXPECT_EQ(entries[1].pinLength, 6);
}

TEST_F(OnlineOperatorStoreTest, clearForgetsEveryOperator)
{
    awaitTask(store.replace({person(3, QStringLiteral("bea"), QList<qint64> {7})}));
    awaitTask(store.clear());
    EXPECT_FALSE(storage.entries().contains(kStoreKey));
    EXPECT_TRUE(awaitTask(store.forAsset(7)).isEmpty());
}
