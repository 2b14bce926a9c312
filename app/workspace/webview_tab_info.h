#pragma once

#include <QColor>
#include <QString>

#include <optional>

class NativeMapTabToolbarController;

// The summary of one tab that tab strips and the native search show.
struct WebviewTabInfo
{
    QString id;
    QString title;
    bool loading = false;
    QString profileLabel;
    std::optional<QString> profileEmail;
    QColor profileColor;
    // A CV icon name: "map", "history", "checklist", "service" or
    // "machinery" for native tabs; none for a web tab.
    std::optional<QString> icon;
    bool isWeb = true;
    bool canRefresh = false;
    // Shown instead of the profile label.
    std::optional<QString> subtitle;
    bool toolbarDocked = false;
    // Where the docked map toolbar shows in this tab: the placeholder
    // reports its place to this controller. Set only with `toolbarDocked`.
    NativeMapTabToolbarController *toolbarTarget = nullptr;

    bool operator==(const WebviewTabInfo &) const = default;
};
