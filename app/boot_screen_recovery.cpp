// The boot screen's part in workspace recovery: the start-up restore of the
// verified account's last workspace, and recording a workspace the user
// reached without one.
#include "app/boot_screen.h"

#include "app/boot_log.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

void showMessage(QWidget *screen, const QString &text)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(screen))
        messenger->showSnackBar({text, {}, {}, std::chrono::seconds(8)});
}

// The end of the current frame: what was queued before it has run.
QCoro::Task<> endOfFrame()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

bool BootScreen::_startupIdle(int epoch, int navigations) const
{
    if (epoch != _accountEpoch || navigations != _userNavigations)
        return false;
    if (_webVisible || _webTarget || _loginToken)
        return false;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(ancestor))
            return route->isCurrent();
    }
    return true;
}

QCoro::Task<bool> BootScreen::_restoreStartupWorkspace(AccountScope account, int epoch,
                                                       int navigations)
{
    QPointer<BootScreen> self(this);
    // The shell is built hidden behind the home, so that the restore has
    // somewhere to go.
    setState([&] { _shellBuilt = true; });
    co_await endOfFrame();
    if (!self || !_startupIdle(epoch, navigations))
        co_return false;
    if (!m_shell) {
        build();
        if (!m_shell)
            co_return false;
    }
    const int ticket = ++_restorationTickets;
    _restorationTicket = ticket;
    QPointer<WebviewShellState> state = m_shell->state();
    WorkspaceRestoreResult result;
    try {
        result = co_await state->restoreWorkspace(account);
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-WORKSPACE] start-up restore: ")
                       + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return false;
    if (_restorationTicket == ticket)
        _restorationTicket.reset();
    if (!_startupIdle(epoch, navigations))
        co_return false;
    if (!result.restoredAny()) {
        // A file that could not be read says so once; the start-up tab set
        // may still open.
        if (!result.messages.isEmpty())
            showMessage(this, result.messages.join(QLatin1Char('\n')));
        co_return false;
    }
    setState([&] {
        _webTarget.reset();
        _webVisible = true;
    });
    if (!result.messages.isEmpty())
        showMessage(this,
                    QStringLiteral("Some workspace tabs could not open: ")
                        + result.messages.join(QStringLiteral("; ")));
    co_return true;
}

void BootScreen::_activateNavigatedWorkspaceRecovery(const AccountScope &account)
{
    if (_recoveryActivationQueued || _restorationTicket)
        return;
    if (!(_ready && !_welcome && !_accountDeleted && !_bootError))
        return;
    if (!_webVisible && !_webTarget && !_loginToken)
        return;
    const int epoch = _accountEpoch;
    _recoveryActivationQueued = true;
    QTimer::singleShot(0, this, [this, epoch, account] {
        _recoveryActivationQueued = false;
        if (epoch != _accountEpoch || _restorationTicket || !m_shell)
            return;
        m_shell->state()->activateWorkspaceRecovery(account);
    });
}
