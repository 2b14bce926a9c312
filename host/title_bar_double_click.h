#pragma once

#include <QString>

// What a double click on a title bar does, as the user set it for the desktop.
enum class TitleBarDoubleClickAction { ToggleMaximize, Minimize, None };

class TitleBarDoubleClick
{
public:
    // GNOME's "action-double-click-titlebar" ("'minimize'", "toggle-maximize", ...).
    static TitleBarDoubleClickAction fromGnomeSetting(const QString &value);
    // KWin's "TitlebarDoubleClickCommand" ("Minimize", "Nothing", "Maximize", ...).
    static TitleBarDoubleClickAction fromKWinSetting(const QString &value);

    // The desktop's choice once read, else the common default (maximise).
    static TitleBarDoubleClickAction current();

    // Reads the desktop's setting once per process, in the background: a
    // double click must not wait for a helper program. The program calls it
    // once its first frame is out, as starting that helper takes a while.
    static void readDesktopSettingOnce();
};
