#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QColor>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <span>

// How the live map shows an asset's status: the colour of a status colour
// name ("green", "red_flashing", "#3366cc"), the blink of flashing names,
// and the look of one asset's marker and of a cluster's ring. Plain values,
// so that the map, the legend and the filters agree on them.

// The fade of a flashing colour while the blink phase is off.
inline constexpr double kMapFlashOffOpacity = 0.18;

// The opaque colour of a status colour name: a word of the status table
// (with every "_flashing" removed), else the name without its first "#" read
// as hexadecimal RGB (higher bits ignored), else grey.
QColor mapStatusColour(const QString &name);
// mapStatusColour() faded while `flashOn` is false for a flashing name.
QColor mapMarkerColour(const QString &name, bool flashOn);
bool mapColourNameFlashes(const QString &name);
// Red and flashing red both alert.
bool mapColourNameAlerts(const QString &name);

// The colour name an asset shows at `now`.
const QString &mapAssetColourName(const LiveMapAsset &asset, const QDateTime &now);

// One coloured arc of a cluster's ring.
struct MapClusterSlice
{
    QColor colour;
    int count = 0;

    friend bool operator==(const MapClusterSlice &a, const MapClusterSlice &b)
    {
        return a.colour.rgba() == b.colour.rgba() && a.count == b.count;
    }
};

inline size_t qHash(const MapClusterSlice &slice, size_t seed = 0)
{
    return qHashMulti(seed, slice.colour.rgba(), slice.count);
}

// What a cluster marker draws: the ring's slices (one per distinct colour
// in first-seen order), the number of assets and how many of them alert.
struct MapClusterLook
{
    QList<MapClusterSlice> slices;
    int total = 0;
    int alerts = 0;

    bool hasAlert() const { return alerts > 0; }
    // The ring needs painting again: the total or the alert flag changed,
    // or the slices differ one by one.
    bool ringDiffers(const MapClusterLook &other) const
    {
        return total != other.total || hasAlert() != other.hasAlert() || slices != other.slices;
    }
    friend bool operator==(const MapClusterLook &, const MapClusterLook &) = default;
};

MapClusterLook mapClusterLook(const QList<QString> &colourNames, bool flashOn);

// A distinct colour name and how many assets show it.
struct MapColourNameCount
{
    QString name;
    int count = 0;
};
// The same look from the distinct names in first-seen order with their
// counts: a cluster of thousands need not list a name per asset.
MapClusterLook mapClusterLook(std::span<const MapColourNameCount> names, bool flashOn);
// The same made in `look`, in its storage: a layer asks at every frame for
// the looks of hundreds of clusters.
void mapClusterLook(std::span<const MapColourNameCount> names, bool flashOn, MapClusterLook &look);
// "3 grouped assets", "3 grouped assets, 1 alert", "3 grouped assets, 2 alerts".
QString mapClusterAccessibleLabel(int total, int alerts);
// The side of a cluster marker: 44 under 10 assets, 50 under 50, else 56.
double mapClusterMarkerSize(int count);
// The count's type size: 15 from a 56 px marker, else 14.
int mapClusterCountPixelSize(double size);

// Diameter, border and the marker box of one asset's marker.
inline constexpr double kMapAssetDotSize = 18;
inline constexpr double kMapAssetDotHighlightedSize = 26;
inline constexpr double kMapAssetMarkerWidth = 124;
inline constexpr double kMapAssetMarkerHeight = 58;
inline constexpr double kMapAssetMarkerHeightWithArrow = 80;

// The asset's reference, or its name when the reference is empty.
QString mapAssetTitle(const LiveMapAsset &asset);
// "<title>, <status label>".
QString mapAssetAccessibleLabel(const LiveMapAsset &asset, const QDateTime &now);
// The heading the arrow points along: 0 to 360 degrees inclusive, else none.
std::optional<double> mapAssetArrowHeading(const LiveMapAsset &asset);

// Where an asset's photo loads from: the address resolved against the
// platform origin, when it is https with a host and no user information.
// Plain http is refused too, so that a photo never travels in the clear.
std::optional<QUrl> mapAssetThumbnailUrl(const std::optional<QString> &imageUrl,
                                         const QUrl &baseUri);
