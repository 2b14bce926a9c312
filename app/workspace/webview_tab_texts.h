#pragma once

#include "app/workspace/webview_tab_info.h"

#include <QString>

// "New tab" for a title that is empty or only blanks.
QString webviewTabDisplayTitle(const WebviewTabInfo &tab);
// The line under the title: the subtitle, else the profile label.
QString webviewTabSecondLine(const WebviewTabInfo &tab);
// Title, second line, then the profile label and e-mail where they add
// something, one per line.
QString webviewTabTooltip(const WebviewTabInfo &tab);
