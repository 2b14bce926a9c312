#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/history/records/asset_history_window.h"
#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;

// What one load of an asset's activity gives the panel.
struct NativeAssetActivityFeed
{
    // Oldest first.
    QList<AssetActivityItem> items;
    // Shown above the list, in the order they arose.
    QStringList notices;
    // The platform is still preparing its trip summaries: ask refreshTrips()
    // again later.
    bool tripSummariesPending = false;
};

// Loads the activity of one asset over one window: the platform's journal,
// the tracker history and the trip summaries, read at once. A read that
// fails becomes a notice and the feed shows what the others gave; a session
// failure of any read ends the load. Every reply must belong to the
// signed-in account, the asset and the window; the session is checked
// again after every wait, so a result for a changed account is never
// returned.
//
// Failures are LiveMapException (see the messages in the source),
// LiveMapFormatException (kAssetActivityInvalid), or what the session
// reader raises. The api may be destroyed while a load runs: the load then
// fails with "Asset activity is no longer visible.".
class NativeAssetActivityApi
{
public:
    // `isActive` answers false once the panel no longer shows the result.
    // Without `expectedWebsiteUserId` the account's own id is read from the
    // platform.
    NativeAssetActivityApi(LiveMapApi &api, std::function<bool()> isActive,
                           std::optional<QString> expectedWebsiteUserId = std::nullopt);
    ~NativeAssetActivityApi();

    NativeAssetActivityApi(const NativeAssetActivityApi &) = delete;
    NativeAssetActivityApi &operator=(const NativeAssetActivityApi &) = delete;

    // The window must end after it starts and span at most 31 local
    // calendar days.
    QCoro::Task<NativeAssetActivityFeed> fetch(LiveMapAsset asset, AssetHistoryWindow window);
    // The last successful fetch again with fresh trip summaries (its
    // journal, history and notices kept).
    QCoro::Task<NativeAssetActivityFeed> refreshTrips();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
