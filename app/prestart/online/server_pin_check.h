#pragma once

#include "app/kiosk/pin/pin_identifier.h"

#include <functional>

class OnlinePrestartException;

// The PIN check of operators whose PINs only the platform can check: the
// checks are the creator's calls to the platform, and the platform's
// refusals become the pad's outcomes. The lockout is the platform's, so the
// screen never counts attempts here; identify() may find an operator the
// list does not name.
class ServerPinCheck : public PinIdentifier
{
public:
    using Operators = std::function<QCoro::Task<QList<PinEntry>>(qint64 assetId)>;
    // Completes when the platform accepted the PIN; throws
    // OnlinePrestartException when it refused it.
    using Verify = std::function<QCoro::Task<>(PinEntry entry, QString pin)>;
    using Identify = std::function<QCoro::Task<KioskOperator>(qint64 assetId, QString pin)>;
    using Clock = std::function<QDateTime()>;

    ServerPinCheck(Operators operators, Verify verify, Identify identify, Clock now = {});

    QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) override;
    QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) override;
    QCoro::Task<PinLockout> lockout() override;
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) override;
    QDateTime now() const override;
    bool identifiesUnlisted() const override { return true; }

    // What the pad shows for a refusal of the platform.
    PinOutcome refused(const OnlinePrestartException &error) const;

private:
    Operators m_operators;
    Verify m_verify;
    Identify m_identify;
    Clock m_now;
};
