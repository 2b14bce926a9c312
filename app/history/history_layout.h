#pragma once

#include "app/live_map/history_panel_type.h"

#include <QString>

// The history screen's frame as sizes decide it, in logical pixels.
namespace HistoryLayout {

inline constexpr int kWideFrom = 720;
inline constexpr int kRailFrom = 1100;
inline constexpr int kRailWidth = 176;
inline constexpr int kToolbarOneRowFrom = 1050;
// The least heights of the desktop columns, before the text scale.
inline constexpr int kInspectorLeastHeight = 360;
inline constexpr int kMapColumnLeastHeight = 420;
inline constexpr int kUsageWorkspaceLeastHeight = 600;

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
// `pixels` grown with larger text: times the text scale, taken as 1 to
// `most`.
int scaled(int pixels, double textScale, double most = 2.0);
// The desktop toolbar takes one row from 1050 px, times the text scale when
// the text is larger.
bool toolbarOneRow(int width, double textScale);

// The title, icon (a Material icon name) and order of the views.
QString viewTitle(HistoryPanelType view);
QString viewIcon(HistoryPanelType view);
const QList<HistoryPanelType> &views();

} // namespace HistoryLayout
