#pragma once

#include "app/map_tools/map_layer_status.h"

#include <QDate>
#include <QString>

#include <optional>

// The status the layers panel shows for one client layer ("geofences",
// "sites" or "deliveries"): whether it can be used now, whether it is
// loading, and what to say about it. A layer that cannot be used says why
// with the message it would show. The caller adds the retry.

struct MapLayerStatusInputs
{
    QString layer;
    // Account-wide favourites or a fleet limited to an asset set.
    bool outsideClientFleet = false;
    // The map tools report "customer_sites" / "deliveries".
    bool capable = false;
    bool clientLayersSupported = false;
    bool controllerBusy = false;
    bool beingLoaded = false;
    bool switchedOn = false;
    bool loaded = false;
    std::optional<QString> error;
    bool searchClientShown = false;
    bool toolsLoadingContext = false;
    int itemCount = 0;
    // The deliveries' day.
    QDate deliveriesDate;
};

MapLayerStatus mapLayerStatus(const MapLayerStatusInputs &inputs);
