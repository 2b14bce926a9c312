#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class KioskOperatorWatch;
class PinIdentifier;
class QStackedLayout;

// A kiosk checklist's lock: while the operator who opened it is not signed
// in, "Screen locked" and the PIN keypad cover the checklist, which stays as
// it was (hidden, taking no input). The same operator signing in unlocks
// it; anybody else signing in hands the screen over and the kept checklist
// goes. Also leaves when the screen is bound to another asset. Below the
// open checklist: who is signed in, with "Lock screen".
class KioskChecklistLock : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        // Throw the checklist away and close it without a result.
        std::function<void()> discard;
        // Another operator signed in: throw it away and close (handedOver).
        std::function<void()> handOver;
        // The screen is bound to another asset now (machineMoved).
        std::function<void()> leaveMovedMachine;
        // The lock came on or went: pause or resume the live pre-start.
        std::function<void(bool locked)> lockChanged;
    };

    KioskChecklistLock(QWidget *checklist, CachedAsset asset, KioskOperator kioskOperator,
                       std::shared_ptr<PinIdentifier> pinCheck, Actions actions,
                       QWidget *parent = nullptr);

    bool locked() const;
    // Locked, or the screen is bound to another asset.
    bool away() const;
    // Asks "Discard <name>'s pre-start?"; discards on "Discard".
    QCoro::Task<> confirmDiscard();

private:
    void onSession();
    void showState();
    QWidget *gate();

    CachedAsset m_asset;
    KioskOperator m_operator;
    std::shared_ptr<PinIdentifier> m_pinCheck;
    Actions m_actions;
    KioskOperatorWatch *m_watch = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_open = nullptr;
    QPointer<QWidget> m_gate;
};
