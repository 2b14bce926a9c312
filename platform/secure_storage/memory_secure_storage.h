#pragma once

#include "platform/secure_storage/secure_storage.h"

#include <QHash>

// Secure storage that lives in memory only, for unit tests of its callers.
// Answers through the event loop like the real keychain, and can be told to
// fail so that callers' error paths can be tested.
class MemorySecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    using SecureStorage::SecureStorage;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // While set, every call throws SecureStorageException, as a locked keyring would.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    // What is stored now, without going through the event loop.
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
    bool m_unavailable = false;
};
