#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/kiosk/pin/pin_vault_contents.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// The outcome of one PIN check: accepted with the operator who signed in,
// or one of the refusals.
struct PinAccepted
{
    KioskOperator kioskOperator;
};
// A wrong PIN.
struct PinNotRecognised
{
};
// The platform locked the operator's PIN.
struct PinLocked
{
};
// A cool-down after wrong PINs: none are taken until `until`.
struct PinTooManyRecently
{
    QDateTime until;
};
// This screen takes no more PINs (stopped after wrong PINs, or a vault that
// cannot be used).
struct PinScreenStopped
{
};
// The operators changed while checking, or none signs in for the asset.
struct PinEntryGone
{
};
// The check could not run; `message` says why when it is the user's to know.
struct PinCheckUnavailable
{
    std::optional<QString> message;
};
using PinOutcome = std::variant<PinAccepted, PinNotRecognised, PinLocked, PinTooManyRecently,
                                PinScreenStopped, PinEntryGone, PinCheckUnavailable>;

inline bool isRefused(const PinOutcome &outcome)
{
    return !std::holds_alternative<PinAccepted>(outcome);
}

// A way of checking PINs: against the hashes on this device, or by the
// platform. The PIN panel drives one. A check wipes its copies of the PIN
// when it ends; the caller clears its own.
class PinIdentifier
{
public:
    virtual ~PinIdentifier() = default;

    // Checks the PIN of one known operator.
    virtual QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) = 0;
    // Finds the operator of `assetId` whose PIN this is.
    virtual QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) = 0;
    virtual QCoro::Task<PinLockout> lockout() = 0;
    // The operators who may sign in for `assetId`, by name.
    virtual QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) = 0;
    // The clock of cool-down countdowns.
    virtual QDateTime now() const = 0;
    // Whether identify() can find operators that operatorsFor() does not list.
    virtual bool identifiesUnlisted() const = 0;
};
