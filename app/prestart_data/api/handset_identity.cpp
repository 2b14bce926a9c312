#include "app/prestart_data/api/handset_identity.h"

#include "platform/secure_storage/secure_storage.h"

#include <QUuid>

namespace {

const QString kIdKey = QStringLiteral("corvessen.handset_id");
const QString kTokenKey = QStringLiteral("corvessen.handset_token");
const QString kKioskKey = QStringLiteral("corvessen.handset_token_is_kiosk");
const QString kRetiringKey = QStringLiteral("corvessen.handset_token_retiring");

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

QCoro::Task<> removeKey(QPointer<SecureStorage> storage, QString key)
{
    co_await storageOf(storage).remove(key);
}

QCoro::Task<std::optional<QString>> nonEmpty(QPointer<SecureStorage> storage, QString key)
{
    const auto value = co_await readKey(storage, key);
    co_return value && !value->isEmpty() ? value : std::nullopt;
}

QCoro::Task<bool> isOne(QPointer<SecureStorage> storage, QString key)
{
    const std::optional<QString> value = co_await readKey(storage, key);
    co_return value == u"1";
}

// Each write completes before the next starts, so an interruption leaves the
// later entries as they were.
QCoro::Task<> storePersonal(QPointer<SecureStorage> storage, QString token)
{
    co_await writeKey(storage, kTokenKey, token);
    co_await removeKey(storage, kKioskKey);
    co_await removeKey(storage, kRetiringKey);
}

// The mark goes first: cut short, the earlier token reads as a kiosk's,
// which may only drain, never as a person's.
QCoro::Task<> storeKiosk(QPointer<SecureStorage> storage, QString token)
{
    co_await writeKey(storage, kKioskKey, QStringLiteral("1"));
    co_await writeKey(storage, kTokenKey, token);
    co_await removeKey(storage, kRetiringKey);
}

QCoro::Task<> clear(QPointer<SecureStorage> storage)
{
    co_await removeKey(storage, kTokenKey);
    co_await removeKey(storage, kKioskKey);
    co_await removeKey(storage, kRetiringKey);
}

QCoro::Task<QString> idOf(QPointer<SecureStorage> storage)
{
    // A failed read throws: an id that exists but could not be read is
    // never replaced.
    const std::optional<QString> stored = co_await nonEmpty(storage, kIdKey);
    if (stored) {
        const QString id = *stored;
        co_return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    co_await writeKey(storage, kIdKey, id);
    co_return id;
}

} // namespace

HandsetIdentity::HandsetIdentity(SecureStorage *storage)
    : m_storage(storage)
{ }

QCoro::Task<std::optional<QString>> HandsetIdentity::token() const
{
    return nonEmpty(m_storage, kTokenKey);
}

QCoro::Task<QString> HandsetIdentity::handsetId() const
{
    return idOf(m_storage);
}

QCoro::Task<> HandsetIdentity::storeToken(QString token) const
{
    return storePersonal(m_storage, std::move(token));
}

QCoro::Task<> HandsetIdentity::storeKioskToken(QString token) const
{
    return storeKiosk(m_storage, std::move(token));
}

QCoro::Task<bool> HandsetIdentity::isKioskToken() const
{
    return isOne(m_storage, kKioskKey);
}

QCoro::Task<> HandsetIdentity::markRetiring() const
{
    return writeKey(m_storage, kRetiringKey, QStringLiteral("1"));
}

QCoro::Task<bool> HandsetIdentity::isRetiring() const
{
    return isOne(m_storage, kRetiringKey);
}

QCoro::Task<> HandsetIdentity::clearToken() const
{
    return clear(m_storage);
}
