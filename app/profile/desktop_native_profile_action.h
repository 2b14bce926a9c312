#pragma once

// The row chosen in the desktop profile menu, in the menu's order.
enum class DesktopNativeProfileAction {
    client,
    theme,
    profile,
    usersPermissions,
    systemSettings,
    help,
    trainingVideos,
    sendFeedback,
    logout,
};
