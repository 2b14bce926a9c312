/*
 * Turns the workspace's tabs, panes and options into plain values that a compact layout can draw
 * from. _mobileTabsInputs() copies the visible tabs and adds callbacks that read the live state
 * again when called, while _duoDescription() gathers the shown tab's facts and hands them to
 * duoWorkspaceActions(). Several offers depend on whether the matching option callback is set. The
 * bottom-navigation switch lives in an object made on first use, and its changes are passed on
 * through setState().
 */
#include "app/navigation/compact/duo_workspace_actions.h"
#include "app/navigation/compact/mobile_bottom_navigation_preference.h"
#include "app/navigation/compact/mobile_workspace_tabs_model.h"
#include "app/workspace/webview_shell_state.h"

#include <QPointer>

// The compact layout's side of the workspace: the bottom-navigation switch,
// what the tab switcher lists and offers, and the description a host's own
// toolbar would draw. A desktop window always uses the wide layout and no
// host toolbar registers, so nothing here is drawn; the answers stay as the
// compact layout would use them.

namespace {

constexpr qreal kSplitWidth = MobileWorkspaceTabsModel::kSplitWidth;

} // namespace

// Creates the preference on the first call as a child of this object, so Qt's parent ownership
// destroys it. The signal is connected before restore(), so a change reported while restoring is
// passed on too.
MobileBottomNavigationPreference &WebviewShellState::_bottomNavigationPref()
{
    if (!m_bottomNavigation) {
        m_bottomNavigation = new MobileBottomNavigationPreference(this);
        connect(m_bottomNavigation, &ChangeNotifier::changed, this, [this] { setState([] {}); });
        m_bottomNavigation->restore();
    }
    return *m_bottomNavigation;
}

void WebviewShellState::_setBottomNavigation(bool enabled)
{
    // Goes through the accessor, so on a first call the stored value is restored before the new
    // one is set.
    _bottomNavigationPref().setEnabled(enabled);
}

MobileWorkspaceTabsInputs WebviewShellState::_mobileTabsInputs(qreal hostWidth)
{
    // The callbacks may outlive this object, so they hold a QPointer and test it before use.
    QPointer<WebviewShellState> self(this);
    const auto paneCount
        = [self] { return self ? self->layoutFor(self->m_currentViewId)->panes().size() : 0; };
    // The width is frozen at the value passed in, while the pane count is read at the time of the
    // call. No value means the workspace is gone, which differs from a refusal: a wide host with
    // two panes gets false.
    const auto splitRule = [self, hostWidth, paneCount]() -> std::optional<bool> {
        if (!self)
            return std::nullopt;
        return hostWidth >= kSplitWidth && paneCount() < 2;
    };
    MobileWorkspaceTabsInputs inputs;
    for (const WebviewTab *tab : visibleTabs()) {
        inputs.tabs.append({
            .id = tab->id,
            .title = tab->status.title,
            .profileLabel = tab->profile.label,
            .profileEmail = tab->profile.email,
            .profileColor = tab->profile.accentColor,
            .icon = _nativeIcon(*tab),
        });
    }
    const WebviewTab *selected = selectedTab();
    inputs.selectedTabId = selected ? selected->id : QString();
    inputs.canSplit = splitRule().value_or(false);
    inputs.canSplitNow = splitRule;
    inputs.severalPanes = paneCount() >= 2;
    inputs.offersReopen = true;
    inputs.canReopen = [self] { return self && self->canReopenClosedTab(); };
    inputs.offersSavedTabs = bool(m_options.onOpenSavedTabs);
    inputs.offersSaveTabSet = bool(m_options.onSaveTabSet);
    inputs.offersSaveTab = bool(m_options.onSaveTab);
    inputs.canSaveTab = [self] { return self && self->canSaveCurrentTab(); };
    inputs.offersMerge = inputs.severalPanes;
    return inputs;
}

WebviewShellState::DuoToolbarDescription WebviewShellState::_duoDescription(qint64 viewId) const
{
    const WebviewTab *tab = shownTab(viewId);
    const bool webPage = tab && !tab->isNative() && !tab->status.loading && !tab->status.hasError;
    // A native, loading or failed tab gets a default header, so its stored chrome state reaches
    // neither the identity nor the actions.
    const DesktopWebChromeState header = webPage ? tab->chromeState : DesktopWebChromeState();
    DuoToolbarDescription description;
    description.title = tab ? tab->status.title : QStringLiteral("Workspace");
    description.identity = (tab ? tab->id : QStringLiteral("null")) + u'|' + header.documentId;
    description.dark = tab && tab->status.isDark();

    DuoWorkspaceInputs inputs;
    inputs.hasTab = tab != nullptr;
    // True without a tab as well, which keeps the else branch below from reading a null tab.
    inputs.primaryProfile = !tab || tab->profile.isPrimary;
    if (inputs.primaryProfile) {
        inputs.identityLabel = m_options.accountName.value_or(QString());
    } else {
        inputs.identityLabel = tab->profile.email.value_or(QString());
        if (inputs.identityLabel.isEmpty())
            inputs.identityLabel = header.userName;
        if (inputs.identityLabel.isEmpty())
            inputs.identityLabel = tab->profile.label;
    }
    const WorkspaceBackPresentation back = backPresentation(tab);
    inputs.backLabel = back.label;
    inputs.backAvailable = back.enabled;
    inputs.visibleTabs = int(visibleTabs().size());
    inputs.offersHome = bool(m_options.onAppHome);
    inputs.offersSearch = bool(m_options.onOpenNativeSearch);
    inputs.offersInbox = bool(m_options.onOpenNativeInbox);
    if (m_options.unreadCount)
        inputs.unreadCount = m_options.unreadCount->value();
    inputs.headerNotifications = header.notifications;
    inputs.headerNotificationCount = header.notificationCount;
    const bool ended = tab && m_endedSessions.contains(tab->profile.id);
    inputs.aiAvailable = tab && !ended && !tab->isNative() && header.ai;
    inputs.offersLogout = bool(m_options.onLogout);
    description.actions = duoWorkspaceActions(inputs);
    return description;
}
