#pragma once

#include "app/live_map/live_map_asset.h"
#include "toolkit/map/cluster_layer.h"
#include "toolkit/map/marker_layer.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class MapTransform;

// The live fleet as markers and cluster badges for one camera: assets with
// their own GPS position, merged where their markers would overlap (unless
// clustering is off), with status-coloured dots whose flashing colours dim
// while the blink phase is off. Sprites are made once per colour and phase.
// The map canvas replaces these plain dots with its own markers; until then
// they show the fleet as it is.
class LiveMapFleetMarkers
{
public:
    struct Options
    {
        bool clustering = true;
        bool blinkOn = true;
        std::optional<QString> selectedAssetId;
        std::optional<QString> followedAssetId;
    };

    // A status colour name ("green", "red_flashing", "#12ab34") as a colour;
    // grey for anything else.
    static QColor colour(const QString &name);
    static bool flashing(const QString &name);

    // Rebuilds both layers for `assets` seen through `transform`.
    void update(const QList<LiveMapAsset> &assets, const MapTransform &transform,
                const Options &options);

    MarkerLayer &markers() { return m_markers; }
    ClusterLayer &clusters() { return m_clusters; }
    // Some shown asset has a flashing status.
    bool anyFlashing() const { return m_anyFlashing; }

private:
    const MapSprite &spriteFor(const QString &colourName, bool blinkOn, bool highlighted);

    MarkerLayer m_markers;
    ClusterLayer m_clusters;
    QHash<QString, MapSprite> m_sprites;
    bool m_anyFlashing = false;
};
