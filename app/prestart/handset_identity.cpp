/*
 * Keeps the handset credential's entries in the keychain, each as a string under its own key. The
 * public methods pick a key and return a helper's task, and the helpers reach the store through
 * one check that it still exists. Flags are stored as text, with "1" for set.
 */
#include "app/prestart/handset_identity.h"

#include "platform/secure_storage/secure_storage.h"

namespace {

const QString kTokenKey = QStringLiteral("corvessen.handset_token");
const QString kKioskKey = QStringLiteral("corvessen.handset_token_is_kiosk");
const QString kRetiringKey = QStringLiteral("corvessen.handset_token_retiring");

// Throws once the storage object is destroyed; called inside the coroutines, so the exception
// reaches whoever awaits the task.
SecureStorage &storageOf(const QPointer<SecureStorage> &storage)
{
    if (!storage)
        throw SecureStorageException(QStringLiteral("No keychain service is available."));
    return *storage;
}

QCoro::Task<std::optional<QString>> readKey(QPointer<SecureStorage> storage, QString key)
{
    co_return co_await storageOf(storage).read(key);
}

QCoro::Task<> writeKey(QPointer<SecureStorage> storage, QString key, QString value)
{
    co_await storageOf(storage).write(key, value);
}

// A missing entry and an empty one both read as no value.
QCoro::Task<std::optional<QString>> nonEmpty(QPointer<SecureStorage> storage, QString key)
{
    const auto value = co_await readKey(storage, key);
    co_return value && !value->isEmpty() ? value : std::nullopt;
}

QCoro::Task<bool> isOne(QPointer<SecureStorage> storage, QString key)
{
    // A missing entry compares unequal, so it reads as false.
    co_return co_await readKey(storage, key) == u"1";
}

} // namespace

HandsetIdentity::HandsetIdentity(SecureStorage *storage)
    : m_storage(storage)
{ }

QCoro::Task<std::optional<QString>> HandsetIdentity::token() const
{
    return nonEmpty(m_storage, kTokenKey);
}

QCoro::Task<bool> HandsetIdentity::isKioskToken() const
{
    return isOne(m_storage, kKioskKey);
}

QCoro::Task<> HandsetIdentity::markRetiring()
{
    return writeKey(m_storage, kRetiringKey, QStringLiteral("1"));
}
