// The handset client's outcome rules, and its calls against the demo
// platform's handset API over TLS with the token in a real keychain.
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/app/prestart_data/prestart_data_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <QNetworkCookie>

using namespace prestart_test;
using namespace std::chrono_literals;
using G = ApiEndpointGroup;
using O = UploadOutcome;

// Sends each status through all three endpoint groups, so a row shows where they part. A 403 means
// a revoked device for eligibility and device calls but a deadLetter for an upload, and a 404 is
// assetNotAvailable for eligibility alone.
TEST(UploadOutcomeTest, statusesReadByGroup)
{
    struct Case
    {
        int status;
        O eligibility;
        O upload;
        O device;
    };
    // Success is a short list, not the whole 2xx range: 200, 201 and 304 are accepted, while 204
    // and 302 are retried like 100, 500 and 503. Within 4xx, 400, 402, 409 and 499 are final for
    // every group, 401 asks for a new enrolment and 429 is retried.
    const Case cases[] = {
        {200, O::accepted, O::accepted, O::accepted},
        {201, O::accepted, O::accepted, O::accepted},
        {304, O::accepted, O::accepted, O::accepted},
        {204, O::retry, O::retry, O::retry},
        {302, O::retry, O::retry, O::retry},
        {400, O::deadLetter, O::deadLetter, O::deadLetter},
        {401, O::reEnrol, O::reEnrol, O::reEnrol},
        {402, O::deadLetter, O::deadLetter, O::deadLetter},
        {403, O::deviceRevoked, O::deadLetter, O::deviceRevoked},
        {404, O::assetNotAvailable, O::deadLetter, O::deadLetter},
        {409, O::deadLetter, O::deadLetter, O::deadLetter},
        {429, O::retry, O::retry, O::retry},
        {499, O::deadLetter, O::deadLetter, O::deadLetter},
        {500, O::retry, O::retry, O::retry},
        {503, O::retry, O::retry, O::retry},
        {100, O::retry, O::retry, O::retry},
    };
    // The status is streamed into each check because a mismatch would otherwise print two outcomes
    // without saying which row they belong to.
    for (const Case &c : cases) {
        EXPECT_EQ(classifyResponse(G::eligibility, c.status), c.eligibility) << c.status;
        EXPECT_EQ(classifyResponse(G::upload, c.status), c.upload) << c.status;
        EXPECT_EQ(classifyResponse(G::device, c.status), c.device) << c.status;
    }
}

// The wait is 15 seconds doubled for each attempt after the first, up to 14400. Attempt 10 gives
// 15 * 512 = 7680, and attempt 11 would give 15360 and is cut to 14400. Zero and negative counts
// wait as long as a first attempt, and 1000 shows that the doubling does not overflow on a large
// count.
TEST(UploadOutcomeTest, retryDelayDoublesToFourHours)
{
    const QList<QPair<int, qint64>> cases {{-3, 15},    {0, 15},      {1, 15},     {2, 30},
                                           {3, 60},     {10, 7680},   {11, 14400}, {20, 14400},
                                           {21, 14400}, {1000, 14400}};
    for (const auto &[attempts, seconds] : cases)
        EXPECT_EQ(retryDelay(attempts).count(), seconds) << attempts;
}

// Fills an ApiResult by hand, with no request made, to pin how json() reads a body and which text
// describe() chooses: the body's detail if it has a usable one, the transport error when no reply
// came, and otherwise the HTTP status.
TEST(UploadOutcomeTest, bodiesAndDescriptions)
{
    struct Case
    {
        // Absent when no reply arrived. With no error either, describe() still gives a text, "HTTP
        // no response".
        std::optional<int> status;
        QByteArray body;
        std::optional<QString> error;
        std::optional<QJsonObject> json;
        QString describe;
    };
    // A detail that is a number is shown as text, and a null detail counts as none, so the status
    // is shown instead. A top-level array or null is wrapped under "data" because json() returns
    // an object. HTML and a body with the byte 0xff, which is not valid UTF-8, give no JSON at all
    // rather than an empty object.
    const Case cases[] = {
        {502, {}, {}, std::nullopt, QStringLiteral("HTTP 502")},
        {400,
         R"({"detail":"Bad answers."})",
         {},
         QJsonObject {{"detail", "Bad answers."}},
         QStringLiteral("Bad answers.")},
        {400, R"({"detail":7})", {}, QJsonObject {{"detail", 7}}, QStringLiteral("7")},
        {400,
         R"({"detail":null})",
         {},
         QJsonObject {{"detail", QJsonValue::Null}},
         QStringLiteral("HTTP 400")},
        {200, "[1,2]", {}, QJsonObject {{"data", QJsonArray {1, 2}}}, QStringLiteral("HTTP 200")},
        {200, "null", {}, QJsonObject {{"data", QJsonValue::Null}}, QStringLiteral("HTTP 200")},
        {500, "<html>oops</html>", {}, std::nullopt, QStringLiteral("HTTP 500")},
        {200, "{\"a\":\"\xff\"}", {}, std::nullopt, QStringLiteral("HTTP 200")},
        {{},
         {},
         QStringLiteral("Connection refused"),
         std::nullopt,
         QStringLiteral("Connection refused")},
        {{}, {}, {}, std::nullopt, QStringLiteral("HTTP no response")},
    };
    for (const Case &c : cases) {
        ApiResult result;
        result.statusCode = c.status;
        result.body = c.body;
        result.error = c.error;
        EXPECT_EQ(result.json(), c.json) << c.body.toStdString();
        EXPECT_EQ(result.describe(), c.describe) << c.body.toStdString();
    }
}

// Gives each test a keychain of its own. HandsetIdentity takes a plain pointer to it, so keychain
// has to stay declared before identity: members are built in order of declaration and destroyed in
// reverse.
class HandsetIdentityTest : public ::testing::Test
{
protected:
    std::unique_ptr<KeychainSecureStorage> keychain = privateKeychain();
    HandsetIdentity identity {keychain.get()};

    // Takes the task by value and moves it on, since a QCoro task cannot be copied.
    template<typename T> T wait(QCoro::Task<T> task) { return awaitTask(std::move(task), 20s); }
};

// The id has the 36 characters of a hyphenated UUID, in lower case. Asking twice must give the
// same text, as the platform ties a token to this id.
TEST_F(HandsetIdentityTest, idIsMadeOnceAndReplacesOnlyAnEmptyOne)
{
    const QString first = wait(identity.handsetId());
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());
    EXPECT_EQ(wait(identity.handsetId()), first);
    // Writes under the key directly, past the identity object, so the next call has to notice that
    // the stored value is now empty and make another id.
    wait(keychain->write(QStringLiteral("corvessen.handset_id"), QString()));
    const QString second = wait(identity.handsetId());
    EXPECT_NE(second, first);
    EXPECT_FALSE(second.isEmpty());
}

// Follows the token together with the two marks beside it, kiosk and retiring. Storing a token
// resets both marks, and clearing it resets the retiring one, so a mark from an earlier enrolment
// does not carry over to the next.
TEST_F(HandsetIdentityTest, credentialStates)
{
    EXPECT_EQ(wait(identity.token()), std::nullopt);
    wait(keychain->write(QStringLiteral("corvessen.handset_token"), QString()));
    EXPECT_EQ(wait(identity.token()), std::nullopt) << "an empty token is no token";
    // Both marks are set before the token is stored; otherwise the two false results below would
    // hold even if storeToken() left the marks alone.
    wait(keychain->write(QStringLiteral("corvessen.handset_token_is_kiosk"), QStringLiteral("1")));
    wait(identity.markRetiring());
    wait(identity.storeToken(QStringLiteral("personal")));
    EXPECT_EQ(wait(identity.token()), QStringLiteral("personal"));
    EXPECT_FALSE(wait(identity.isKioskToken()));
    EXPECT_FALSE(wait(identity.isRetiring()));
    // Set again so that clearToken() has a mark to remove.
    wait(identity.markRetiring());
    EXPECT_TRUE(wait(identity.isRetiring()));
    wait(identity.clearToken());
    EXPECT_EQ(wait(identity.token()), std::nullopt);
    EXPECT_FALSE(wait(identity.isRetiring()));
}

// Uses the in-memory storage because it can be switched to failing. An unreadable keychain has to
// throw: if it looked like an empty one, a handset would take a new id and seem not to be
// enrolled.
TEST(HandsetIdentityFailureTest, unreadableKeychainIsAnErrorNeverAbsence)
{
    MemorySecureStorage keychain;
    keychain.setUnavailable(true);
    HandsetIdentity identity(&keychain);
    EXPECT_THROW(awaitTask(identity.handsetId()), SecureStorageException);
    EXPECT_THROW(awaitTask(identity.token()), SecureStorageException);
    keychain.setUnavailable(false);
    EXPECT_TRUE(keychain.entries().isEmpty()) << "an id that could not be read is never replaced";
    // The capability alone reads a failure as off.
    keychain.setUnavailable(true);
    ServerCapabilities capabilities(&keychain);
    EXPECT_FALSE(awaitTask(capabilities.nativeLivePrestarts()));
}

// The stored text is compared with "1" exactly, so neither another number nor a word such as "yes"
// turns the capability on.
TEST_F(HandsetIdentityTest, capabilityIsOnOnlyForOne)
{
    for (const auto &[stored, on] :
         QList<QPair<QString, bool>> {{"1", true}, {"2", false}, {"0", false}, {"yes", false}}) {
        wait(keychain->write(QStringLiteral("corvessen.server.native_live_prestarts"), stored));
        // A new object for each text makes the answer come from the keychain and not from a value
        // that an earlier object may hold.
        ServerCapabilities capabilities(keychain.get());
        EXPECT_EQ(wait(capabilities.nativeLivePrestarts()), on) << stored.toStdString();
    }
    // The keychain still holds "yes" from the loop. Recording a snapshot whose flag was not set
    // replaces it with "0", checked both through the object and in the raw entry.
    ServerCapabilities capabilities(keychain.get());
    SyncSnapshot snapshot;
    wait(capabilities.record(snapshot));
    EXPECT_FALSE(wait(capabilities.nativeLivePrestarts()));
    EXPECT_EQ(wait(keychain->read(QStringLiteral("corvessen.server.native_live_prestarts"))),
              QStringLiteral("0"));
}

// A read and a record overlap on one object. The read starts while the keychain says "0", the
// record brings 1, and the read has to answer with the newer value.
TEST_F(HandsetIdentityTest, aSyncRecordedWhileTheStoredValueIsReadHoldsTheNewerValue)
{
    wait(keychain->write(QStringLiteral("corvessen.server.native_live_prestarts"), u"0"_qs));
    ServerCapabilities capabilities(keychain.get());
    // A QCoro task starts running when it is called, not when it is awaited, so this read is under
    // way before record() is called. Awaiting it here would remove the overlap that the test is
    // about.
    QCoro::Task<bool> reading = capabilities.nativeLivePrestarts();
    SyncSnapshot snapshot;
    snapshot.nativeLivePrestarts = 1;
    QCoro::Task<> recording = capabilities.record(snapshot);
    EXPECT_TRUE(wait(std::move(reading)));
    wait(std::move(recording));
    // Asks once more after both tasks have ended, to show that the late read did not put the old
    // value back.
    EXPECT_TRUE(wait(capabilities.nativeLivePrestarts()));
}

// Waits up to 40 seconds for an API call, twice the limit for a keychain step, since a call needs
// the token from the keychain as well as the reply.
class HandsetApiTest : public HandsetTest
{
protected:
    ApiResult wait(QCoro::Task<ApiResult> task) { return awaitTask(std::move(task), 40s); }
};

// Enrols first with a wrong CSRF token and then with the right one, using the same session and
// handset id. The refusal must leave no token behind, and the success must store the token that
// the platform issued.
TEST_F(HandsetApiTest, enrolsWithTheWebSessionAndKeepsTheToken)
{
    // Set beforehand so that the last check proves that a successful enrolment clears the mark.
    awaitTask(identity.markRetiring(), 20s);
    const DemoState::Session session = demo().signIn();
    const QString handsetId = awaitTask(identity.handsetId(), 20s);
    const ApiResult refused = wait(api()->enrol(QStringLiteral("wrong"), handsetId, session.key));
    EXPECT_EQ(refused.outcome, O::deviceRevoked) << "a CSRF failure is the platform's 403";
    EXPECT_EQ(awaitTask(identity.token(), 20s), std::nullopt);

    const ApiResult result = wait(api()->enrol(session.csrfToken, handsetId, session.key));
    ASSERT_EQ(result.outcome, O::accepted) << result.describe().toStdString();
    const std::optional<QString> token = awaitTask(identity.token(), 20s);
    ASSERT_TRUE(token);
    // Looks the token up on the platform's side, where it must belong to the demo manager and to
    // the handset id that was sent.
    EXPECT_EQ(handsetApi().tokens.value(*token), DemoPlatformFixture::kDemoManagerId);
    EXPECT_EQ(handsetApi().handsetOfToken.value(*token), handsetId);
    EXPECT_FALSE(awaitTask(identity.isRetiring(), 20s));
}

// The refusal is made on the handset itself: there is no status code, and the platform's list of
// sync requests stays empty.
TEST_F(HandsetApiTest, withoutATokenNothingIsSent)
{
    const ApiResult result = wait(api()->sync(std::nullopt, 0));
    EXPECT_EQ(result.outcome, O::reEnrol);
    EXPECT_EQ(result.describe(), QStringLiteral("This device is not enrolled."));
    EXPECT_FALSE(result.statusCode);
    EXPECT_TRUE(handsetApi().syncEntityTags.isEmpty());
    // A photo that has gone is given up, enrolled or not.
    const ApiResult photo = wait(api()->uploadPhoto(
        1, QStringLiteral("u"), folder() + QStringLiteral("/gone.jpg"), QStringLiteral("p")));
    // The missing file decides before the missing token does. The sync above gave reEnrol in the
    // same state, while this photo gets deadLetter, so it is not kept waiting for an enrolment
    // that could not help it.
    EXPECT_EQ(photo.outcome, O::deadLetter);
    EXPECT_EQ(photo.describe(),
              QStringLiteral("Photo file missing: ") + folder() + QStringLiteral("/gone.jpg"));
}

// Syncs twice, the second time with the entity tag from the first reply. The platform then answers
// 304, which counts as accepted although it brings no new snapshot.
TEST_F(HandsetApiTest, syncCarriesThePendingCountAndTheEntityTag)
{
    enrolDirectly();
    const ApiResult full = wait(api()->sync(std::nullopt, 3));
    ASSERT_EQ(full.statusCode, 200) << full.describe().toStdString();
    ASSERT_TRUE(full.etag);
    const std::optional<SyncSnapshot> snapshot = SyncSnapshot::fromJson(full.body);
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->assets.isEmpty());
    const ApiResult unchanged = wait(api()->sync(full.etag, 0));
    EXPECT_EQ(unchanged.statusCode, 304);
    EXPECT_EQ(unchanged.outcome, O::accepted);
    EXPECT_EQ(handsetApi().syncPendingCounts, (QList<int> {3, 0}));
    // The platform logs one entry for each request, and a request without a tag appears as an
    // empty one.
    EXPECT_EQ(handsetApi().syncEntityTags, (QList<QByteArray> {{}, full.etag->toUtf8()}));
}

// The space has to be escaped for the serial to stay within one part of the path, and the
// lower-case text still finds the asset.
TEST_F(HandsetApiTest, aSerialTravelsAsOnePathComponent)
{
    enrolDirectly();
    // The manager's second asset carries the serial "SN 1004".
    const ApiResult found = wait(api()->eligibilityBySerial(QStringLiteral("sn 1004")));
    ASSERT_EQ(found.outcome, O::accepted) << found.describe().toStdString();
    const std::optional<EligibilityResult> eligibility = EligibilityResult::fromJson(found.body);
    ASSERT_TRUE(eligibility && eligibility->asset);
    EXPECT_EQ(eligibility->id, 1004);
    EXPECT_EQ(eligibility->guides.size(), 1);
    const ApiResult unknown = wait(api()->eligibility(999999));
    EXPECT_EQ(unknown.outcome, O::assetNotAvailable);
    // An empty part or a dot part does not survive as a name in a URL: "." and ".." are resolved
    // away, and the request would go to a different path. The client therefore answers by itself,
    // with the same outcome as for an unknown asset.
    for (const char *path : {"", ".", ".."}) {
        const ApiResult refused = wait(api()->eligibilityBySerial(QString::fromLatin1(path)));
        EXPECT_EQ(refused.outcome, O::assetNotAvailable) << path;
        EXPECT_FALSE(refused.statusCode) << path << " is never sent";
    }
}

TEST_F(HandsetApiTest, aReplyOneByteOverTheCapIsRefused)
{
    enrolDirectly();
    // Kept in a named variable so that it lives until the sync below has its reply.
    const DemoRouteOverride large("GET", QStringLiteral("/api/v1/prestart/sync/"),
                                  demoJsonReplyOf(CorvessenApi::kReplyLimit + 1));
    const ApiResult result = wait(api()->sync(std::nullopt, 0));
    // An oversized reply is a retry, not a final refusal, even though the override answers the
    // request.
    EXPECT_EQ(result.outcome, O::retry);
    EXPECT_EQ(result.describe(), QStringLiteral("The platform's reply was larger than 32 MiB."));
}

TEST_F(HandsetApiTest, transportFailuresAndRefusals)
{
    enrolDirectly();
    // Each sync takes one status from the list, in order, so the first gets 429 and the second
    // 204. The third is answered by the platform's normal rules.
    handsetApi().failNext[QStringLiteral("sync")] = {429, 204};
    EXPECT_EQ(wait(api()->sync(std::nullopt, 0)).outcome, O::retry);
    EXPECT_EQ(wait(api()->sync(std::nullopt, 0)).outcome, O::retry) << "204 is not a success";
    const std::optional<QString> token = awaitTask(identity.token(), 20s);
    // The token is revoked on the platform alone and stays in the keychain, so the request is
    // still sent and the refusal is the platform's own.
    handsetApi().revokedTokens.insert(*token);
    const ApiResult revoked = wait(api()->sync(std::nullopt, 0));
    EXPECT_EQ(revoked.outcome, O::deviceRevoked);
    EXPECT_EQ(revoked.describe(), QStringLiteral("This device has been retired."));

    // Nothing is expected to listen on port 1, so the connection fails before there is any HTTP
    // status. The client shares the enrolled identity, which gets it past the token check and on
    // to the network.
    CorvessenApi nowhere(identity, QStringLiteral("https://127.0.0.1:1"), QStringLiteral("1.0.5"));
    const ApiResult offline = wait(nowhere.submit(
        QJsonDocument(payload(QStringLiteral("u"), 1, {11})).toJson(QJsonDocument::Compact)));
    EXPECT_EQ(offline.outcome, O::retry);
    EXPECT_FALSE(offline.statusCode);
    EXPECT_TRUE(offline.error && !offline.error->isEmpty());
}
