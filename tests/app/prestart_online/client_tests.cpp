// The online pre-start client against the demo platform over TLS: the
// admission headers, the live pre-start's road, and how every failure is
// reported.
#include "tests/app/prestart_online/online_prestart_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace online_test;
using namespace std::chrono_literals;

namespace {

// Runs a call that is expected to fail and hands back its exception, so a test can look at several
// members of it. Any other exception type passes through to the test. If the call succeeds, the
// failure is recorded without stopping the test, and an exception with an empty message is
// returned for the checks that follow.
template<typename T> OnlinePrestartException failure(QCoro::Task<T> task)
{
    try {
        // A QCoro task can be moved but not copied, so it is handed on to awaitTask.
        awaitTask(std::move(task), 10s);
    } catch (const OnlinePrestartException &error) {
        return error;
    }
    ADD_FAILURE() << "the call succeeded";
    return OnlinePrestartException(QString());
}

// Returns the value of the first header with that exact name. The comparison minds upper and lower
// case, so callers pass lower-case names. A missing header gives an empty array, which looks the
// same as one sent with an empty value.
QByteArray header(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

// Each identity is tried twice, because a kiosk PIN or PIN session is acceptable in some calls and
// must be absent in others. The rows also cover an operator id of 0, an id given as text, a PIN
// that is too short, an empty session and a user identity that carries a PIN.
TEST(OnlinePrestartIdentityTest, identityShapes)
{
    struct Case
    {
        QJsonObject identity;
        // The result expected when the second argument allows a PIN or PIN session in the
        // identity.
        bool withSecrets;
        // The result expected when it does not: pinIdentity(7) passes both ways, while the same
        // operator with a 12-digit PIN passes only with secrets allowed.
        bool withoutSecrets;
    };
    const Case cases[] = {
        {userIdentity(), true, true},
        {QJsonObject {{"mode", "user"}, {"pin", "1234"}}, false, false},
        {pinIdentity(7), true, true},
        {pinIdentity(0), false, false},
        {QJsonObject {{"mode", "pin"}, {"operator_id", "7"}}, false, false},
        {pinIdentity(7, "pin", "123"), false, false},
        {pinIdentity(7, "pin", "123456789012"), true, false},
        {pinIdentity(7, "pin_session", "s"), true, false},
        {pinIdentity(7, "pin_session", ""), false, false},
        {pinIdentity(7, "other", "x"), false, false},
    };
    for (const Case &c : cases) {
        // The identity is printed on failure, since the line number is the same for every row of
        // the table.
        EXPECT_EQ(isValidPrestartIdentity(c.identity, true), c.withSecrets) << qPrintable(
            QString::fromUtf8(QJsonDocument(c.identity).toJson(QJsonDocument::Compact)));
        EXPECT_EQ(isValidPrestartIdentity(c.identity, false), c.withoutSecrets);
    }
}

TEST_F(OnlineApiTest, onlyHttpsOrigins)
{
    // A plain http origin is refused in the constructor, so no client object exists that could
    // send credentials over it.
    EXPECT_THROW(OnlinePrestartApi(QUrl("http://127.0.0.1:1"), HandsetIdentity(nullptr), {}),
                 std::invalid_argument);
    // The scheme is right here; it is the user name inside the address that is refused.
    EXPECT_THROW(OnlinePrestartApi(QUrl("https://user@host"), HandsetIdentity(nullptr), {}),
                 std::invalid_argument);
}

// Takes one pre-start through its whole life in the order the platform needs: the submission uses
// the preparation's token, and the look-up and the sign-out use the submission's UUID.
TEST_F(OnlineApiTest, aLivePrestartFromPreparationToSignOut)
{
    const qint64 assetId = onlineOnlyAssets().value(0);
    const OnlinePrestartPreparation prepared
        = awaitTask(m_api->prepare(assetId, userIdentity(), false, std::nullopt));
    EXPECT_EQ(prepared.phase, OnlinePrestartPhase::checklist);
    EXPECT_FALSE(prepared.asset.offlineEligible);
    EXPECT_FALSE(prepared.guides.isEmpty());
    ASSERT_TRUE(prepared.captureToken && prepared.expiresAt);
    // Headers are kept per route, so those of the look-up can be read later on without disturbing
    // these.
    const auto sent = online().lastHeaders.value(QStringLiteral("prepare"));
    EXPECT_EQ(header(sent, "authorization"), "Handset " + m_token.toUtf8());
    EXPECT_EQ(header(sent, "x-prestart-web-session"), m_session.toUtf8());
    EXPECT_EQ(header(sent, "origin"), demo().origin().toString(QUrl::RemovePath).toUtf8());

    const OnlinePrestartSubmission receipt
        = awaitTask(m_api->submit(body(QStringLiteral("uuid-1"), prepared)));
    EXPECT_EQ(receipt.clientUuid, QStringLiteral("uuid-1"));
    EXPECT_EQ(receipt.state.status, QStringLiteral("ENABLED_IGNITION_OFF"));
    EXPECT_EQ(online().submittedBodies.last().value("submitted_offline"), QJsonValue(false));

    // The look-up carries no web session.
    EXPECT_EQ(awaitTask(m_api->lookup(QStringLiteral("uuid-1"), userIdentity())).id, receipt.id);
    EXPECT_TRUE(
        header(online().lastHeaders.value(QStringLiteral("lookup")), "x-prestart-web-session")
            .isEmpty());

    const auto current = awaitTask(m_api->currentSession(userIdentity()));
    ASSERT_TRUE(current.session);
    // The receipt's id is also the history id of the session it started, which is how the two are
    // matched.
    EXPECT_EQ(current.session->historyId, receipt.id);

    const OnlinePrestartState out
        = awaitTask(m_api->signOut(QStringLiteral("uuid-1"), userIdentity()));
    EXPECT_TRUE(out.signedOut);
    EXPECT_EQ(out.preStartStatus, QStringLiteral("3"));
    EXPECT_EQ(out.status, QStringLiteral("IMMOBILISED_PRE_START_DONE"));
    // After the sign-out the call still succeeds; it just reports no session.
    EXPECT_FALSE(awaitTask(m_api->currentSession(userIdentity())).session);
}

// The flag to watch is mutation: it is set when the platform may have acted on the request, so
// that the caller checks before trying again. connectionLost only tells that no answer came back.
TEST_F(OnlineApiTest, failuresAreMapped)
{
    const qint64 assetId = onlineOnlyAssets().value(0);
    const OnlinePrestartPreparation prepared
        = awaitTask(m_api->prepare(assetId, userIdentity(), false, std::nullopt));

    online().dropReply.insert(QStringLiteral("submit"));
    // The demo platform handles the request but the answer never arrives, so both flags are set.
    const OnlinePrestartException lost = failure(m_api->submit(body("uuid-lost", prepared)));
    EXPECT_TRUE(lost.mutation);
    EXPECT_TRUE(lost.connectionLost);
    EXPECT_EQ(lost.message(),
              QStringLiteral("The response was lost. Check this pre-start before trying again."));
    // It was applied: a repeat is already received.
    online().dropReply.clear();
    // The drop has to be lifted first, or this answer would be lost too. The 409 is a definite
    // answer, so the client does not flag it as a mutation; the controller treats it differently.
    const OnlinePrestartException repeat = failure(m_api->submit(body("uuid-lost", prepared)));
    EXPECT_EQ(repeat.statusCode, 409);
    EXPECT_TRUE(repeat.alreadyReceived());
    EXPECT_FALSE(repeat.mutation);

    online().failNext[QStringLiteral("submit")] = {503};
    const OnlinePrestartException busy = failure(m_api->submit(body("uuid-503", prepared)));
    EXPECT_EQ(busy.statusCode, 503);
    // An answer did arrive, so the connection is not lost, but a 503 does not tell whether the
    // submission was stored.
    EXPECT_TRUE(busy.mutation);
    EXPECT_FALSE(busy.connectionLost);

    online().failNext[QStringLiteral("prepare")] = {302};
    const OnlinePrestartException moved
        = failure(m_api->prepare(assetId, userIdentity(), false, std::nullopt));
    // The redirect is reported as a failure with its own status and is not followed.
    EXPECT_EQ(moved.statusCode, 302);
    EXPECT_EQ(moved.message(), QStringLiteral("Pre-start request failed (HTTP 302)."));
    EXPECT_FALSE(moved.mutation);

    online().listReply.insert(QStringLiteral("prepare"));
    // An answer of the wrong shape gets its own message, so it is not mistaken for a connection
    // problem.
    EXPECT_EQ(failure(m_api->prepare(assetId, userIdentity(), false, std::nullopt)).message(),
              QStringLiteral("The platform returned an unreadable pre-start response."));
}

TEST_F(OnlineApiTest, aReplyOneByteOverTheCapIsRefused)
{
    const DemoRouteOverride large("POST",
                                  QStringLiteral("/api/v1/prestart/online/assets/<id>/prepare/"),
                                  demoJsonReplyOf(OnlinePrestartApi::kReplyLimit + 1));
    const OnlinePrestartException refused
        = failure(m_api->prepare(onlineOnlyAssets().value(0), userIdentity(), false, std::nullopt));
    // The size is written out in the expected text, so changing kReplyLimit means changing this
    // line as well.
    EXPECT_EQ(refused.message(),
              QStringLiteral("The platform sent a larger reply than this app accepts (20 MiB)."));
    EXPECT_FALSE(refused.mutation);
}

TEST_F(OnlineApiTest, aReadThatStallsIsLostButNoMutation)
{
    // The 300 ms limits are far shorter than the 2 s stall set below, so the client gives up while
    // the platform is still holding the reply.
    auto api = makeApi(m_session, {300ms, 300ms, 300ms, 20s});
    online().stalled.insert(QStringLiteral("prepare"));
    online().stallFor = 2s;
    const OnlinePrestartException lost
        = failure(api->prepare(onlineOnlyAssets().value(0), userIdentity(), false, std::nullopt));
    EXPECT_TRUE(lost.connectionLost);
    // A preparation changes nothing that must be checked afterwards, so the loss is reported as a
    // plain connection problem and the call may simply be repeated.
    EXPECT_FALSE(lost.mutation);
    EXPECT_EQ(lost.message(),
              QStringLiteral("Could not reach the platform. Check your connection and try again."));
}

// Each call here is refused on the handset. The cases run against one platform, and the empty
// request record near the end covers all of them together.
TEST_F(OnlineApiTest, nothingIsSentWithoutUsableCredentials)
{
    // One character at a time: space, double quote, comma, semicolon and backslash. Each makes the
    // web session unusable and is reported like a 401 from the platform, so callers need only one
    // path for it.
    for (const QString &bad : {QStringLiteral("a b"), QStringLiteral("a\"b"), QStringLiteral("a,b"),
                               QStringLiteral("a;b"), QStringLiteral("a\\b")}) {
        const OnlinePrestartException refused
            = failure(makeApi(bad)->currentSession(userIdentity()));
        EXPECT_TRUE(refused.webSessionRefused()) << qPrintable(bad);
        EXPECT_EQ(refused.statusCode, 401);
    }
    EXPECT_TRUE(failure(makeApi(std::nullopt)->currentSession(userIdentity())).webSessionRefused());

    // A line break at the end of the stored token makes it unusable, which is reported as not
    // being enrolled. The token stays that way for the calls below.
    awaitTask(HandsetIdentity(m_keychain.get()).storeToken(m_token + QStringLiteral("\n")));
    EXPECT_EQ(failure(m_api->currentSession(userIdentity())).code, QStringLiteral("not_enrolled"));
    // The operator is checked ahead of the token, as the message shows. A PIN session is not
    // accepted for the live status, though the same identity is valid where secrets are allowed.
    EXPECT_EQ(failure(m_api->connect(7, pinIdentity(7, "pin_session", "s"))).message(),
              QStringLiteral("A valid pre-start operator is required."));
    // Two digits are too few for a PIN, so the answer is given locally, with the code for an
    // unrecognised PIN.
    EXPECT_EQ(failure(m_api->authenticateKioskPin(7, QStringLiteral("12"))).code,
              QStringLiteral("pin_not_recognised"));
    EXPECT_EQ(
        failure(m_api->assetHistoryMedia(
                    7, QStringLiteral("/api/v1/prestart/online/assets/7/history/01/signature/"),
                    userIdentity()))
            .message(),
        QStringLiteral("Invalid pre-start image."));
    EXPECT_TRUE(online().requests.isEmpty());
    m_api->close();
    // Being closed is noticed before the token is read; otherwise this would still say
    // not_enrolled.
    EXPECT_EQ(failure(m_api->currentSession(userIdentity())).message(),
              QStringLiteral("Pre-start API is closed."));
}

TEST_F(OnlineApiTest, theLiveStatusSocket)
{
    const qint64 assetId = onlineOnlyAssets().value(0);
    std::unique_ptr<OnlinePrestartSocket> socket
        = awaitTask(m_api->connect(assetId, userIdentity()), 10s);
    // The spy only sees messages delivered after it is attached, so it is created right after the
    // connection, before the event loop runs again.
    QSignalSpy messages(socket.get(), &OnlinePrestartSocket::message);
    ASSERT_TRUE(messages.wait(5000));
    // The socket hands over the raw message; liveStateFrom() turns it into a state, or into
    // nothing when it cannot be read.
    const auto state = liveStateFrom(messages.at(0).at(0).toJsonObject());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->assetId, assetId);
    EXPECT_TRUE(state->observedAt.has_value());
    socket->close();

    online().refuseUpgrade = 403;
    const OnlinePrestartException refused = failure(m_api->connect(assetId, userIdentity()));
    // The HTTP status of the refused upgrade is kept, so a caller can tell a refusal from a lost
    // connection.
    EXPECT_EQ(refused.statusCode, 403);
    EXPECT_EQ(refused.message(), QStringLiteral("The platform refused the live pre-start status."));
}
