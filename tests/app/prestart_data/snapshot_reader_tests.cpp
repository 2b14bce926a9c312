// The sync snapshot and eligibility readers: defaults, the members that are
// never an error, and documents refused as a whole.
#include "app/prestart_data/api/sync_snapshot.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Unwraps what fromJson returns, so that tests can use the snapshot directly. Text that isn't JSON
// gives no snapshot, and the throw then fails the test instead of letting it dereference an empty
// optional. A SnapshotFormatException passes through unchanged.
SyncSnapshot read(const QByteArray &json)
{
    const std::optional<SyncSnapshot> snapshot = SyncSnapshot::fromJson(json);
    if (!snapshot)
        throw std::runtime_error("no snapshot");
    return *snapshot;
}

// The members are spliced in straight after the id, so they must be empty or begin with a comma:
// passing ,"client_id":12 makes the asset {"id":7,"client_id":12}. The server time "t" shows that
// the reader needs text there, not a real time.
QByteArray withAsset(const QByteArray &members)
{
    return R"({"server_time":"t","assets":[{"id":7)" + members + "}]}";
}

} // namespace

TEST(SnapshotReaderTest, aBareServerTimeIsAnEmptySnapshot)
{
    // server_time is the one member a snapshot can't do without. The rest falls back: three days
    // for the stale warning, zero for the capability, and empty lists or optionals.
    const SyncSnapshot snapshot = read(R"({"server_time":"2026-01-01T00:00:00Z"})");
    EXPECT_EQ(snapshot.serverTime, QStringLiteral("2026-01-01T00:00:00Z"));
    EXPECT_EQ(snapshot.staleSyncWarningDays, 3);
    EXPECT_EQ(snapshot.nativeLivePrestarts, 0);
    EXPECT_TRUE(snapshot.assets.isEmpty());
    EXPECT_FALSE(snapshot.kioskAssetNamed);
    EXPECT_FALSE(snapshot.websiteUserId);
}

TEST(SnapshotReaderTest, notJsonIsNoPayload)
{
    // fromJson fails in two ways, and callers must handle both: text that isn't JSON returns no
    // value, while JSON of the wrong shape throws SnapshotFormatException.
    EXPECT_FALSE(SyncSnapshot::fromJson(QByteArray()));
    EXPECT_FALSE(SyncSnapshot::fromJson("<html>"));
    // The byte 0xff can't occur in UTF-8, so the text fails as a whole although its braces and
    // quotes are in order.
    EXPECT_FALSE(SyncSnapshot::fromJson("{\"server_time\":\"\xff\"}")) << "not UTF-8";
}

TEST(SnapshotReaderTest, refusedDocuments)
{
    // Each message gives the path to the offending member, with indexes counted from zero: in
    // guide_ids [1,"2"] the second entry is guide_ids[1]. An array at the top has no members to
    // offer, so it fails on the missing server_time. Integers aren't taken from text, and 1.5
    // isn't rounded.
    const QList<QPair<QByteArray, std::string>> cases {
        {R"({})", "server_time is required"},
        {R"({"server_time":5})", "server_time must be text"},
        {R"([1,2])", "server_time is required"},
        {withAsset(R"(,"client_id":"12")"), "assets[0].client_id must be an integer"},
        {R"({"server_time":"t","assets":[5]})", "assets[0] must be an object"},
        {R"({"server_time":"t","assets":[{"asset_name":"x"}]})", "assets[0].id is required"},
        {withAsset(R"(,"guide_ids":[1,"2"])"), "assets[0].guide_ids[1] must be an integer"},
        {R"({"server_time":"t","assets":[{"id":1.5}]})", "assets[0].id must be an integer"},
        {R"({"server_time":"t","operators":[{"full_name":"x"}]})", "operators[0].id is required"},
        {R"({"server_time":"t","qualifications":{"held":[{"website_user_id":1,"qualification_id":"3"}]}})",
         "qualifications.held[0].qualification_id must be an integer"},
        {R"({"server_time":"t","guides":[{"id":1,"questions":[{"id":2,"updated_at":5}]}]})",
         "guides[0].questions[0].updated_at must be text"},
        {R"({"server_time":"t","handset":[]})", "handset must be an object"},
    };
    // A case that doesn't throw is recorded as a failure and the loop goes on, so one run reports
    // every such case. An exception of another type would leave the loop and end the test.
    for (const auto &[json, message] : cases) {
        try {
            SyncSnapshot::fromJson(json);
            ADD_FAILURE() << json.toStdString() << " was read";
        } catch (const SnapshotFormatException &error) {
            EXPECT_EQ(std::string(error.what()), message) << json.toStdString();
        }
    }
}

TEST(SnapshotReaderTest, assetMembersAndTheirDefaults)
{
    // One asset mixes values that are converted with one that is dropped. None of them refuses the
    // document, unlike the text client_id in refusedDocuments.
    const SyncSnapshot snapshot = read(
        withAsset(R"(,"client_id":12,"hour_meter":1234.5,"meters":99.9,"serials":["A 1",345,null],)"
                  R"("image_main_url":"  https://x/y.png  ","pre_start_status":5)"));
    const SnapshotAsset &asset = snapshot.assets.first();
    EXPECT_EQ(asset.clientId, 12);
    // No label was sent, so the client's id stands in for it as text.
    EXPECT_EQ(asset.clientLabel, QStringLiteral("12"));
    EXPECT_EQ(asset.hourMeter, 1234.5);
    // The fraction is cut off, not rounded: 99.9 becomes 99, whereas hourMeter keeps its 1234.5.
    EXPECT_EQ(asset.meters, 99);
    // Entries that aren't text are kept as their JSON spelling, so the list keeps its length and
    // even null becomes the word "null".
    EXPECT_EQ(asset.serials, (QStringList {"A 1", "345", "null"}));
    EXPECT_EQ(asset.imageUrl, QStringLiteral("https://x/y.png"));
    EXPECT_FALSE(asset.preStartStatus) << "a status that is not text is dropped";
    EXPECT_TRUE(asset.offlineEligible);
    EXPECT_EQ(asset.assetReference, QString());

    // An unusable image address costs only the address: read() still returns the asset. Here 4097
    // characters are too many.
    const QByteArray tooLong = R"(,"image_main_url":")" + QByteArray(4097, 'a') + "\"";
    EXPECT_FALSE(read(withAsset(tooLong)).assets.first().imageUrl);
    // In a raw string the \n stays two characters, so the JSON is valid and the line break appears
    // only once the value is decoded.
    EXPECT_FALSE(read(withAsset(R"(,"image_main_url":"https://x/\ny")")).assets.first().imageUrl);
    EXPECT_FALSE(read(withAsset(R"(,"image_main_url":["x"])")).assets.first().imageUrl);
}

TEST(SnapshotReaderTest, nestedRecords)
{
    const SyncSnapshot snapshot = read(R"({"server_time":"t",
        "qualifications":{"available":[{"id":1,"sub_qualification_ids":[2]},
                                       {"id":3,"direct_sub_qualification_ids":[]}],
                          "held":[{"website_user_id":5,"qualification_id":null},
                                  {"website_user_id":5,"qualification_id":1,"expiry":"2027-01-01T00:00:00Z"}]},
        "operators":[{"id":9,"name":"Pat","pin_hash":"h"},{"website_user_id":10,"asset_ids":[]}],
        "guides":[{"id":4,"questions":[{"id":6,"updated_at":"soon"},
                                       {"id":7,"updated_at":"2026-05-01T10:00:00"}]}],
        "handset":{"kiosk_asset_id":null},
        "capabilities":{"native_live_prestarts":"1"},
        "user":{"website_user_id":5}})");
    // A missing list and an empty one differ. The first qualification sends only
    // sub_qualification_ids and gets no direct list; the second sends [] and gets a list with
    // nothing in it.
    EXPECT_FALSE(snapshot.qualifications[0].directSubQualificationIds);
    EXPECT_EQ(snapshot.qualifications[1].directSubQualificationIds, QList<qint64>());
    // A null qualification_id drops just that entry, while the text "3" refuses the whole
    // document. The assertion stops the test here because the next line indexes the list.
    ASSERT_EQ(snapshot.heldQualifications.size(), 1) << "a held entry without a qualification goes";
    EXPECT_EQ(snapshot.heldQualifications[0].expiry,
              QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc()));
    // An operator's number may come as id or as website_user_id, and the name as name. The PIN
    // length wasn't sent, so it is 6.
    EXPECT_EQ(snapshot.operators[0].websiteUserId, 9);
    EXPECT_EQ(snapshot.operators[0].fullName, QStringLiteral("Pat"));
    EXPECT_EQ(snapshot.operators[0].pinLength, 6);
    EXPECT_FALSE(snapshot.operators[0].assetIds);
    EXPECT_EQ(snapshot.operators[1].assetIds, QList<qint64>());
    EXPECT_EQ(snapshot.operators[0].toString(), QStringLiteral("SnapshotOperator(9)"));
    // Text that isn't a time is dropped, whereas the number 5 in the same member refuses the
    // document.
    EXPECT_FALSE(snapshot.guides[0].questions[0].updatedAt);
    EXPECT_EQ(snapshot.guides[0].questions[1].updatedAt->timeSpec(), Qt::LocalTime)
        << "a time without a zone is local";
    // The handset named its kiosk asset as null, which is not the same as leaving the member out:
    // the flag is set though there is no id.
    EXPECT_TRUE(snapshot.kioskAssetNamed);
    EXPECT_FALSE(snapshot.kioskAssetId);
    EXPECT_EQ(snapshot.nativeLivePrestarts, 0) << "a capability that is not an integer is off";
    EXPECT_EQ(snapshot.websiteUserId, 5);
}

// Numbers as Qt's reader holds them: 7.0 is the integer 7, an integer
// beyond 64 bits a double (no integer, but a text Qt reads), and a number
// that underflows leaves the text unread, as Qt refuses it.
TEST(SnapshotReaderTest, numbersAreReadAsQtsReaderHoldsThem)
{
    // Whole values count as integers however they are written, so 12.0 is read as 12, its label is
    // "12", and 1e2 becomes 100.
    const SyncSnapshot whole = read(withAsset(
        R"(,"client_id":12.0,"guide_ids":[1e2],"hour_meter":123456789012345678901234567890)"));
    EXPECT_EQ(whole.assets.first().id, 7);
    EXPECT_EQ(whole.assets.first().clientId, 12);
    EXPECT_EQ(whole.assets.first().clientLabel, QStringLiteral("12"));
    EXPECT_EQ(whole.assets.first().guideIds, QList<qint64> {100});
    EXPECT_EQ(whole.assets.first().hourMeter, 1.2345678901234568e29);
    EXPECT_EQ(read(R"({"server_time":"t","capabilities":{"native_live_prestarts":1.0}})")
                  .nativeLivePrestarts,
              1);

    // 1e-400 and 2.4e-324 both round to zero, the latter being under half the smallest double, and
    // 1e400 is too large for one. The text then fails to parse, so the result is no value, not an
    // exception.
    for (const QByteArray &refused :
         {withAsset(R"(,"hour_meter":1e-400)"), withAsset(R"(,"unread":[2.4e-324])"),
          withAsset(R"(,"hour_meter":1e400)")})
        EXPECT_FALSE(SyncSnapshot::fromJson(refused)) << refused.constData();
    // The same thirty digits were fine for hour_meter, which is a double. A member that must be an
    // integer refuses them with an exception.
    try {
        SyncSnapshot::fromJson(withAsset(R"(,"site_id":123456789012345678901234567890)"));
        ADD_FAILURE() << "an integer beyond 64 bits was read as one";
    } catch (const SnapshotFormatException &error) {
        EXPECT_EQ(std::string(error.what()), "assets[0].site_id must be an integer");
    }
}

TEST(SnapshotReaderTest, eligibilityReplies)
{
    // The rules are looser than for a snapshot: server_time may be missing, a null
    // offline_eligible is accepted, and an asset of the wrong kind is ignored.
    const auto result = EligibilityResult::fromJson(
        R"({"id":7,"asset":[1],"guides":[{"id":2}],"offline_eligible":null})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->id, 7);
    EXPECT_FALSE(result->asset) << "an asset that is not an object reads as none";
    EXPECT_EQ(result->guides.size(), 1);
    // Once the asset is an object its members are checked, so a text id refuses the reply.
    EXPECT_THROW(EligibilityResult::fromJson(R"({"id":7,"asset":{"id":"x"}})"),
                 SnapshotFormatException);
    EXPECT_THROW(EligibilityResult::fromJson(R"({"id":7,"server_time":1})"),
                 SnapshotFormatException);
}
