#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where one overlay layer of the map (geofences, customer sites, delivery
// routes) stands: whether it can be switched, whether its data is loading,
// and what the layers panel says under its switch. A switch without a
// status of its own uses the default: available, not loading, no texts.
struct MapLayerStatus
{
    // False: the switch is disabled.
    bool available = true;
    bool loading = false;
    // Shown under an active layer, e.g. how many items it shows.
    std::optional<QString> message;
    // Why the layer cannot be switched.
    std::optional<QString> unavailableMessage;
    // Why the last load failed.
    std::optional<QString> error;
    // Loads the layer again.
    std::function<void()> onRetry;
};
