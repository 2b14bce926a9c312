// The checklist of a PIN-signed-in operator: locked while they are away,
// handed over to whoever signs in instead, left when the screen moves.
#include "app/kiosk/pin/pin_sign_in.h"
#include "app/kiosk/ui/kiosk_checklist_lock.h"
#include "app/kiosk/ui/pin_pages.h"
#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/online/online_prestart_controller.h"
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
    // The live status pauses while the operator is away.
    actions.lockChanged = [self](bool locked) {
        OnlinePrestartController *live = self ? self->m_inputs.online : nullptr;
        if (!live)
            return;
        if (locked) {
            live->suspend();
            return;
        }
        [[maybe_unused]] QCoro::Task<> resuming = live->resume();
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

std::optional<qint64> PrestartScreen::kioskOperatorId() const
{
    if (!m_inputs.kioskOperator)
        return std::nullopt;
    return m_inputs.kioskOperator->websiteUserId;
}

namespace {

QCoro::Task<> refreshWith(QPointer<OnlinePrestartController> controller, QString pin)
{
    if (!controller)
        throw OnlinePrestartException(QStringLiteral("This pre-start has closed."));
    co_await controller->refresh(std::move(pin));
}

} // namespace

QCoro::Task<bool> PrestartScreen::askForPinAgain(QPointer<PrestartScreen> self)
{
    if (!self || !self->m_inputs.kioskOperator || !self->m_inputs.online)
        co_return false;
    const QPointer<OnlinePrestartController> controller = self->m_inputs.online;
    // The platform checks the PIN while it prepares the checklist again.
    SubmitPin submit
        = [controller](QString pin) { return refreshWith(controller, std::move(pin)); };
    co_return co_await askForPlatformPin(self, std::move(submit), self->m_inputs.asset,
                                         *self->m_inputs.kioskOperator,
                                         QStringLiteral("Enter your PIN to send this"));
}
