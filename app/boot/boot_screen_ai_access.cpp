// The boot screen's part in the AI sidebar: whether the verified account may
// use the assistant, which the web workspace offers on its native tabs.
#include "app/boot/boot_screen.h"

#include "app/ai_sidebar/ai_sidebar_access_service.h"
#include "app/auth/auth_gate.h"

#include <QPointer>

// Puts the question of assistant access to the service once per account and session, and syncs the
// shell account when the answer changes what is shown. A new account or session first withdraws
// the earlier answer. A generation number ties a running check to the question it was started for,
// so late answers are dropped. Clearing advances that number as well and gives up the service, so
// the next question builds a new one.
void BootScreen::_ensureNativeAiAvailability(const QString &session,
                                             const QString &accountNamespace)
{
    const bool sameQuestion = _aiAccessNamespace == accountNamespace && _aiAccessSession == session;
    if (sameQuestion && (_aiAccessDecided || _aiAccessRunning))
        return;
    if (!sameQuestion) {
        _aiAccessDecided = false;
        _aiAccessNamespace = accountNamespace;
        _aiAccessSession = session;
        if (_nativeAiAvailable) {
            _nativeAiAvailable = false;
            syncShellAccount();
        }
    }
    const int generation = ++_aiAccessGeneration;
    _aiAccessRunning = true;
    if (!_aiAccessService)
        _aiAccessService = std::make_unique<AiSidebarAccessService>(QUrl(m_config.platformOrigin()),
                                                                    gate().sessionReader());
    // Everything arrives as a parameter, not a capture: parameters are copied into the coroutine
    // frame, while captures would go with the lambda when this method returns.
    auto check = [](QPointer<BootScreen> self, AiSidebarAccessService *service, int generation,
                    QString session, QString accountNamespace) -> QCoro::Task<> {
        const AiSidebarAccess access = co_await service->checkAvailable(session);
        if (!self || self->_aiAccessGeneration != generation
            || self->_aiAccessNamespace != accountNamespace || self->_aiAccessSession != session)
            co_return;
        self->_aiAccessRunning = false;
        // No answer: the next verification asks again.
        if (access == AiSidebarAccess::none)
            co_return;
        self->_aiAccessDecided = true;
        const bool available = access == AiSidebarAccess::yes;
        if (available == self->_nativeAiAvailable)
            co_return;
        self->_nativeAiAvailable = available;
        self->syncShellAccount();
    };
    check(this, _aiAccessService.get(), generation, session, accountNamespace);
}

void BootScreen::_clearNativeAiAvailability()
{
    // Makes a check under way fail its comparison even if the same account and session return.
    ++_aiAccessGeneration;
    _aiAccessRunning = false;
    _aiAccessDecided = false;
    _aiAccessNamespace.reset();
    _aiAccessSession.reset();
    _nativeAiAvailable = false;
    if (_aiAccessService) {
        _aiAccessService->dispose();
        // A check under way still holds it until its next step.
        _aiAccessService.release()->deleteLater();
    }
}
