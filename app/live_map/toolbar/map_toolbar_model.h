#pragma once

#include <QColor>
#include <QList>
#include <QString>

// What the map toolbar shows, worked out from the fleet's and the screen's
// state on every change: which controls stand in the row, in order, with
// their icons, tooltips and whether they can be used, and the text of the
// connection dot. The toolbar keeps no state of its own.

struct MapToolbarInputs
{
    // The fleet controller.
    bool loading = false;
    bool live = false;
    bool switchingClient = false;
    bool hasError = false;
    bool assetSelectionShown = false;
    bool focusedAssetShown = false;
    bool searchClientShown = false;
    bool needsClientSelection = false;
    bool bootstrapLoaded = false;
    // The screen.
    int statusFilterCount = 0;
    bool satellite = false;
    // The fleet panel is on screen (sidebar or list over the map).
    bool fleetPanelShown = false;
    // The narrow layout shows the fleet panel over the map.
    bool fleetCoversMap = false;
    bool preferencesLoading = false;
    bool preferencesError = false;
    bool allClientFavourites = false;
    bool favouritesLoading = false;
    // No enclosing toolbar shows the account sync indicator already.
    bool syncIndicatorWanted = true;

    bool operator==(const MapToolbarInputs &) const = default;
};

enum class MapToolbarControlKind {
    fleetStatus,
    mapOptions,
    search,
    savedViews,
    connection,
    refresh,
    syncIndicator
};

struct MapToolbarControl
{
    MapToolbarControlKind kind = MapToolbarControlKind::refresh;
    // "map-status-filter", "map-type-toggle", ...
    QString key;
    QString tooltip;
    // An icon ligature; empty for the dot and the sync indicator.
    QString icon;
    bool enabled = true;
    // The fleet status badge; 0 hides it.
    int badge = 0;
};

namespace MapToolbar {
inline const QColor kConnected = QColor::fromRgba(0xFF1E8449);
inline const QColor kNotConnected = QColor::fromRgba(0xFFB9770E);

// The controls in their order.
QList<MapToolbarControl> controls(const MapToolbarInputs &inputs);
// The connection dot's text, first rule that applies.
QString connectionStatus(const MapToolbarInputs &inputs);
} // namespace MapToolbar
