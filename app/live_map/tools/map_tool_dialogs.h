#pragma once

#include "app/map_tools/map_place.h"
#include "app/map_tools/map_tools_json.h"
#include "app/platform_data/live_map_asset.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class LiveMapTools;
class NativeMapTools;

// The map tools' own sheets and dialogs. Each rebuilds whenever the map
// tools change, so a load that ends while it shows appears in it.

// "Customers & sites": the point of the site tapped, none when closed.
QCoro::Task<std::optional<LatLng>> showMapSitesSheet(QWidget *context, LiveMapTools &tools);
// "Delivery routes": the points to fit (a route's line or one stop), none
// when closed.
QCoro::Task<QList<LatLng>> showMapDeliveriesSheet(QWidget *context, LiveMapTools &tools);

// "<seq>. <label>" and "<type> · <status>[ · ETA <eta>][ · No mapped location]".
QString mapDeliveryStopTitle(const QJsonObject &stop);
QString mapDeliveryStopSubtitle(const QJsonObject &stop);
// "<customer> · <on_hire> on hire".
QString mapSiteSubtitle(const QJsonObject &site);
