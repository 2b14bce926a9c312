#pragma once

#include "app/widgets/cv_theme.h"
#include "app/workspace/webview_tab_info.h"
#include "app/workspace/workspace_tab_action.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

// Everything the shell hands a tab strip. The strip owns no tab state: it
// shows these tabs and reports what the user does through the callbacks.
// Callbacks documented as optional may stay empty.
struct WebviewTabsBarOptions
{
    QList<WebviewTabInfo> tabs;
    // Empty when no tab is selected.
    QString selectedId;
    // The selected page's top colour, and the text and icon colour on it.
    QColor backgroundColour = Qt::white;
    QColor foregroundColour = Qt::black;
    // The theme of the menus.
    CVTheme theme = CVTheme::light;
    // The strip sits in the window's title band: its empty area drags the
    // window.
    bool integrated = false;
    // Shows the saved-tabs and reopen buttons; false in pane headers.
    bool showControls = true;
    bool offerSplits = true;
    bool offerMoveToNewWindow = false;
    bool offerMoveToOtherPane = false;
    bool offerMerge = false;
    bool canReopen = false;

    std::function<void(const QString &tabId)> onSelect;
    std::function<void(const QString &tabId)> onClose;
    std::function<void()> onNewTab;
    std::function<void(const QString &tabId)> onRefresh;
    // Optional: "Save tab…" and "Save current tab…".
    std::function<void(const QString &tabId)> onSaveTab;
    // Optional: "Save current tabs as a set…" and "Save all tabs as a set…".
    std::function<void()> onSaveSet;
    // Optional: "Open saved tabs…".
    std::function<void()> onOpenSavedTabs;
    // Called on every scroll of the strip, so that a docked toolbar follows.
    std::function<void()> onReposition;
    std::function<void(const QString &tabId, WorkspaceTabAction action)> onTabAction;
    std::function<void()> onReopen;

    std::function<void(const QString &tabId)> onDragStarted;
    std::function<void(const QString &tabId, const QPointF &globalPos)> onDragUpdate;
    std::function<void(const QString &tabId, const QPointF &globalPos, bool accepted)> onDragEnd;
    std::function<void(const QString &tabId)> onDragCancelled;
    // Optional: a tab was dropped on this strip before `index`. Without it
    // the strip accepts no drops.
    std::function<void(const QString &tabId, int index)> onDrop;
};
