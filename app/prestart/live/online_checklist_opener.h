#pragma once

#include "app/prestart/checklist/prestart_photos.h"
#include "app/prestart/live/online_prestart_entry_screen.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class AssetCache;
class CurrentPrestartRouteObserver;
class OutboundQueue;
class QNetworkAccessManager;

// What the checklist's online form is opened with beside its request.
struct OnlineChecklistOpenerInputs
{
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    QString supportDirectory;
    QString platformOrigin;
    std::shared_ptr<QNetworkAccessManager> network;
    // The image file chooser used when the host takes no photos.
    PrestartPhotos::ChooseFile chooseFile;
    // Each time a checklist was recorded online.
    std::function<void()> onRecorded;
    CurrentPrestartRouteObserver *routeObserver = nullptr;
    // The handset's history of an asset, for the checklist's history action.
    std::function<QCoro::Task<std::optional<QJsonObject>>(qint64 assetId)> handsetHistory;
};

// The entry screen's opener of the native checklist: the checklist sent
// live through the request's controller, closing with onlineRecorded once
// the platform's receipt is stored.
OnlineChecklistOpener onlineChecklistOpener(OnlineChecklistOpenerInputs inputs);
