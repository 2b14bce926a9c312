/*
 * Turns a list of assets and a camera transform into a marker layer and a cluster layer. update()
 * drops the assets without a position, sorts the rest by id, has them grouped in view coordinates,
 * and makes a marker of each group of one and a badge of each larger group. The dots come from a
 * sprite cache that fills as new looks are asked for. Both layers are replaced whole, so a new
 * blink phase or selection shows only after another update().
 */
#include "app/live_map/screen/live_map_fleet_markers.h"

#include "app/live_map/asset_cluster.h"
#include "app/live_map/live_map_status.h"
#include "toolkit/map/map_transform.h"

#include <algorithm>

namespace {

const QString kFlashingSuffix = QStringLiteral("_flashing");
constexpr double kDimmedOpacity = 0.18;

// Both coordinates must be present; update() passes only assets that hasPosition() let through.
LatLng latLngOf(const LiveMapAsset &asset)
{
    return {*asset.latitude(), *asset.longitude()};
}

} // namespace

QColor LiveMapFleetMarkers::colour(const QString &name)
{
    static const QHash<QString, QColor> named {
        {QStringLiteral("green"), QColor(0x00, 0xff, 0x00)},
        {QStringLiteral("yellow"), QColor(0xff, 0xff, 0x00)},
        {QStringLiteral("red"), QColor(0xff, 0x00, 0x00)},
        {QStringLiteral("purple"), QColor(0x80, 0x00, 0x80)},
        {QStringLiteral("blue"), QColor(0x00, 0x00, 0xff)},
        {QStringLiteral("pink"), QColor(0xff, 0xc0, 0xcb)},
        {QStringLiteral("black"), QColor(0x00, 0x00, 0x00)},
        {QStringLiteral("grey"), QColor(0x88, 0x88, 0x88)},
    };
    // The suffix is cut before either lookup, so "red_flashing" and "#12ab34_flashing" give the
    // same colours as "red" and "#12ab34".
    QString base = name;
    if (base.endsWith(kFlashingSuffix))
        base.chop(kFlashingSuffix.size());
    if (const auto found = named.constFind(base); found != named.constEnd())
        return *found;
    if (base.startsWith(u'#') && base.size() == 7) {
        bool ok = false;
        const uint rgb = base.mid(1).toUInt(&ok, 16);
        if (ok)
            return QColor::fromRgb(rgb);
    }
    return QColor(0x88, 0x88, 0x88);
}

bool LiveMapFleetMarkers::flashing(const QString &name)
{
    return name.endsWith(kFlashingSuffix);
}

// The reference points into m_sprites, where a later insertion can move the entries, so use it
// before the next call.
const MapSprite &LiveMapFleetMarkers::spriteFor(const QString &colourName, bool blinkOn,
                                                bool highlighted)
{
    const bool dimmed = flashing(colourName) && !blinkOn;
    // A steady colour ignores the blink phase and needs no dimmed sprite. A highlighted
    // "red_flashing" has the key "red_flashing+h" in the on phase and "red_flashing-h" in the off
    // phase.
    const QString key = colourName + (dimmed ? u'-' : u'+') + (highlighted ? u'h' : u'n');
    auto found = m_sprites.find(key);
    if (found == m_sprites.end()) {
        QColor fill = colour(colourName);
        QColor outline = Qt::white;
        if (dimmed) {
            fill.setAlphaF(kDimmedOpacity);
            outline.setAlphaF(kDimmedOpacity);
        }
        found = m_sprites.insert(key,
                                 highlighted ? MapSprite::dot(fill, outline, 26, 3)
                                             : MapSprite::dot(fill, outline, 18, 2));
    }
    return *found;
}

void LiveMapFleetMarkers::update(const QList<LiveMapAsset> &assets, const MapTransform &transform,
                                 const Options &options)
{
    QList<LiveMapAsset> positioned;
    positioned.reserve(assets.size());
    // Gathered over the positioned assets before grouping, so a flashing asset inside a cluster or
    // out of view counts too.
    m_anyFlashing = false;
    for (const LiveMapAsset &asset : assets) {
        // Assets placed by a tag only are drawn by the tag layer.
        if (!asset.hasPosition())
            continue;
        positioned.append(asset);
        m_anyFlashing = m_anyFlashing || flashing(liveMapStatusColour(asset.effectiveStatus()));
    }
    // Marker order is by asset id, so that overlaps do not shuffle as the
    // fleet updates.
    std::sort(positioned.begin(), positioned.end(),
              [](const LiveMapAsset &a, const LiveMapAsset &b) { return a.id() < b.id(); });

    AssetClusterOptions clusterOptions;
    clusterOptions.clustering = options.clustering;
    clusterOptions.selectedAssetId = options.selectedAssetId;
    clusterOptions.followedAssetId = options.followedAssetId;
    clusterOptions.viewport = transform.paintArea(kAssetClusterRadius);
    const QList<AssetCluster> groups = clusterAssets(
        positioned, [&](const LiveMapAsset &asset) { return transform.toView(latLngOf(asset)); },
        clusterOptions);

    QList<MapMarker> markers;
    QList<MapCluster> clusters;
    for (const AssetCluster &group : groups) {
        const LiveMapAsset &first = group.assets().constFirst();
        if (group.assets().size() == 1) {
            // An empty selection equals no id, so nothing is highlighted then.
            const bool highlighted = options.selectedAssetId == first.id();
            markers.append({first.id(), latLngOf(first),
                            spriteFor(liveMapStatusColour(first.effectiveStatus()), options.blinkOn,
                                      highlighted)});
            continue;
        }
        // A badge goes by the id of its group's first asset. The centre is in view coordinates and
        // is turned back into a place on the map.
        clusters.append(
            {first.id(), transform.toLatLng(group.centre()), int(group.assets().size())});
    }
    m_markers.setMarkers(std::move(markers));
    m_clusters.setClusters(std::move(clusters));
}
