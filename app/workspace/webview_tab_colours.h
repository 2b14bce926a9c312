#pragma once

#include "app/widgets/cv_theme.h"
#include "app/workspace/webview_tab_info.h"

#include <QColor>
#include <QPalette>

// Colours and menu looks the tab strips and the header share.
namespace detail {

constexpr int kColourAnimationMs = 200;

// `over` painted on `under`, as one opaque-where-possible colour.
QColor blend(const QColor &under, const QColor &over);
// The tab's profile colour, else the brand's accent.
QColor accentOf(const WebviewTabInfo &tab);
// The workspace menus' colours: dark text on white in the light theme,
// light text on a dark surface otherwise.
QPalette popupPalette(CVTheme theme);

} // namespace detail
