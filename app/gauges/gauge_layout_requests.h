#pragma once

#include "app/gauges/model/gauge_layout.h"
#include "app/platform_data/live_map_api.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The asset's layout document, "/gauges/layout/?asset_id=…". Fails as
// getJson() fails, or with GaugeLayoutFormatException.
QCoro::Task<GaugeLayoutDocument> fetchGaugeLayout(LiveMapApi &api, QString assetId);
// Writes a layout tier ("/gauges/layout/save/"); LiveMapException
// "Could not save gauge settings." unless the reply says "ok": true.
QCoro::Task<void> saveGaugeLayout(LiveMapApi &api, QJsonObject body);
// Clears a tier ("/gauges/layout/reset/"); LiveMapException "Could not
// reset gauge settings." unless the reply says "ok": true.
QCoro::Task<void> resetGaugeLayout(LiveMapApi &api, QJsonObject body);
