#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class LiveMapApi;

// The addresses the trips and stops view looks up for its rows' places that
// have none recorded: each place at most once until cleared, only while
// `isActive` says so. A refusal with status 403 turns look-ups off for good;
// an expired session or a 401 calls `onAuthExpired`; other failures leave
// the place as it is.
class HistoryReportLocations
{
public:
    struct Hooks
    {
        std::function<bool()> isActive;
        std::function<void()> onAuthExpired;
        // An address arrived, or look-ups were refused.
        std::function<void()> onChanged;
        NativeAssetActivityLocationOptions options;
    };

    HistoryReportLocations(QPointer<LiveMapApi> api, Hooks hooks);
    ~HistoryReportLocations();

    HistoryReportLocations(const HistoryReportLocations &) = delete;
    HistoryReportLocations &operator=(const HistoryReportLocations &) = delete;

    bool active() const;
    bool refused() const;
    int generation() const;
    const QHash<QString, QString> &resolved() const;

    QCoro::Task<void> resolve(AssetActivityLocation location);
    // Forgets every address, ends the look-ups in flight, and starts a new
    // generation.
    void clear();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
