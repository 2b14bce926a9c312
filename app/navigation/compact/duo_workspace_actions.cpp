/*
 * Describes a window's toolbar as a list of actions and maps an action id back to a command.
 * duoWorkspaceActions() goes through the inputs in display order and leaves the sync and profile
 * entries to helpers that fill their menus. The ids are the only link between the two directions,
 * so an id that should do something needs a row in the table of duoWorkspaceCommand(). Nothing is
 * kept between calls: changed inputs show only once the list is built again.
 */
#include "app/navigation/compact/duo_workspace_actions.h"

#include <array>
#include <utility>

namespace {

// An unavailable sync shows even with nothing pending. The local and pending states need at least
// one waiting change, and syncing or synced stay hidden whatever their count.
bool syncShown(const DuoSyncStatus &sync)
{
    if (sync.state == DuoSyncState::unavailable)
        return true;
    return sync.pending >= 1
        && (sync.state == DuoSyncState::local || sync.state == DuoSyncState::pending);
}

DuoToolbarAction syncAction(const DuoSyncStatus &sync)
{
    DuoToolbarAction action {
        .id = QStringLiteral("sync"),
        .label = QStringLiteral("Account sync"),
        .symbol = QStringLiteral("arrow.triangle.2.circlepath"),
    };
    // With no waiting changes, which syncShown() lets through only for the unavailable state, the
    // badge stays unset rather than 0.
    if (sync.pending >= 1)
        action.badge = sync.pending;
    // Disabled rows only inform, and their ids have no command.
    action.menu.append({
        .id = QStringLiteral("sync.status"),
        .label = sync.state == DuoSyncState::unavailable
            ? QStringLiteral("Account sync is unavailable")
            : QStringLiteral("Saved on this device"),
        .enabled = false,
    });
    if (sync.pending >= 1) {
        action.menu.append({
            .id = QStringLiteral("sync.pending"),
            .label = QString::number(sync.pending) + QStringLiteral(" changes waiting to upload"),
            .enabled = false,
        });
    }
    // The one sync id that duoWorkspaceCommand() knows.
    action.menu.append({.id = QStringLiteral("sync.refresh"),
                        .label = QStringLiteral("Refresh now"),
                        .symbol = QStringLiteral("arrow.clockwise")});
    return action;
}

DuoToolbarAction profileItem(const char *id, const char *label, const char *symbol,
                             const char *group)
{
    return {.id = QString::fromLatin1(id),
            .label = QString::fromLatin1(label),
            .symbol = QString::fromLatin1(symbol),
            .group = QString::fromLatin1(group)};
}

// Without a tab the entry itself is disabled, yet its menu is still filled, except for the logout
// row.
DuoToolbarAction profileAction(const DuoWorkspaceInputs &inputs)
{
    DuoToolbarAction action {
        .id = QStringLiteral("profile"),
        .label = QStringLiteral("My profile"),
        .symbol = QStringLiteral("person.crop.circle"),
        .enabled = inputs.hasTab,
    };
    QList<DuoToolbarAction> &menu = action.menu;
    // Trimming serves the test only: a label of spaces adds no row, while any other is shown as
    // given.
    if (!inputs.identityLabel.trimmed().isEmpty()) {
        menu.append({.id = QStringLiteral("profile.identity"),
                     .label = inputs.identityLabel,
                     .enabled = false,
                     .group = QStringLiteral("identity")});
    }
    menu.append(profileItem("profile.client", "Client", "building.2", "preferences"));
    menu.append(profileItem("profile.theme", "Theme", "paintpalette", "preferences"));
    menu.append(profileItem("profile.account", "Profile", "person", "account"));
    if (inputs.aiAvailable)
        menu.append(profileItem("profile.ai", "AI assistant", "sparkles", "account"));
    menu.append(profileItem("profile.settings", "System settings", "gearshape", "account"));
    if (inputs.offersShippingLogs)
        menu.append(profileItem("profile.shipping", "Shipping logs", "shippingbox", "account"));
    menu.append(profileItem("profile.guides", "Help", "questionmark.circle", "support"));
    if (inputs.offersFeedback)
        menu.append(profileItem("profile.feedback", "Send feedback", "text.bubble", "support"));
    // A tab under another profile gets this row even without offersLogout; the primary profile
    // needs that flag. Both wordings share one id, so the resulting command does not tell logging
    // out from closing a user session.
    if (inputs.hasTab && (!inputs.primaryProfile || inputs.offersLogout)) {
        DuoToolbarAction logout
            = profileItem("profile.logout", inputs.primaryProfile ? "Logout" : "Close user session",
                          "rectangle.portrait.and.arrow.right", "session");
        logout.destructive = true;
        menu.append(logout);
    }
    return action;
}

} // namespace

QList<DuoToolbarAction> duoWorkspaceActions(const DuoWorkspaceInputs &inputs)
{
    QList<DuoToolbarAction> actions;
    actions.append({.id = QStringLiteral("menu"),
                    .label = QStringLiteral("Menu"),
                    .symbol = QStringLiteral("line.3.horizontal")});
    // The count appears twice: 3 tabs give "Open tabs (3)" and a badge of 3. With 0 tabs the badge
    // is present and holds 0.
    actions.append({.id = QStringLiteral("tabs"),
                    .label = QStringLiteral("Open tabs (%1)").arg(inputs.visibleTabs),
                    .symbol = QStringLiteral("square.on.square"),
                    .badge = inputs.visibleTabs});
    if (inputs.offersHome) {
        actions.append({.id = QStringLiteral("home"),
                        .label = QStringLiteral("Home"),
                        .symbol = QStringLiteral("house")});
    }
    if (inputs.backAvailable) {
        actions.append({.id = QStringLiteral("back"),
                        .label = inputs.backLabel,
                        .symbol = QStringLiteral("chevron.backward")});
    }
    if (inputs.offersSearch) {
        actions.append({.id = QStringLiteral("search"),
                        .label = QStringLiteral("Search my account"),
                        .symbol = QStringLiteral("magnifyingglass")});
    }
    if (inputs.aiAvailable) {
        actions.append({.id = QStringLiteral("ai"),
                        .label = QStringLiteral("Corvessen AI"),
                        .symbol = QStringLiteral("sparkles"),
                        .selected = inputs.aiOpen});
    }
    // The optional is tested first because syncShown() reads the value inside it.
    if (inputs.sync && syncShown(*inputs.sync))
        actions.append(syncAction(*inputs.sync));
    if (inputs.offersInbox || inputs.headerNotifications) {
        DuoToolbarAction notifications {.id = QStringLiteral("notifications"),
                                        .label = QStringLiteral("My notifications"),
                                        .symbol = QStringLiteral("bell")};
        // The inbox wins when both sources are on: with unreadCount unset there is no badge, even
        // if the header counts 5. Without the inbox the header's count is used, 0 included.
        notifications.badge = inputs.offersInbox ? inputs.unreadCount
                                                 : std::optional(inputs.headerNotificationCount);
        actions.append(notifications);
    }
    actions.append(profileAction(inputs));
    return actions;
}

std::optional<DuoWorkspaceCommand> duoWorkspaceCommand(QStringView id)
{
    using C = DuoWorkspaceCommand;
    // The array size must equal the number of rows: a larger one would leave a blank row that
    // matches an empty id as `back`. The views point at literals, which outlive the static table.
    // Both "ai" and "profile.ai" lead to the same command.
    static const std::array<std::pair<QStringView, C>, 17> commands {{
        {u"back", C::back},
        {u"tabs", C::tabs},
        {u"menu", C::menu},
        {u"home", C::home},
        {u"search", C::search},
        {u"notifications", C::notifications},
        {u"profile.account", C::profileAccount},
        {u"profile.guides", C::profileGuides},
        {u"profile.settings", C::profileSettings},
        {u"profile.feedback", C::profileFeedback},
        {u"profile.client", C::profileClient},
        {u"profile.theme", C::profileTheme},
        {u"ai", C::ai},
        {u"profile.ai", C::ai},
        {u"profile.shipping", C::profileShipping},
        {u"profile.logout", C::profileLogout},
        {u"sync.refresh", C::syncRefresh},
    }};
    for (const auto &[name, command] : commands) {
        if (name == id)
            return command;
    }
    // Known ids end here too when they only open a menu or inform, such as "profile", "sync" and
    // "sync.status".
    return std::nullopt;
}
