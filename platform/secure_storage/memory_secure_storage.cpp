#include "platform/secure_storage/memory_secure_storage.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>

namespace {

const QString kUnavailableMessage = QStringLiteral("The keychain is unavailable.");

// Callers must never get an answer in the same turn of the event loop, as
// with the real keychain; re-entrancy bugs would hide otherwise.
QCoro::Task<> answerLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key)
{
    QPointer<MemorySecureStorage> self(this);
    co_await answerLater();
    if (!self || self->m_unavailable)
        throw SecureStorageException(kUnavailableMessage);
    const auto found = self->m_entries.constFind(key);
    if (found == self->m_entries.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecureStorage::write(QString key, QString value)
{
    QPointer<MemorySecureStorage> self(this);
    co_await answerLater();
    if (!self || self->m_unavailable)
        throw SecureStorageException(kUnavailableMessage);
    self->m_entries.insert(key, value);
}

QCoro::Task<> MemorySecureStorage::remove(QString key)
{
    QPointer<MemorySecureStorage> self(this);
    co_await answerLater();
    if (!self || self->m_unavailable)
        throw SecureStorageException(kUnavailableMessage);
    self->m_entries.remove(key);
}
