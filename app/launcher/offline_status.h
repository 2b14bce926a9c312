#pragma once

#include <QDateTime>

#include <optional>

// What the device holds for offline pre-starts, as the native home shows it.
// Replaced whole after every load; all counts 0 and no sync until the first.
struct OfflineStatus
{
    int assetCount = 0;
    // Queued submissions not yet uploaded.
    int pendingCount = 0;
    // Pending or in flight.
    int waitingCount = 0;
    int awaitingConfirmationCount = 0;
    // Dead-lettered and not yet acknowledged.
    int notAcceptedCount = 0;
    // None: the device has never synced.
    std::optional<QDateTime> lastSyncAt;

    bool operator==(const OfflineStatus &) const = default;
};
