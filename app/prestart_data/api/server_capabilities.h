#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class SecureStorage;
struct SyncSnapshot;

// Which optional server features the last applied sync snapshot announced,
// kept in the keychain ("corvessen.server.native_live_prestarts") so that
// the next run knows before it syncs. Read from the keychain at most once a
// run; afterwards only record() changes it.
class ServerCapabilities
{
public:
    explicit ServerCapabilities(SecureStorage *storage);

    // The process's one, over the engine's keychain.
    static ServerCapabilities &current();

    // Exactly when the value is 1; a keychain that cannot be read, or a
    // value that is not a decimal integer, means off.
    QCoro::Task<bool> nativeLivePrestarts();
    // Keeps the snapshot's value in memory and writes it to the keychain;
    // keychain failures reach the caller.
    QCoro::Task<> record(const SyncSnapshot &snapshot);

private:
    QPointer<SecureStorage> m_storage;
    std::optional<qint64> m_nativeLivePrestarts;
};
