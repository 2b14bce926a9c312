#pragma once

#include "app/workspace/workspace_tab_snapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <optional>

// One window of the recovery file: its tabs, its pane tree (in the
// normalised form the layout controller writes) and where its content lay
// on the screen.
struct WorkspaceWindowSnapshot
{
    static constexpr int maxTabs = 100;

    // "primary", or "window-" and the view id: only compared, never parsed.
    QString id;
    QList<WorkspaceTabSnapshot> tabs;
    QJsonObject layout;
    std::optional<QRectF> geometry;

    // {"id", "tabs", "layout", and "geometry" {"x", "y", "width", "height"}
    // when known}.
    QJsonObject toJson() const;
    // Every tab of the window must be in its layout; layout entries naming
    // other tabs are dropped. Throws WorkspaceFormatException, or
    // WorkspaceArgumentException for a tab kind `nativeKinds` does not know.
    static WorkspaceWindowSnapshot fromJson(const QJsonObject &json, const QUrl &origin,
                                            const NativeRequestCheck &nativeKinds = {});
};

// The whole workspace of one account as the recovery file holds it.
struct WorkspaceSessionSnapshot
{
    static constexpr int maxWindows = 8;
    static constexpr int maxTabs = 100;
    static constexpr int maxRecentlyClosed = 20;

    // In the shell's order of windows; the main window need not be first.
    QList<WorkspaceWindowSnapshot> windows;
    // The most recently closed tab first.
    QList<WorkspaceTabSnapshot> recentlyClosed;
    // Need not name a window of the file.
    QString activeWindow = QStringLiteral("primary");

    bool isEmpty() const { return windows.isEmpty() && recentlyClosed.isEmpty(); }
    int tabCount() const;

    // {"windows", "recently_closed", "active_window"}.
    QJsonObject toJson() const;
    // The compact text of toJson() with the keys of the workspace and its
    // windows in the file's order.
    QByteArray encode() const;
    // Window ids unique, at most 100 tabs in all windows, tab ids unique
    // across windows; every native tab, closed ones too, of a kind
    // `nativeKinds` knows, with a request it takes. Throws
    // WorkspaceFormatException, or WorkspaceArgumentException for a tab kind
    // `nativeKinds` does not know.
    static WorkspaceSessionSnapshot fromJson(const QJsonObject &json, const QUrl &origin,
                                             const NativeRequestCheck &nativeKinds = {});
};
