#pragma once

#include "app/asset_control/records/asset_control_history_records.h"

#include <qcoro/qcorotask.h>

#include <optional>

class NativeAssetControlApi;

// An asset's change log and device log, read through the asset-control
// client (which it borrows) and checked to answer exactly what was asked.
// A reply that breaks a rule fails with "The server returned invalid
// change history. Refresh and try again." or "... invalid device records.
// ..."; argument errors come before any request.
class NativeAssetControlHistoryApi
{
public:
    explicit NativeAssetControlHistoryApi(NativeAssetControlApi &client);

    NativeAssetControlApi &client() const { return m_client; }

    // Page 1 to 100000.
    QCoro::Task<AssetControlChangesPage>
    changes(QString assetId, std::optional<AssetControlChangesFilter> filter, int page = 1);
    // Both days or neither, at most 31 calendar days; 50 records a page.
    QCoro::Task<AssetControlDeviceLogPage> deviceLog(QString assetId,
                                                     AssetControlHistoryDates dates,
                                                     std::optional<QString> cursor = std::nullopt);
    QCoro::Task<void> verifyAccount();

private:
    NativeAssetControlApi &m_client;
};
