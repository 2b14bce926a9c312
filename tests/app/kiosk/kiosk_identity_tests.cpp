// The kiosk token, its provisioning bundles in the real keychain and the
// platform's kiosk endpoints on the demo platform.
#include "app/kiosk/kiosk_api.h"
#include "app/kiosk/kiosk_identity.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/kiosk/standard_error_capture.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/kiosk_routes.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

// The keys are written out here and not taken from the code under test, so a key renamed there
// makes the checks on entry() fail.
const QString kTokenKey = QStringLiteral("corvessen.kiosk_token");
const QString kSingleKey = QStringLiteral("corvessen.kiosk_provisioning");

// Tokens differ by their fill letter alone and have 40 characters, the length that the log checks
// below expect.
QString kioskToken(char fill)
{
    return QString(40, QLatin1Char(fill));
}

// Each token has a bundle entry of its own: the single item's key, a dot and the token's SHA-256
// in hex, so the key's name does not show the token itself.
QString bundleKey(const QString &token)
{
    return kSingleKey + u'.'
        + QString::fromLatin1(
               QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

struct RecordCase
{
    const char *name;
    const char *json;
    bool accepted;
};

class KioskIdentityTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        keychain = prestart_test::privateKeychain();
        identity = KioskIdentity(keychain.get());
        // Kiosk mode is a value shared across the process and store() turns it on, so it starts
        // off here and is turned off again in TearDown; otherwise one test's mode would reach the
        // next.
        kioskModeActive().setValue(false);
    }

    void TearDown() override { kioskModeActive().setValue(false); }

    std::optional<QString> entry(const QString &key) { return awaitTask(keychain->read(key), 20s); }
    void put(const QString &key, const QString &value)
    {
        awaitTask(keychain->write(key, value), 20s);
    }
    DemoKiosk &kiosk() { return demo().state().feature<DemoKiosk>(); }

    // Declared before `identity`, which is built on a plain pointer to it, so it is destroyed
    // after it.
    std::unique_ptr<KeychainSecureStorage> keychain;
    KioskIdentity identity {nullptr};
    KioskApi api {demo().origin()};
};

} // namespace

TEST(KioskProvisioningRecord, readsWhatThePlatformSendsAndRefusesWrongTypes)
{
    // A wrong type refuses the whole record in the other keys tried here, but in `handset` it
    // costs only the credential. 9007199254740994 is 2^53 + 2: it fits 64 bits, but beyond 2^53 a
    // double no longer tells neighbouring integers apart, so an id that large is refused.
    const RecordCase cases[] = {
        {"all keys",
         R"({"screen_id":7,"asset_id":9,"asset_reference":"EX-9",)"
         R"("unbind_code_hash":"h","offline_enabled":true,)"
         R"("handset":{"token":"3.x","handset_id":"k"}})",
         true},
        {"screen only", R"({"screen_id":7})", true},
        {"nulls stand for absent keys", R"({"screen_id":7,"asset_id":null,"asset_reference":null})",
         true},
        {"handset not an object", R"({"screen_id":7,"handset":"3.x"})", true},
        {"no screen", R"({"asset_id":9})", false},
        {"screen as text", R"({"screen_id":"7"})", false},
        {"fractional screen", R"({"screen_id":7.5})", false},
        {"screen beyond 64 bits", R"({"screen_id":1e30})", false},
        {"screen beyond exact doubles", R"({"screen_id":9007199254740994})", false},
        {"asset beyond 64 bits", R"({"screen_id":7,"asset_id":-1e300})", false},
        {"asset as text", R"({"screen_id":7,"asset_id":"9"})", false},
        {"reference as number", R"({"screen_id":7,"asset_reference":9})", false},
        {"offline as text", R"({"screen_id":7,"offline_enabled":"yes"})", false},
    };
    for (const RecordCase &c : cases) {
        const auto read = KioskProvisioning::decode(QString::fromUtf8(c.json));
        EXPECT_EQ(read.has_value(), c.accepted) << c.name;
        if (read) {
            EXPECT_EQ(KioskProvisioning::fromJson(read->toJson()), read)
                << c.name << ": what is stored reads back the same";
        }
    }
    const auto full = KioskProvisioning::decode(QString::fromUtf8(cases[0].json));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->assetId, 9);
    EXPECT_EQ(full->handsetToken, QStringLiteral("3.x"));
    const auto bare = KioskProvisioning::decode(QStringLiteral(R"({"screen_id":7,"handset":1})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->handsetToken);
    EXPECT_FALSE(bare->toJson().contains(u"handset")) << "no credential, no key";
    // Empty text is not JSON at all, while [1] is valid JSON whose root is no object; both give no
    // record.
    EXPECT_FALSE(KioskProvisioning::decode(QString()));
    EXPECT_FALSE(KioskProvisioning::decode(QStringLiteral("[1]")));
}

TEST_F(KioskIdentityTest, storingAnotherTokenDropsTheEarlierBundles)
{
    const QString first = kioskToken('a');
    awaitTask(identity.store(first), 20s);
    EXPECT_TRUE(kioskModeActive().value());
    put(bundleKey(first), compact({{QStringLiteral("screen_id"), 1}}));
    put(kSingleKey, compact({{QStringLiteral("screen_id"), 2}}));

    // The same token again keeps everything it had.
    awaitTask(identity.store(first), 20s);
    EXPECT_TRUE(entry(bundleKey(first)));
    EXPECT_TRUE(entry(kSingleKey));
    // The two bundles carry different screen ids to show which one is read: the token's own wins
    // over the single item, so 1 and not 2.
    EXPECT_EQ(awaitTask(identity.provisioning(), 20s)->screenId, 1);

    const QString second = kioskToken('b');
    // A different token replaces the entry and removes both the first token's bundle and the
    // single item, so the new token cannot inherit another screen.
    awaitTask(identity.store(second), 20s);
    EXPECT_EQ(entry(kTokenKey), second);
    EXPECT_FALSE(entry(bundleKey(first)));
    EXPECT_FALSE(entry(kSingleKey));
    EXPECT_FALSE(awaitTask(identity.provisioning(), 20s));

    // The token is gone as a token, but is kept under the pending report key below.
    awaitTask(identity.clear(true), 20s);
    EXPECT_FALSE(kioskModeActive().value());
    EXPECT_FALSE(awaitTask(identity.token(), 20s));
    EXPECT_EQ(entry(QStringLiteral("corvessen.kiosk_pending_unbind_report")), second);
}

TEST_F(KioskIdentityTest, aBundleOfAnotherTokenIsNoProvisioning)
{
    const QString token = kioskToken('c');
    awaitTask(identity.store(token), 20s);
    // The earlier single item, without a token of its own, still counts.
    put(kSingleKey, compact({{QStringLiteral("screen_id"), 3}}));
    EXPECT_EQ(awaitTask(identity.provisioning(), 20s)->screenId, 3);
    // The same screen id, now marked with token d while c is stored: the mark alone makes the item
    // not count.
    put(kSingleKey,
        compact(
            {{QStringLiteral("screen_id"), 3}, {QStringLiteral("kiosk_token"), kioskToken('d')}}));
    EXPECT_FALSE(awaitTask(identity.provisioning(), 20s));
    put(bundleKey(token), QStringLiteral("not json"));
    EXPECT_FALSE(awaitTask(identity.provisioning(), 20s)) << "an undecodable bundle reads as none";
}

TEST_F(KioskIdentityTest, twoAsksMakeOnePostAndTheAnswerIsKept)
{
    const QString token = kioskToken('e');
    awaitTask(identity.store(token), 20s);
    // A copy shares the fetch in flight.
    const KioskIdentity copy = identity;
    // Both asks are made before either is awaited; had the first been awaited here, the second
    // would be answered from the keychain, which the end of the test covers.
    auto first = identity.ensureProvisioning(api);
    auto second = copy.ensureProvisioning(api);
    const std::optional<KioskProvisioning> a = awaitTask(std::move(first), 20s);
    const std::optional<KioskProvisioning> b = awaitTask(std::move(second), 20s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(kiosk().provisionRequests, 1);
    EXPECT_EQ(a->screenId, 7);
    EXPECT_EQ(a->assetId, 1001);
    ASSERT_TRUE(a->handsetToken);
    EXPECT_EQ(*a->handsetToken, kiosk().handsetTokens.value(token));

    // A missing entry becomes empty text and then an empty object, so the check below fails
    // plainly instead of reading an empty optional.
    const QJsonObject bundle
        = QJsonDocument::fromJson(entry(bundleKey(token)).value_or(QString()).toUtf8()).object();
    EXPECT_EQ(bundle.value(u"kiosk_token").toString(), token);
    EXPECT_EQ(awaitTask(identity.ensureProvisioning(api), 20s), a);
    EXPECT_EQ(kiosk().provisionRequests, 1) << "a stored provisioning asks nothing";
}

TEST_F(KioskIdentityTest, aRefusedOrUnreadableProvisionGivesNoneAndStoresNothing)
{
    const QString token = kioskToken('f');
    awaitTask(identity.store(token), 20s);
    StandardErrorCapture log;
    kiosk().provisionStatus = 500;
    EXPECT_FALSE(awaitTask(identity.ensureProvisioning(api), 20s));
    EXPECT_FALSE(entry(bundleKey(token)));
    kiosk().provisionStatus.reset();
    kiosk().revoked = true;
    EXPECT_FALSE(awaitTask(api.provision(token), 20s));
    // Put into the path, this would lead out of the kiosk address, so it is refused before a
    // request: the count below stays at two, the 500 and the 410.
    EXPECT_FALSE(awaitTask(api.provision(QStringLiteral("a/../../app-logout")), 20s))
        << "a token that would change the address is never sent";
    EXPECT_EQ(kiosk().provisionRequests, 2);
    // The identity still has no bundle, so it asks again, this time at an address where nothing is
    // expected to listen, and the result is a network error with no HTTP status.
    EXPECT_FALSE(awaitTask(
        identity.ensureProvisioning(KioskApi(QUrl(QStringLiteral("https://127.0.0.1:1")))), 30s))
        << "no platform there";
    // The reply's error text names the address, and so the token: the log
    // has the status or a short code, and the token's length.
    const QByteArray lines = log.finish();
    EXPECT_TRUE(lines.contains("[CV-KIOSK] provision refused 500 (token: 40 chars)"))
        << lines.data();
    EXPECT_TRUE(lines.contains("[CV-KIOSK] provision refused 410 (token: 40 chars)"));
    EXPECT_TRUE(lines.contains("[CV-KIOSK] provision failed: network error"));
    EXPECT_FALSE(lines.contains(token.toUtf8()));
}

TEST_F(KioskIdentityTest, aReplyOneByteOverTheCapIsNoProvisioning)
{
    const QString token = kioskToken('g');
    // One byte past the limit is the smallest reply that must be refused; the override serves it
    // in place of the demo's own answer.
    const DemoRouteOverride large("POST", QStringLiteral("/kiosk/<token>/provision/"),
                                  demoJsonReplyOf(KioskApi::kReplyLimit + 1));
    StandardErrorCapture log;
    EXPECT_FALSE(awaitTask(api.provision(token), 20s));
    const QByteArray lines = log.finish();
    EXPECT_TRUE(lines.contains("[CV-KIOSK] provision failed: reply over 1 MiB (token: 40 chars)"))
        << lines.data();
}

TEST_F(KioskIdentityTest, theScreenStateOfAToken)
{
    const QString token = kioskToken('g');
    const std::optional<KioskStatus> live = awaitTask(api.status(token), 20s);
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->revoked);
    EXPECT_EQ(live->assetId, 1001);
    kiosk().assetId.reset();
    EXPECT_EQ(awaitTask(api.status(token), 20s)->assetId, std::nullopt);
    kiosk().revoked = true;
    // A revoked screen is an answer too, with the flag set, unlike provision(), which gives none.
    EXPECT_TRUE(awaitTask(api.status(token), 20s)->revoked);
    EXPECT_FALSE(awaitTask(api.status(QStringLiteral("short;x=1")), 20s));
    // Three for the live, asset-less and revoked reads; the token with a semicolon was refused
    // before sending.
    EXPECT_EQ(kiosk().stateRequests, 3);
}
