#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class NativeMapTools;

// "Geofence alerts": the scope's alerts, each opened in the alert editor
// or (with "geofence_manage") deleted; also "New alert". It loads the
// alerts, then the geofences, so that the editor knows the standalone
// circles. `assets` are the fleet's, for the alert's asset targets.
QCoro::Task<> showMapAlertsEditor(QWidget *context, NativeMapTools &tools,
                                  QList<LiveMapAsset> assets);

// Asks "Delete geofence alert?" and deletes the alert when the user agrees.
QCoro::Task<> mapDeleteAlert(QWidget *context, NativeMapTools &tools, QJsonObject alert);
