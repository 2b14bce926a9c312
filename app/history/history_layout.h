#pragma once

#include "app/live_map/history_panel_type.h"

#include <QString>

// The history screen's frame as sizes decide it, in logical pixels.
namespace HistoryLayout {

inline constexpr int kWideFrom = 720;
inline constexpr int kRailFrom = 1100;
inline constexpr int kRailWidth = 176;
inline constexpr int kToolbarOneRowFrom = 1050;

enum class Body {
    desktop,
    compactSplit,
    compactScroll,
};

// The desktop workspace from 720 px wide.
bool wideWorkspace(int width);
bool railShown(int width);
// The inspector column of the desktop workspace.
int inspectorWidth(int width, HistoryPanelType view);
// Which layout a body of this size gets. `canPlay`: there is a replay that
// can play; `textScale`: the scaled size of 14 pt over 14.
Body body(int width, int height, bool canPlay, double textScale);

// The title, icon (a Material icon name) and order of the views.
QString viewTitle(HistoryPanelType view);
QString viewIcon(HistoryPanelType view);
const QList<HistoryPanelType> &views();

} // namespace HistoryLayout
