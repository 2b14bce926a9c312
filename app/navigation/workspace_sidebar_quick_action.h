#pragma once

#include <QString>

#include <functional>

// One quick action of the navigation sidebars, a button under the menu's
// search field.
struct WorkspaceSidebarQuickAction
{
    // The button's stable element key (its object name).
    QString key;
    QString label;
    QString tooltip;
    // A Material Icons ligature name.
    QString icon;
    // None: the button is disabled.
    std::function<void()> onTap;
    bool active = false;
};
