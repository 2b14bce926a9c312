/*
 * Resolves the tile pattern in two stages. The demo origin is filled in once, when the settings
 * are made, while "{style}" stays in the stored pattern until tilesFor() replaces it for the style
 * wanted.
 */
#include "host/apple_map/basemap_settings.h"

#include "app/branding/demo_build.h"
#include "toolkit/foundation/loopback_origin.h"

#include <QUrl>

#ifndef CORVESSEN_BASEMAP_TILE_URL
#define CORVESSEN_BASEMAP_TILE_URL ""
#endif
#ifndef CORVESSEN_BASEMAP_ATTRIBUTION
#define CORVESSEN_BASEMAP_ATTRIBUTION ""
#endif

namespace {

const QString kDemoOrigin = QStringLiteral("{demo_origin}");
const QString kStyle = QStringLiteral("{style}");

} // namespace

BasemapSettings BasemapSettings::fromBuild()
{
    std::optional<QString> demoOrigin;
    if (isDemoPlatformBuild())
        demoOrigin = qEnvironmentVariable("CORVESSEN_DEMO_ORIGIN");
    return resolve(QStringLiteral(CORVESSEN_BASEMAP_TILE_URL),
                   QStringLiteral(CORVESSEN_BASEMAP_ATTRIBUTION), demoOrigin);
}

BasemapSettings BasemapSettings::resolve(QString pattern, QString attribution,
                                         const std::optional<QString> &demoOrigin)
{
    // Looks for the placeholder anywhere in the pattern, and replaces each occurrence.
    if (pattern.contains(kDemoOrigin)) {
        const std::optional<QUrl> origin
            = demoOrigin ? loopbackHttpsOrigin(*demoOrigin) : std::nullopt;
        // Gives up the attribution along with the pattern, so available() is false for the result.
        if (!origin)
            return {};
        pattern.replace(kDemoOrigin, origin->toString());
    }
    return {std::move(pattern), std::move(attribution)};
}

TileUrlTemplate BasemapSettings::tilesFor(bool satellite, bool darkMode) const
{
    // Satellite is tested first, so satellite with dark mode gives "satellite".
    const QString style = satellite ? QStringLiteral("satellite")
        : darkMode                  ? QStringLiteral("dark")
                                    : QStringLiteral("standard");
    QString pattern = tileUrlPattern;
    // Works on a copy, so the next style still finds its placeholder. A pattern without one gives
    // the same tiles for every style.
    pattern.replace(kStyle, style);
    return TileUrlTemplate(pattern);
}
