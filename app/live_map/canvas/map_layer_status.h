#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The line the layers panel shows under one client layer ("geofences",
// "sites" or "deliveries"): whether it can be used now, whether it is
// loading, and what to say about it.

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

struct MapLayerStatus
{
    bool usable = false;
    bool loading = false;
    QString message;
    std::optional<QString> error;
};

MapLayerStatus mapLayerStatus(const MapLayerStatusInputs &inputs);
