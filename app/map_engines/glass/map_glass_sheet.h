#pragma once

#include "app/widgets/cv_sheet.h"

#include <optional>

// A modal bottom sheet drawn as dark map glass: a drag handle, the content
// scrolling, and the actions (when given) pinned below it under a line that
// shows only while the content overflows. With `maxHeightFraction` the sheet
// is at most that share of its navigator's height; without it, the usual
// sheet limit. Completes with the value the sheet is closed with; null when
// dismissed.
QCoro::Task<QVariant> showMapGlassSheet(QWidget *context, CVBuilder content, CVBuilder actions = {},
                                        std::optional<double> maxHeightFraction = std::nullopt);

// The sheet's body as showMapGlassSheet() builds it, for tests and callers
// that host it themselves.
QWidget *makeMapGlassSheetBody(CVBuilder content, CVBuilder actions);
