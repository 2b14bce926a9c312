/*
 * Turns a pane action into its menu wording or into its qualified enum name. The label comes from
 * a switch and is empty for a value outside the enum; the name is looked up by integer value and
 * needs a real enumerator.
 */
#include "app/workspace/workspace_tab_action.h"

QString workspaceTabActionLabel(WorkspaceTabAction action)
{
    switch (action) {
    case WorkspaceTabAction::splitLeft:
        return QStringLiteral("Split left");
    case WorkspaceTabAction::splitRight:
        return QStringLiteral("Split right");
    case WorkspaceTabAction::splitAbove:
        return QStringLiteral("Split above");
    case WorkspaceTabAction::splitBelow:
        return QStringLiteral("Split below");
    case WorkspaceTabAction::moveToNewWindow:
        return QStringLiteral("Move to new window");
    case WorkspaceTabAction::moveToOtherPane:
        return QStringLiteral("Move to other pane");
    case WorkspaceTabAction::mergePanes:
        return QStringLiteral("Merge panes");
    }
    return {};
}

QString workspaceTabActionName(WorkspaceTabAction action)
{
    // Entries follow the enum's declaration order: splitAbove has value 2 and picks names[2]. A
    // new enumerator needs its entry at the same position.
    static const char *const names[]
        = {"splitLeft",       "splitRight",      "splitAbove", "splitBelow",
           "moveToNewWindow", "moveToOtherPane", "mergePanes"};
    return QStringLiteral("WorkspaceTabAction.") + QLatin1String(names[int(action)]);
}
