#pragma once

#include "app/kiosk/pin/pin_vault_contents.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class SecureStorage;
struct SnapshotOperator;

// The operators who may sign in by PIN for assets whose pre-start runs live
// against the platform, which checks their PINs itself: names, PIN lengths
// and assets only, no hashes ("corvessen.kiosk.online_operators").
class OnlineOperatorStore
{
public:
    // Over the running engine's keychain.
    OnlineOperatorStore();
    explicit OnlineOperatorStore(SecureStorage *storage);

    // The process's store.
    static OnlineOperatorStore &current();

    // The sync snapshot's online operators; those without assets are left
    // out. Throws SecureStorageException.
    QCoro::Task<> replace(QList<SnapshotOperator> operators);
    // The operators of `assetId` by name, as entries whose PIN the platform
    // checks (PinEntry::kCheckedByPlatform). A store that cannot be read
    // has none.
    QCoro::Task<QList<PinEntry>> forAsset(qint64 assetId);
    // Throws SecureStorageException.
    QCoro::Task<> clear();

    // The stored form: unreadable text, or elements that are no operator,
    // give none.
    static QList<PinEntry> entriesFromText(const QString &text);

private:
    QPointer<SecureStorage> m_storage;
};
