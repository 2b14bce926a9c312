#pragma once

#include "app/kiosk/pin/kiosk_clock.h"
#include "app/kiosk/pin/pin_identifier.h"
#include "app/kiosk/pin/pin_vault.h"

#include <functional>
#include <memory>

// PIN sign-in on this device alone: a PIN is checked against the operators'
// hashes in the PIN vault, wrong PINs count towards the screen's lockout,
// and a wall clock that jumped (set by hand, measured against the
// stopwatch between two checks) moves the stored attempt dates by as much
// before they are used. Checks may outlive this object. UI thread only.
class PinSignIn : public PinIdentifier
{
public:
    // Whether `pin` matches a hash; the hashing pool's by default.
    using PinCheck = std::function<QCoro::Task<bool>(QString encodedHash, QString pin)>;

    static constexpr std::chrono::milliseconds kClockJump {1000};

    explicit PinSignIn(std::shared_ptr<PinVault> vault, PinCheck check = checkOnPool(),
                       std::shared_ptr<KioskClock> clock = KioskClock::system());

    // The process's sign-in over the running engine's keychain.
    static PinSignIn &current();
    static PinCheck checkOnPool();

    QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) override;
    QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) override;
    QCoro::Task<PinLockout> lockout() override;
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) override;
    QDateTime now() const override;
    bool identifiesUnlisted() const override { return false; }

    // Two operators of the asset share the PIN.
    static constexpr const char *kAmbiguousPin
        = "This PIN cannot identify one operator. Ask your supervisor.";

private:
    struct Shared;

    static QCoro::Task<PinOutcome> verifyWith(std::shared_ptr<Shared> shared, PinEntry entry,
                                              QString pin);
    static QCoro::Task<PinOutcome> identifyWith(std::shared_ptr<Shared> shared, qint64 assetId,
                                                QString pin);
    static QCoro::Task<PinLockout> lockoutWith(std::shared_ptr<Shared> shared);
    static QCoro::Task<QList<PinEntry>> operatorsWith(std::shared_ptr<Shared> shared,
                                                      qint64 assetId);

    std::shared_ptr<Shared> m_shared;
};
