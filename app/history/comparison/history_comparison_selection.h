#pragma once

#include "app/history/records/asset_history_window.h"
#include "app/platform_data/live_map_asset.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What to compare the shown history with: an asset and its window.
struct HistoryComparisonSelection
{
    LiveMapAsset asset;
    AssetHistoryWindow window;
};

// Asks the user for a comparison of `asset` over `window`, shown over
// `over`; none when the user cancels or nothing can be offered.
using HistoryComparisonPicker
    = std::function<QCoro::Task<std::optional<HistoryComparisonSelection>>(
        QWidget *over, LiveMapAsset asset, AssetHistoryWindow window)>;
