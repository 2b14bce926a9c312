#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/kiosk/pin/pin_vault_contents.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// What one PIN check found.
struct PinAccepted
{
    KioskOperator kioskOperator;
};
// A wrong PIN.
struct PinNotRecognised
{
};
// The operator's PIN is locked by the platform.
struct PinLocked
{
};
// A cool-down after too many wrong PINs, until `until`.
struct PinTooManyRecently
{
    QDateTime until;
};
// This screen takes no more PINs.
struct PinScreenStopped
{
};
// The operators changed while checking, or nobody signs in for the asset.
struct PinEntryGone
{
};
// The check could not run.
struct PinCheckUnavailable
{
    std::optional<QString> message;
};
using PinOutcome = std::variant<PinAccepted, PinNotRecognised, PinLocked, PinTooManyRecently,
                                PinScreenStopped, PinEntryGone, PinCheckUnavailable>;

// A PIN check: against the hashes on this screen, or by the platform.
class PinIdentifier
{
public:
    virtual ~PinIdentifier() = default;

    // Checks the PIN of one known operator.
    virtual QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) = 0;
    // Finds the operator of the asset whose PIN this is.
    virtual QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) = 0;
    virtual QCoro::Task<PinLockout> lockout() = 0;
    virtual QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) = 0;
    // The clock of cool-down countdowns.
    virtual QDateTime now() const = 0;
    // Whether identify() can find an operator operatorsFor() does not list.
    virtual bool identifiesUnlisted() const = 0;
};
