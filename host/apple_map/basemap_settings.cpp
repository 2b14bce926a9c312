#include "host/apple_map/basemap_settings.h"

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
    return resolve(QStringLiteral(CORVESSEN_BASEMAP_TILE_URL),
                   QStringLiteral(CORVESSEN_BASEMAP_ATTRIBUTION),
                   qEnvironmentVariable("CORVESSEN_DEMO_ORIGIN"));
}

BasemapSettings BasemapSettings::resolve(QString pattern, QString attribution,
                                         const QString &demoOrigin)
{
    if (pattern.contains(kDemoOrigin)) {
        const std::optional<QUrl> origin = loopbackHttpsOrigin(demoOrigin);
        if (!origin)
            return {QString(), std::move(attribution)};
        pattern.replace(kDemoOrigin, origin->toString());
    }
    return {std::move(pattern), std::move(attribution)};
}

TileUrlTemplate BasemapSettings::tilesFor(bool satellite, bool darkMode) const
{
    const QString style = satellite ? QStringLiteral("satellite")
        : darkMode                  ? QStringLiteral("dark")
                                    : QStringLiteral("standard");
    QString pattern = tileUrlPattern;
    pattern.replace(kStyle, style);
    return TileUrlTemplate(pattern);
}
