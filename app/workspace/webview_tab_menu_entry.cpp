/*
 * Turns a tab and the bar's options into the ordered list of context menu items, without running
 * any of them. A callback that is set in the options doubles as the sign that its item should be
 * offered.
 */
#include "app/workspace/webview_tab_menu_entry.h"

QList<WebviewTabMenuEntry> webviewTabMenuEntries(const WebviewTabInfo &tab,
                                                 const WebviewTabsBarOptions &options)
{
    using Kind = WebviewTabMenuEntry::Kind;
    QList<WebviewTabMenuEntry> entries;
    const auto add = [&entries](Kind kind, const QString &label,
                                std::optional<WorkspaceTabAction> action = std::nullopt) {
        entries.append({kind, label, action});
    };
    const auto addAction = [&add](WorkspaceTabAction action) {
        // Label and entry come from the same action, so they can't drift apart; entries of the
        // other kinds leave `action` empty and are told apart by their kind.
        add(Kind::tabAction, workspaceTabActionLabel(action), action);
    };
    if (tab.canRefresh) {
        add(Kind::refresh, QStringLiteral("Refresh page"));
        add(Kind::separator, {});
    }
    if (options.offerSplits) {
        addAction(WorkspaceTabAction::splitRight);
        addAction(WorkspaceTabAction::splitBelow);
        addAction(WorkspaceTabAction::splitLeft);
        addAction(WorkspaceTabAction::splitAbove);
    }
    if (options.offerMoveToNewWindow)
        addAction(WorkspaceTabAction::moveToNewWindow);
    if (options.offerMoveToOtherPane)
        addAction(WorkspaceTabAction::moveToOtherPane);
    if (options.offerMerge)
        addAction(WorkspaceTabAction::mergePanes);
    add(Kind::separator, {});
    // Saving a single tab needs both the callback and a web tab; saving the set below depends on
    // the callback alone.
    if (options.onSaveTab && tab.isWeb)
        add(Kind::saveTab, QStringLiteral("Save tab…"));
    if (options.onSaveSet)
        add(Kind::saveSet, QStringLiteral("Save current tabs as a set…"));
    if (options.onOpenSavedTabs)
        add(Kind::openSavedTabs, QStringLiteral("Open saved tabs…"));
    add(Kind::separator, {});
    add(Kind::close, QStringLiteral("Close tab"));
    return entries;
}
