#include "app/desktop/windows_update_lifecycle.h"
#include "app/workspace/webview_shell_state.h"

#include <algorithm>

// The workspace's say before an update is installed: not while tabs are
// being restored, moved or detached, a user session is being opened, a tab
// is closing, or a native screen holds work an update would lose.

namespace {

const QString kMessage
    = QStringLiteral("Finish editing or moving tabs before installing the update.");

} // namespace

void WebviewShellState::_registerUpdateCheckpoint()
{
    QPointer<WebviewShellState> self(this);
    WindowsUpdateLifecycle::instance().registerCheckpoint(
        this, kMessage, [self] { return self && self->_canPrepareUpdate(); },
        [self] { return _prepareUpdate(self); });
}

void WebviewShellState::_unregisterUpdateCheckpoint()
{
    WindowsUpdateLifecycle::instance().unregisterCheckpoint(this);
}

bool WebviewShellState::_canPrepareUpdate() const
{
    if ((m_workspaceAccount && !m_workspaceRecoveryActive) || m_workspaceRestoring)
        return false;
    if (m_detaching || !m_transferringTabs.isEmpty() || !m_pendingUserSessions.isEmpty())
        return false;
    return std::none_of(m_tabs.begin(), m_tabs.end(), [](const auto &tab) {
        if (!tab->alive)
            return false;
        if (tab->closing)
            return true;
        if (!tab->closeGuard)
            return false;
        return tab->guardReadinessOwner != tab->closeGuard || !tab->guardReadiness
            || !tab->guardReadiness();
    });
}

QCoro::Task<bool> WebviewShellState::_prepareUpdate(QPointer<WebviewShellState> self)
{
    if (!self)
        co_return false;
    const int generation = self->m_workspaceGeneration;
    co_await self->flushWorkspace(true);
    if (!self || !self->_canPrepareUpdate())
        co_return false;
    co_return self->m_workspaceGeneration == generation;
}
