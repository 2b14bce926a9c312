// The checklist of a PIN-signed-in operator: locked while they are away,
// handed over to whoever signs in instead, left when the screen moves.
#include "app/kiosk/pin/pin_sign_in.h"
#include "app/kiosk/ui/kiosk_checklist_lock.h"
#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/online/prestart_exit.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

QWidget *PrestartScreen::kioskLocked(QWidget *checklist)
{
    if (!m_inputs.kioskOperator)
        return checklist;
    KioskChecklistLock::Actions actions;
    const QPointer<PrestartScreen> self(this);
    actions.discard = [self] {
        if (self)
            self->leaveKiosk(std::nullopt, true);
    };
    actions.handOver = [self] {
        if (self)
            self->leaveKiosk(int(PrestartExit::handedOver), true);
    };
    actions.leaveMovedMachine = [self] {
        // A running submission finishes first; the next session change
        // finds the screen moved off again.
        if (self && !self->m_busy)
            self->leaveKiosk(int(PrestartExit::machineMoved), true);
    };
    // Without a check of its own, the PINs this screen holds.
    std::shared_ptr<PinIdentifier> pins = m_inputs.pinCheck
        ? m_inputs.pinCheck
        : std::shared_ptr<PinIdentifier>(std::shared_ptr<PinIdentifier>(), &PinSignIn::current());
    m_lock = new KioskChecklistLock(checklist, m_inputs.asset, *m_inputs.kioskOperator, pins,
                                    std::move(actions), this);
    return m_lock;
}

void PrestartScreen::leaveKiosk(std::optional<int> exit, bool discard)
{
    if (m_leaving)
        return;
    Route *route = nullptr;
    for (QWidget *w = this; w && !route; w = w->parentWidget())
        route = qobject_cast<Route *>(w);
    Navigator *navigator = route ? route->navigator() : nullptr;
    if (!navigator)
        return;
    m_leaving = true;
    if (discard)
        m_drafts->discardChecklist();
    navigator->popUntil([route](const Route *r) { return r == route; });
    navigator->maybePop(exit ? QVariant(*exit) : QVariant());
}
