#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"
#include "app/history/records/asset_history.h"
#include "app/history/records/history_trip_stop_timeline.h"

#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;

// Where a trip of the trip-stop timeline started and finished and where the
// asset stopped, as activity places ("Start", "Finish", "Stop"), and the
// positioned record to jump to. A server summary's own coordinates win when
// usable; its record is trusted only when one of the history's summary trips
// matches its type, start and end exactly and, where the summary has
// coordinates, lies at the same place to 5 decimals.
AssetActivityLocation historyTripStartLocation(const HistoryTripStopEntry &entry,
                                               const AssetHistory &history);
AssetActivityLocation historyTripFinishLocation(const HistoryTripStopEntry &entry,
                                                const AssetHistory &history);
const AssetHistoryRecord *historyTripStartRecord(const HistoryTripStopEntry &entry,
                                                 const AssetHistory &history);
const AssetHistoryRecord *historyTripFinishRecord(const HistoryTripStopEntry &entry,
                                                  const AssetHistory &history);
AssetActivityLocation historyStopLocation(const HistoryTripStopSegment &segment);

// A text whose trimmed form is not empty and which is at most 1,000
// characters long before trimming, trimmed; else none.
std::optional<QString> historyRecordedAddress(const QJsonValue &value);
std::optional<QString> historyRecordedAddress(const std::optional<QString> &value);

// Finds the address of a trip place that has none recorded, through the
// activity panel's reverse look-up. Every resolve after dispose(), or once
// the owner's currency test answers false, fails with "Trips are no longer
// visible.".
class HistoryTripLocationRepository
{
public:
    HistoryTripLocationRepository(LiveMapApi &api, std::function<bool()> isCurrent,
                                  NativeAssetActivityLocationOptions options = {});
    ~HistoryTripLocationRepository();

    HistoryTripLocationRepository(const HistoryTripLocationRepository &) = delete;
    HistoryTripLocationRepository &operator=(const HistoryTripLocationRepository &) = delete;

    QCoro::Task<std::optional<QString>> resolve(AssetActivityLocation location);
    void dispose();

private:
    std::function<bool()> m_isCurrent;
    std::shared_ptr<bool> m_disposed;
    std::unique_ptr<NativeAssetActivityLocationRepository> m_places;
};
