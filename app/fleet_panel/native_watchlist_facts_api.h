#pragma once

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_watchlist_facts.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Loads the live readings that watchlist rules are judged on, for a list of
// assets, from "/map-view/native-watchlist-facts/": one request per client
// and 500 assets, one after another, each checked against what was asked.
// The owner's activity test and the pinned session are checked around every
// wait, so a fetch that outlived its purpose fails instead of returning
// stale readings. Any failure ends the fetch without a partial result.
class NativeWatchlistFactsApi
{
public:
    // `websiteUserId`: the account the replies must name; read from the
    // profile page when none. `isActive` returns false once the owner no
    // longer wants the result.
    NativeWatchlistFactsApi(LiveMapApi &api, std::optional<QString> websiteUserId,
                            std::function<bool()> isActive);

    QCoro::Task<NativeWatchlistFactsSnapshot> fetch(QList<LiveMapAsset> assets);

private:
    struct Group
    {
        std::optional<QString> clientId;
        QStringList ids;
    };

    void checkActive() const;
    QCoro::Task<void> verifySession(QString session);
    static QList<Group> groupsOf(const QList<LiveMapAsset> &assets);

    QPointer<LiveMapApi> m_api;
    std::optional<QString> m_websiteUserId;
    std::function<bool()> m_isActive;
};
