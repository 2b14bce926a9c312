#pragma once

#include "toolkit/map/tile_url_template.h"

#include <QString>

#include <optional>

// Where the host's display map takes its raster tiles from: a deployment
// setting, fixed when the program is built.
struct BasemapSettings
{
    // A tile URL pattern with "{z}", "{x}", "{y}" and optionally "{style}",
    // which becomes "standard", "dark" or "satellite".
    QString tileUrlPattern;
    // The tile provider's credit, shown in the map's corner.
    QString attribution;

    // The build's settings. A pattern that begins with "{demo_origin}" takes
    // the demo platform's origin from CORVESSEN_DEMO_ORIGIN at run time, so
    // that the demo build shows the tiles of the platform it runs against;
    // a release build reads no such variable.
    static BasemapSettings fromBuild();
    // `pattern` with "{demo_origin}" replaced by `demoOrigin` when that is an
    // https origin on this machine; a pattern that needs it and has none
    // (none given, as in a release build) leaves no tile address at all.
    static BasemapSettings resolve(QString pattern, QString attribution,
                                   const std::optional<QString> &demoOrigin);

    // Without a tile address the display map has nothing to show: the host
    // offers no such map.
    bool available() const { return !tileUrlPattern.isEmpty(); }

    TileUrlTemplate tilesFor(bool satellite, bool darkMode) const;
};
