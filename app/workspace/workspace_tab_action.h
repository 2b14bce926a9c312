#pragma once

#include <QString>

// The pane actions a tab's menu offers, in menu order.
enum class WorkspaceTabAction {
    splitLeft,
    splitRight,
    splitAbove,
    splitBelow,
    moveToNewWindow,
    moveToOtherPane,
    mergePanes,
};

// "Split left", "Move to new window", ...
QString workspaceTabActionLabel(WorkspaceTabAction action);
// "WorkspaceTabAction.splitLeft", ...
QString workspaceTabActionName(WorkspaceTabAction action);
