#pragma once

#include "toolkit/map/tile_url_template.h"

#include <QString>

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
    // that the demo build shows the tiles of the platform it runs against.
    static BasemapSettings fromBuild();
    // `pattern` with "{demo_origin}" replaced by `demoOrigin` when that is an
    // https origin (no path, query or fragment); otherwise a pattern that
    // needs it yields an empty one, which shows no tiles.
    static BasemapSettings resolve(QString pattern, QString attribution, const QString &demoOrigin);

    TileUrlTemplate tilesFor(bool satellite, bool darkMode) const;
};
