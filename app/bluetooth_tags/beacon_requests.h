#pragma once

#include "app/bluetooth_tags/beacon_replies.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class LiveMapApi;

// A tag's sighting history in the client `clientId`. When no reading has a
// place, the receivers' fixes of those minutes are filled in from the asset's
// Bluetooth location history. Fails as the request or its reply fails.
QCoro::Task<BeaconHistoryLoad> fetchBeaconHistory(QPointer<LiveMapApi> api,
                                                  std::optional<QString> clientId, QString toolId,
                                                  QString assetId);

// The readings with the receivers' fixes of their minutes filled in from the
// tagged asset's history around them; the readings as they were when that
// cannot be read. Never fails.
QCoro::Task<QList<ToolReader>> hydrateMissingFixes(QPointer<LiveMapApi> api,
                                                   std::optional<QString> clientId, QString assetId,
                                                   QList<ToolReader> readings);
