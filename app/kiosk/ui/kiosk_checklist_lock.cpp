/*
 * Covers a checklist with a PIN gate whenever its operator is not signed in, and tells the owner
 * through `Actions` when the checklist must go. Two pages share a stacked layout: the open
 * checklist with the signed-in bar, and a gate built when it is needed. A session change reaches
 * `onSession` through the watch; it reports the lock and lets `showState` swap the pages. A
 * sign-in at the gate goes to the session first, so the same operator unlocks by that path, while
 * another one leads to `handOver`.
 */
#include "app/kiosk/ui/kiosk_checklist_lock.h"

#include "app/kiosk/pin/kiosk_session.h"
#include "app/kiosk/pin/pin_identifier.h"
#include "app/kiosk/ui/kiosk_operator_watch.h"
#include "app/kiosk/ui/kiosk_signed_in_bar.h"
#include "app/kiosk/ui/pin_sign_in_header.h"
#include "app/kiosk/ui/pin_sign_in_panel.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The gate's own surface, so nothing of the checklist shows through.
class LockSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), CV::surface(this));
    }
};

} // namespace

KioskChecklistLock::KioskChecklistLock(QWidget *checklist, CachedAsset asset,
                                       KioskOperator kioskOperator,
                                       std::shared_ptr<PinIdentifier> pinCheck, Actions actions,
                                       QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_operator(std::move(kioskOperator))
    , m_pinCheck(std::move(pinCheck))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("kiosk-checklist-lock"));
    // Made before the first `showState`, which asks it through `locked`.
    m_watch = new KioskOperatorWatch(m_operator, m_asset.id, nullptr, this);
    connect(m_watch, &KioskOperatorWatch::sessionChanged, this, &KioskChecklistLock::onSession);
    m_stack = new QStackedLayout(this);
    m_open = new QWidget(this);
    auto *column = new QVBoxLayout(m_open);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The open page owns the checklist from here on, so the two are hidden and destroyed together.
    checklist->setParent(m_open);
    column->addWidget(checklist, 1);
    column->addWidget(new KioskSignedInBar(nullptr, false, m_open));
    m_stack->addWidget(m_open);
    // Puts up the gate straight away if the operator is already gone; `lockChanged` is not called
    // for this first state.
    showState();
    if (m_watch->movedOff()) {
        // After the first frame, and only if it still holds then.
        const QPointer<KioskChecklistLock> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_watch->movedOff() && self->m_actions.leaveMovedMachine)
                self->m_actions.leaveMovedMachine();
        });
    }
}

bool KioskChecklistLock::locked() const
{
    return !m_watch->signedIn();
}

bool KioskChecklistLock::away() const
{
    return locked() || m_watch->movedOff();
}

void KioskChecklistLock::onSession()
{
    if (m_watch->movedOff()) {
        // Reported as locked even when the operator is still signed in, so that the live pre-start
        // pauses before the page is left. Nothing follows the leave action, since it may take this
        // widget with it.
        if (m_actions.lockChanged)
            m_actions.lockChanged(true);
        if (m_actions.leaveMovedMachine)
            m_actions.leaveMovedMachine();
        return;
    }
    if (m_actions.lockChanged)
        m_actions.lockChanged(locked());
    showState();
}

void KioskChecklistLock::showState()
{
    if (!locked()) {
        if (m_gate) {
            // Later: the keypad that signed the operator back in may be
            // what is still running.
            m_gate->hide();
            m_gate->deleteLater();
            // Cleared at once, so that a lock arriving before the deferred deletion builds a new
            // gate instead of showing the one about to go.
            m_gate.clear();
        }
        m_stack->setCurrentWidget(m_open);
        return;
    }
    // A gate already up is kept, so session changes while locked do not replace its keypad.
    if (!m_gate) {
        m_gate = gate();
        m_stack->addWidget(m_gate);
    }
    m_stack->setCurrentWidget(m_gate);
}

QWidget *KioskChecklistLock::gate()
{
    auto *surface = new LockSurface(this);
    surface->setObjectName(QStringLiteral("prestart-locked"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<KioskChecklistLock> self(this);
    column->addWidget(new PinSignInHeader(
        m_asset, QStringLiteral("Screen locked"),
        [self] {
            if (self)
                self->confirmDiscard();
        },
        surface));
    const QString name = m_operator.displayName;
    // The single `arg` call fills both places of `%1`.
    const QString lead = QStringLiteral("%1's pre-start is kept for them. %1, sign in to carry on. "
                                        "Anyone else who signs in starts a new one, and this one "
                                        "is discarded.")
                             .arg(name);
    const KioskOperator expected = m_operator;
    column->addWidget(new PinSignInPanel(
                          m_asset, m_pinCheck, std::nullopt,
                          [self, expected](const KioskOperator &signedIn) {
                              // Signing in can lead to `onSession` and to this page closing, hence
                              // the copied `expected` and the test of `self` afterwards. For the
                              // same operator the session change does the unlocking, and nothing
                              // more is called here.
                              KioskSession::current().signIn(signedIn);
                              if (self && !(signedIn == expected) && self->m_actions.handOver)
                                  self->m_actions.handOver();
                          },
                          lead, surface),
                      1);
    auto *discard = new CVButton(
        QStringLiteral("Discard %1's pre-start").arg(name),
        [self] {
            if (self)
                self->confirmDiscard();
        },
        surface);
    discard->setObjectName(QStringLiteral("prestart-locked-discard"));
    discard->setQuiet(true);
    const auto recolour = [discard] { discard->setColour(CV::muted(discard)); };
    recolour();
    new CVThemeDependency(discard, recolour);
    auto *bottom = new QWidget(surface);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(16, 0, 16, 8);
    row->addWidget(discard);
    column->addWidget(bottom);
    return surface;
}

QCoro::Task<> KioskChecklistLock::confirmDiscard()
{
    // The widget can be destroyed while the dialog waits, so after `co_await` its members are
    // reached only through `self`. If it has gone by then, the answer is dropped.
    const QPointer<KioskChecklistLock> self(this);
    CVConfirmation question {
        QStringLiteral("Discard %1's pre-start?").arg(m_operator.displayName),
        QStringLiteral("Their answers, photos and signature on it are lost. Only they can "
                       "carry it on, by signing back in."),
        QStringLiteral("Discard"), QStringLiteral("prestart-discard-confirm")};
    question.cancelLabel = QStringLiteral("Keep it");
    question.cancelKey = QStringLiteral("prestart-discard-keep");
    question.destructive = true;
    QCoro::Task<bool> asked = showCVConfirmDialog(this, std::move(question));
    const bool discard = co_await std::move(asked);
    if (discard && self && self->m_actions.discard)
        self->m_actions.discard();
}
