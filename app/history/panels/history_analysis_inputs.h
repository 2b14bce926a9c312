#pragma once

#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"
#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class LiveMapApi;
class LiveMapException;

// What the trips, driver behaviour and speeding views read of the screen
// beside the history and the selection: the server's analysis sections and
// the callbacks that act on the map, the replay and the pre-starts.
struct HistoryAnalysisInputs
{
    // Not owned: the screen's platform client, for the trips' addresses.
    QPointer<LiveMapApi> api;
    // The screen is shown, the application resumed and the session live.
    bool active = false;
    std::optional<AssetHistoryWindow> window;
    // The sections by name ("trips", "driver_behaviour", "speeding").
    std::optional<QJsonObject> analysis;
    bool analysisLoading = false;
    std::optional<QString> analysisError;
    std::function<void()> retryAnalysis;
    std::function<void(const AssetHistoryTrip &)> selectTrip;
    std::function<void(const AssetHistoryTrip &)> replayTrip;
    std::function<void(const QString &prestartId)> openPrestartAnswers;
    std::function<void(const LiveMapException &)> onLocationError;
    NativeAssetActivityLocationOptions locationOptions;
    std::function<void(const QJsonObject &trip)> showSpeedingTrip;
    std::function<void(const QJsonObject &stretch)> showSpeedingStretch;
    std::function<void()> toggleSpeedingOnly;
    bool speedingOnly = false;
};
