#pragma once

#include "app/workspace/webview_tab_info.h"

#include <QColor>

// Colours the tab strip's widgets share.
namespace detail {

constexpr int kColourAnimationMs = 200;

// `over` painted on `under`, as one opaque-where-possible colour.
QColor blend(const QColor &under, const QColor &over);
// The tab's profile colour, else the brand's accent.
QColor accentOf(const WebviewTabInfo &tab);

} // namespace detail
