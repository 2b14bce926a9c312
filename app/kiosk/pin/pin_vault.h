#pragma once

#include "app/kiosk/pin/pin_vault_contents.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class SecureStorage;

// The device's record of who may sign in by PIN on this screen and of the
// wrong PINs entered lately, in one keychain item ("corvessen.pin_vault").
// It holds PIN hashes, never PINs. Every operation of every vault of the
// process runs in turn, so that the read-change-write cycles of sign-in,
// sync and start-up never interleave. An operation may outlive its vault
// object. UI thread only.
//
// A keychain that cannot answer fails the operation with
// SecureStorageException: a vault that could not be read is never taken for
// an empty one (writing that back would undo a lockout).
class PinVault
{
public:
    // Over the running engine's keychain.
    PinVault();
    explicit PinVault(SecureStorage *storage);

    QCoro::Task<PinVaultContents> read();
    // The sync's operators from the snapshot of `serverTime`. Asks
    // `stillCurrent` once its turn has come and writes nothing (false) unless
    // it answers true. Attempts are kept, but a wiped screen is open to the
    // new operators once the hour of its wrong PINs has passed.
    QCoro::Task<bool> replaceEntries(QList<PinEntry> entries, std::function<bool()> stillCurrent,
                                     std::optional<QString> serverTime);
    // Whether the stored operators came from the snapshot of `serverTime`.
    QCoro::Task<bool> filledFrom(std::optional<QString> serverTime);
    // The platform took `count` of the unreported wrong PINs.
    QCoro::Task<> markReported(qint64 count);
    // One wrong PIN at `now`, after moving the stored dates by `clockShift`;
    // the operators go with the wrong PIN that stops the screen.
    QCoro::Task<PinAttempts> recordFailure(QDateTime now, std::chrono::milliseconds clockShift);
    QCoro::Task<> recordSuccess();
    // The contents with their dates moved by `clockShift` and kept in range,
    // written back only when a date changed.
    QCoro::Task<PinVaultContents> settle(QDateTime now, std::chrono::milliseconds clockShift);
    // Forgets the operators and their snapshot but keeps the attempts: a
    // restart must not lift a cool-down or a stop.
    QCoro::Task<> clear();

private:
    // Inside a turn; they touch nothing of this object, which may be gone.
    static QCoro::Task<PinVaultContents> readNow(QPointer<SecureStorage> storage);
    static QCoro::Task<> writeNow(QPointer<SecureStorage> storage, PinVaultContents contents);

    QPointer<SecureStorage> m_storage;
};
