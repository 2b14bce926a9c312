#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/records/asset_history_properties_p.h"

#include <QByteArray>

#include <deque>
#include <vector>

// What one history holds; shared by its copies, never changed once derived.
struct AssetHistory::Data
{
    // What the records point into.
    QByteArray reply;
    // The codes and addresses the records share.
    std::deque<QString> texts;
    // The records' properties, each record's a run of them.
    AssetHistoryPropertyTable properties;
    std::vector<AssetHistoryRecord> records;
    std::vector<const AssetHistoryRecord *> positioned;
    std::vector<AssetHistoryTrip> trips;
    std::vector<AssetHistoryTrip> summaryTrips;
    std::vector<AssetHistoryStop> stops;
    std::vector<AssetHistoryCanRecord> canRecords;
    std::vector<AssetHistoryOperatorEvent> operatorEvents;
    AssetHistoryIdleSettings idleSettings;
    AssetHistoryLogbook logbook;
};
