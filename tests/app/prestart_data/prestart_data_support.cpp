/*
 * Builds what the handset and queue tests share: keychains under random names, submission
 * payloads, photo files and a fixture tied to the demo platform. SetUp() makes the keychain, then
 * the identity that points to it, then the API client and a queue over a file in the temporary
 * directory. A test begins without a token, and enrolDirectly() stores one.
 */
#include "tests/app/prestart_data/prestart_data_support.h"

#include "toolkit/foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace prestart_test {

std::unique_ptr<KeychainSecureStorage> privateKeychain()
{
    return std::make_unique<KeychainSecureStorage>(
        nullptr, QStringLiteral("corvessen-prestart-") + QUuid::createUuid().toString(QUuid::Id128),
        std::chrono::seconds(20));
}

QJsonObject payload(const QString &clientUuid, qint64 assetId, const QList<qint64> &questionIds,
                    bool offline)
{
    QJsonArray answers;
    for (const qint64 id : questionIds) {
        QJsonObject answer {{QStringLiteral("answer"), QStringLiteral("yes")}};
        // Without a question id, an answer is known by its place alone. Elsewhere that place is
        // written as a negative number, -(index + 1).
        if (id != 0)
            answer.insert(QStringLiteral("question_id"), id);
        answers.append(answer);
    }
    return {{QStringLiteral("client_uuid"), clientUuid},
            {QStringLiteral("asset_id"), assetId},
            {QStringLiteral("submitted_offline"), offline},
            {QStringLiteral("answers"), answers}};
}

QString photoFile(const QString &folder, const QString &name, int bytes)
{
    makePrivateFolder(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(bytes, 'p'));
    return path;
}

void HandsetTest::SetUp()
{
    // Has to come first, because the client below needs the running platform's origin.
    DemoPlatformTest::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    m_keychain = privateKeychain();
    identity = HandsetIdentity(m_keychain.get());
    m_api = std::make_shared<CorvessenApi>(identity, demo().origin().toString(),
                                           QStringLiteral("1.0.5"));
    m_queueDatabase = std::make_shared<QueueDatabase>(m_dir.filePath(QStringLiteral("queue.db")));
    m_queue = std::make_shared<OutboundQueue>(m_queueDatabase);
}

void HandsetTest::enrolDirectly()
{
    // The platform issues the token directly, which spares the test the web sign-in and the enrol
    // call.
    const QString token = handsetApi().issueToken(DemoPlatformFixture::kDemoManagerId);
    awaitTask(identity.storeToken(token), std::chrono::seconds(20));
}

QString HandsetTest::enqueueWithPhotos(int index)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The second photo's -3 points to the answer at index 2 of {11, 12, 0}, the one without a
    // question.
    const QList<PendingPhoto> photos {
        {QUuid::createUuid().toString(QUuid::WithoutBraces),
         photoFile(photosFolder(), QStringLiteral("%1-a.jpg").arg(index)), 11},
        {QUuid::createUuid().toString(QUuid::WithoutBraces),
         photoFile(photosFolder(), QStringLiteral("%1-b.jpg").arg(index)), -3}};
    queue()->enqueueSubmission(1001, uuid, QDateTime::currentDateTime(), QStringLiteral("stamp"),
                               demo().origin().toString(), DemoPlatformFixture::kDemoManagerId,
                               payload(uuid, 1001, {11, 12, 0}), photos);
    return uuid;
}

} // namespace prestart_test
