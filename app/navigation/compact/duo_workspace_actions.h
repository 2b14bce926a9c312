#pragma once

#include "app/navigation/compact/duo_toolbar_action.h"

#include <QStringView>

#include <optional>

// The account sync as the workspace toolbar shows it.
enum class DuoSyncState { local, syncing, synced, pending, unavailable };

struct DuoSyncStatus
{
    DuoSyncState state = DuoSyncState::synced;
    int pending = 0;
};

// What the workspace knows when it describes a window's toolbar.
struct DuoWorkspaceInputs
{
    bool hasTab = false;
    // The selected tab runs as the signed-in user (true without a tab).
    bool primaryProfile = true;
    // The account or isolated user the profile menu names; blank for none.
    QString identityLabel;
    QString backLabel = QStringLiteral("Back");
    bool backAvailable = false;
    int visibleTabs = 0;
    bool offersHome = false;
    bool offersSearch = false;
    // The native inbox is offered; its badge is `unreadCount`.
    bool offersInbox = false;
    std::optional<int> unreadCount;
    // The page's own header offers notifications, with this count.
    bool headerNotifications = false;
    int headerNotificationCount = 0;
    bool aiAvailable = false;
    bool aiOpen = false;
    // None when no sync is held or it is closed.
    std::optional<DuoSyncStatus> sync;
    bool offersShippingLogs = false;
    bool offersLogout = false;
    bool offersFeedback = false;
};

// The workspace's toolbar actions in order: Menu, Tabs, Home, Back, Search,
// AI, Account sync, notifications and the profile menu, each present as the
// inputs allow.
QList<DuoToolbarAction> duoWorkspaceActions(const DuoWorkspaceInputs &inputs);

// What an action id coming back from the toolbar asks the workspace to do.
enum class DuoWorkspaceCommand {
    back,
    tabs,
    menu,
    home,
    search,
    notifications,
    profileAccount,
    profileGuides,
    profileSettings,
    profileFeedback,
    profileClient,
    profileTheme,
    ai,
    profileShipping,
    profileLogout,
    syncRefresh,
};

// None for an id the workspace does not know.
std::optional<DuoWorkspaceCommand> duoWorkspaceCommand(QStringView id);
