// Native tabs of the workspace state.
#include "app/webview/webview_shell_state.h"

void WebviewShellState::openNativeMapTab(const std::optional<NativeMapTabRequest> &) { }

bool WebviewShellState::openNativeHistoryTab(const NativeHistoryTabRequest &)
{
    return false;
}

bool WebviewShellState::openNativePrestartTab(const NativePrestartTabRequest &)
{
    return false;
}

bool WebviewShellState::openNativeMaintenanceTab(const std::optional<NativeMaintenanceTabRequest> &)
{
    return false;
}

bool WebviewShellState::openNativeAssetControlTab(
    const std::optional<NativeAssetControlTabRequest> &)
{
    return false;
}

void WebviewShellState::openDeepLink(const QUrl &url, bool offerNative)
{
    // A deep link takes the same route as an ordinary address: openTab() receives both arguments
    // unchanged, so whether a native screen may take the link is not decided here.
    openTab(url, offerNative);
}

QCoro::Task<> WebviewShellState::handleBack()
{
    // The co_return is what makes this body a coroutine and gives the caller a task to await.
    co_return;
}

WorkspaceBackPresentation WebviewShellState::_backPresentation(const WebviewTab *, bool) const
{
    // Empty braces keep the struct's own defaults: the label "Back", with enabled, goesHome and
    // withinTab all false.
    return {};
}

void WebviewShellState::_returnToPreviousContext(const QString &) { }

void WebviewShellState::_discardUnavailableNativeTabs() { }

bool WebviewShellState::_openNativeMapFromWeb(const QString &, const NativeMapTabRequest &)
{
    return false;
}

bool WebviewShellState::_openNativeNotificationsFromWeb(const QString &)
{
    return false;
}
