#pragma once

#include "app/bluetooth_tags/bluetooth_map_layers.h"
#include "app/live_map/view/map_beacon_sightings.h"
#include "app/platform_data/live_map_asset.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class AssetBluetoothPage;
class AssetInspectorPageState;
class LiveMapScreen;
class QLabel;
class QWidget;
struct MapHit;

// The live map's Bluetooth tags: the markers of tag-located assets and the
// selected asset's current receivers, the numbered pins of the sightings the
// inspector's Bluetooth tab puts on the map with their banner, and that tab
// itself with the screen's operations handed in.
class LiveMapBluetooth : public QObject
{
    Q_OBJECT

public:
    // `mapboxHost`: where a sighting's address is looked up.
    LiveMapBluetooth(LiveMapScreen &screen, QString mapboxHost);
    ~LiveMapBluetooth() override;

    // The assets the map shows (with the followed one), at `now`; `changed`,
    // when known, the places of `shown` whose records changed since the
    // last call, which then reads only those.
    void setAssets(const QList<LiveMapAsset> &shown, const std::optional<LiveMapAsset> &followed,
                   const QDateTime &now, const std::vector<qsizetype> *changed = nullptr);
    // The selection or the fleet changed.
    void refresh();
    // The inspector's Bluetooth tab of the selected asset.
    QWidget *buildPage(AssetInspectorPageState *state);

    const MapBeaconSightings &sightings() const { return m_sightings; }
    const BluetoothAssetMarkerLayer &markers() const { return m_markers; }
    const BluetoothSightingsMapLayer &pins() const { return m_pins; }
    QWidget *banner() const { return m_banner; }

    // The screen's operations the tab and the layers call.
    void _selectBeaconSighting(const BeaconMapSighting &sighting);
    void _toggleAllBeaconSightings(const QList<BeaconMapSighting> &sightings, bool showAll);
    void _clearBeaconSightings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tapped(const MapHit &hit);
    void selectAssets(const QStringList &ids, const MapPosition &point);
    void openDetected(const QString &inspectedId, const QString &assetId, const QString &name,
                      const std::optional<MapPosition> &fix);
    void updatePage();
    void updateLayers();
    void placeBanner();
    QString tooltipFor(const QString &key) const;
    // Takes the records at `changed` into the located assets; whether
    // their markers then differ.
    bool takeChanges(const QList<LiveMapAsset> &shown, const std::vector<qsizetype> &changed);
    void markLocated(const QDateTime &now);

    LiveMapScreen &m_screen;
    QString m_mapboxHost;
    MapBeaconSightings m_sightings;
    // The asset the sightings were put on the map for.
    std::optional<QString> m_sightingsAsset;
    QList<LiveMapAsset> m_located;
    // Where in the shown list the located assets are, ascending, while it
    // has `m_shownSize` records; the followed asset counted apart.
    std::vector<qsizetype> m_locatedPlaces;
    qsizetype m_shownSize = -1;
    std::optional<QString> m_locatedFollowedId;
    bool m_followedAppended = false;
    // When a sighting of the located assets stops being current, which
    // changes their markers; none when none will.
    std::optional<QDateTime> m_markersChangeAt;
    std::optional<QString> m_markedSelection;
    BluetoothAssetMarkerLayer m_markers;
    BluetoothSightingsMapLayer m_pins;
    // What the sightings layer was last given.
    QList<BeaconMapSighting> m_drawnPins;
    std::optional<QString> m_drawnSelection;
    bool m_drawnShowAll = false;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPointer<AssetBluetoothPage> m_page;
};
