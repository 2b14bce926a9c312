#include "platform/secure_storage/keychain_secure_storage.h"

#include "toolkit/foundation/timed_wait.h"

#include <qcoro/qcorodbuspendingcall.h>
#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// A job may only be deleted once it has finished: the keyring's answer still
// refers to it. Unfinished jobs are handed back to QtKeychain to delete.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const
    {
        if (m_finished)
            job->deleteLater();
        else
            job->setAutoDelete(true);
    }
    bool m_finished = false;
};

template<class Job> using JobPtr = std::unique_ptr<Job, JobDeleter>;

template<class Job> JobPtr<Job> makeJob(const QString &service, const QString &key)
{
    JobPtr<Job> job(new Job(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString failureMessage(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("The keychain is locked or refused access.");
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return QStringLiteral("No keychain service is available.");
    default:
        return QStringLiteral("The keychain could not be used.");
    }
}

// Starts the job and hands it back once finished, its error (if any) left on
// it for the caller. Throws when the keyring does not answer in time.
template<class Job> QCoro::Task<JobPtr<Job>> run(JobPtr<Job> job, std::chrono::milliseconds limit)
{
    QCoro::Task<std::optional<QKeychain::Job *>> finishing
        = waitForSignal(static_cast<QKeychain::Job *>(job.get()), &QKeychain::Job::finished, limit);
    job->start();
    const std::optional<QKeychain::Job *> finished = co_await std::move(finishing);
    if (!finished)
        throw SecureStorageException(QStringLiteral("The keychain did not answer."));
    job.get_deleter().m_finished = true;
    co_return job;
}

QCoro::Task<QDBusMessage> callSessionBus(QDBusMessage call)
{
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw SecureStorageException(failureMessage(QKeychain::OtherError));
    co_return reply;
}

// libsecret answers "not found" when the keyring is locked and could not be
// unlocked (no prompt could be shown, or the user dismissed it). So a missing
// entry counts only once the Secret Service confirms that the collection new
// entries go to is unlocked.
QCoro::Task<bool> defaultCollectionIsLocked()
{
    const QDBusMessage owner = co_await callSessionBus(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
        << kSecretService);
    // Another backend (KWallet's own interface) gave the answer.
    if (!owner.arguments().value(0).toBool())
        co_return false;

    const QDBusMessage alias = co_await callSessionBus(
        QDBusMessage::createMethodCall(kSecretService, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                       QStringLiteral("ReadAlias"))
        << QStringLiteral("default"));
    const QString collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
    // No default collection yet: nothing was ever stored.
    if (collection.isEmpty() || collection == u"/")
        co_return false;

    const QDBusMessage locked = co_await callSessionBus(
        QDBusMessage::createMethodCall(kSecretService, collection,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"))
        << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked"));
    co_return locked.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QObject *parent, QString service,
                                             std::chrono::milliseconds answerLimit)
    : SecureStorage(parent)
    , m_service(std::move(service))
    , m_answerLimit(answerLimit)
{ }

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    const auto job
        = co_await run(makeJob<QKeychain::ReadPasswordJob>(m_service, key), m_answerLimit);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        if (co_await defaultCollectionIsLocked())
            throw SecureStorageException(failureMessage(QKeychain::AccessDenied));
        co_return std::nullopt;
    default:
        throw SecureStorageException(failureMessage(job->error()));
    }
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    auto request = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    request->setTextData(value);
    const auto job = co_await run(std::move(request), m_answerLimit);
    if (job->error() != QKeychain::NoError)
        throw SecureStorageException(failureMessage(job->error()));
}

QCoro::Task<> KeychainSecureStorage::remove(QString key)
{
    const auto job
        = co_await run(makeJob<QKeychain::DeletePasswordJob>(m_service, key), m_answerLimit);
    const auto error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw SecureStorageException(failureMessage(error));
}
