#pragma once

#include "app/workspace/webview_tab_info.h"
#include "app/workspace/webview_tabs_bar_options.h"
#include "app/workspace/workspace_tab_action.h"

#include <QList>
#include <QString>

#include <optional>

// One item of a tab's context menu; a separator has no label.
struct WebviewTabMenuEntry
{
    enum class Kind { separator, refresh, tabAction, saveTab, saveSet, openSavedTabs, close };
    Kind kind = Kind::separator;
    QString label;
    std::optional<WorkspaceTabAction> action;

    bool operator==(const WebviewTabMenuEntry &) const = default;
};
// The context menu of `tab`, in order.
QList<WebviewTabMenuEntry> webviewTabMenuEntries(const WebviewTabInfo &tab,
                                                 const WebviewTabsBarOptions &options);
