#pragma once

#include "app/bluetooth_tags/beacon_map_sighting.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/marker_layer.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One asset heard at one place: `current` when `reader` hears the tag now.
struct BluetoothMarkerEntry
{
    LiveMapAsset asset;
    bool current = false;
    std::optional<ToolReader> reader;
};

// One Bluetooth marker: every asset heard at one point, told by the entry
// that stands for them (current before not, then the newest reading, then
// the stronger signal). Its texts are made when asked for: a fleet has far
// more markers than a view shows.
struct BluetoothAssetMarker
{
    MapPosition point;
    QList<BluetoothMarkerEntry> entries;
    qsizetype representativeIndex = 0;
    // The selected asset is among them.
    bool highlighted = false;

    const BluetoothMarkerEntry &representative() const { return entries[representativeIndex]; }
    // The entries' assets, each once, in entry order.
    QStringList assetIds() const;
    // One asset's name (else its reference), or "3 Bluetooth assets".
    QString title() const;
    // Who heard it and when, at `now`; empty without a reader.
    QString secondLine(const QDateTime &now) const;
    QString tooltip(const QDateTime &now) const;
};

// The assets a map shows that its Bluetooth markers stand for: those with a
// located tag, and the followed one among them whatever the filters.
QList<LiveMapAsset> bluetoothLocatedAssets(const QList<LiveMapAsset> &shown,
                                           const std::optional<LiveMapAsset> &followed);
// The same with the places of `shown` that have a located tag known, as
// bluetoothLocatedPlaces() gives them.
QList<LiveMapAsset> bluetoothLocatedAssets(const QList<LiveMapAsset> &shown,
                                           const std::vector<qsizetype> &locatedPlaces,
                                           const std::optional<LiveMapAsset> &followed);
// The places of `shown` whose assets have a located tag, ascending.
std::vector<qsizetype> bluetoothLocatedPlaces(const QList<LiveMapAsset> &shown);

// Where tagged assets were last heard, and for the selected asset every
// receiver that hears one of its tags now; a marker per distinct point, in
// the order first met. An asset heard where its own GPS puts it is left to
// its fleet marker. Read at `now`.
QList<BluetoothAssetMarker> bluetoothAssetMarkers(const QList<LiveMapAsset> &assets,
                                                  const std::optional<QString> &selectedAssetId,
                                                  const QDateTime &now);
// Whether the markers of `after`, a newer record of `before` that is not
// the selected asset, are the same as those of `before`: the same tags,
// title, and tag heard where its own GPS puts it or not.
bool bluetoothMarkersSameFor(const LiveMapAsset &before, const LiveMapAsset &after);
// The first moment after `now` at which a sighting of `assets` stops being
// current, which may change their markers; none when none will.
std::optional<QDateTime> bluetoothMarkersChangeAt(const QList<LiveMapAsset> &assets,
                                                  const QDateTime &now);

// The Bluetooth asset markers as the map paints them: cards on stems over
// their points, the highlighted ones amber, the current ones teal. Item
// ids are "bluetooth-asset:<index>".
class BluetoothAssetMarkerLayer : public MarkerLayer
{
public:
    void setAssetMarkers(QList<BluetoothAssetMarker> markers);
    const QList<BluetoothAssetMarker> &assetMarkers() const { return m_assetMarkers; }
    // The marker of a tapped item id, or null.
    const BluetoothAssetMarker *markerFor(const QString &itemId) const;

private:
    QList<BluetoothAssetMarker> m_assetMarkers;
};

// Numbered pins of a tag's sightings, joined by a dashed path in list order
// while all are shown; only the selected one otherwise. Item ids are
// "map-beacon-sighting-pin-<id>".
class BluetoothSightingsMapLayer : public MarkerLayer
{
public:
    // Draws nothing unless `showAll` or a selected pin.
    void setSightings(QList<BeaconMapSighting> sightings, std::optional<QString> selectedId,
                      bool showAll);
    // The pins drawn, bottom first (the selected one on top, then 1).
    const QList<BeaconMapSighting> &shownPins() const { return m_pins; }
    bool hasPath() const { return m_path.size() >= 2; }
    const BeaconMapSighting *sightingFor(const QString &itemId) const;
    // The pin's tooltip at `now`.
    static QString tooltip(const BeaconMapSighting &sighting, const QDateTime &now);

    void paint(QPainter &painter, const MapTransform &transform) const override;

private:
    QList<BeaconMapSighting> m_pins;
    QList<LatLng> m_path;
    std::optional<QString> m_selectedId;
};
