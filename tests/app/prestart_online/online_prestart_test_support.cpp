/*
 * Sets up a handset client that is signed in to the demo platform, and builds the identities and
 * submission bodies the tests send. SetUp() stores a handset token in an in-memory keychain and
 * then signs in; the clients from makeApi() share that keychain but each answer with their own
 * session value.
 */
#include "tests/app/prestart_online/online_prestart_test_support.h"

#include "tools/demo_platform/routes/handset_routes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace online_test {

QJsonObject pinIdentity(qint64 operatorId, const QString &secretKey, const QString &secret)
{
    QJsonObject identity {{QStringLiteral("mode"), QStringLiteral("pin")},
                          {QStringLiteral("operator_id"), operatorId}};
    // Without a key name the identity carries no secret member at all, rather than an empty one.
    if (!secretKey.isEmpty())
        identity.insert(secretKey, secret);
    return identity;
}

void OnlineApiTest::SetUp()
{
    DemoPlatformTest::SetUp();
    m_keychain = std::make_unique<MemorySecureStorage>();
    m_token
        = demo().state().feature<DemoHandsetApi>().issueToken(DemoPlatformFixture::kDemoManagerId);
    awaitTask(HandsetIdentity(m_keychain.get()).storeToken(m_token));
    m_session = demo().signIn().key;
    // Comes last, as the client needs both the keychain and the session made above.
    m_api = makeApi(m_session);
}

std::unique_ptr<OnlinePrestartApi> OnlineApiTest::makeApi(std::optional<QString> session,
                                                          OnlinePrestartTimeouts timeouts)
{
    SessionReader reader = [session]() -> QCoro::Task<std::optional<QString>> {
        // The inner coroutine takes the value as a parameter, which is copied into its frame. A
        // captured value would live in the lambda object, which may be gone when the coroutine
        // resumes.
        return [](std::optional<QString> value) -> QCoro::Task<std::optional<QString>> {
            co_return value;
        }(session);
    };
    return std::make_unique<OnlinePrestartApi>(demo().origin(), HandsetIdentity(m_keychain.get()),
                                               reader, timeouts);
}

QList<qint64> OnlineApiTest::onlineOnlyAssets()
{
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    QList<qint64> ids;
    for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager)) {
        // A missing flag counts as eligible, so only assets that say false outright are listed.
        if (!asset.toObject().value(QStringLiteral("offline_eligible")).toBool(true))
            ids.append(asset.toObject().value(QStringLiteral("id")).toInteger());
    }
    return ids;
}

QByteArray OnlineApiTest::body(const QString &uuid, const OnlinePrestartPreparation &preparation,
                               const QString &outcome)
{
    // The identity is the signed-in user's, and a preparation without a capture token still gives
    // the member, as an empty string.
    const QJsonObject members {
        {QStringLiteral("client_uuid"), uuid},
        {QStringLiteral("asset_id"), preparation.asset.id},
        {QStringLiteral("identity"), userIdentity()},
        {QStringLiteral("capture_token"), preparation.captureToken.value_or(QString())},
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("answers"),
         QJsonArray {
             QJsonObject {{QStringLiteral("question_id"), 11}, {QStringLiteral("answer"), true}}}}};
    return QJsonDocument(members).toJson(QJsonDocument::Compact);
}

} // namespace online_test
