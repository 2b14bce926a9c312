#pragma once

#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/bluetooth_tags/beacon_discoveries.h"
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LiveMapApi;
class QPushButton;
class QVBoxLayout;

// What the inspector's Bluetooth page shows and whom it tells.
struct AssetBluetoothPageContent
{
    LiveMapAsset asset;
    QPointer<LiveMapApi> api;
    std::optional<QString> clientId;
    std::optional<QString> mapToken;
    BeaconAddressView addressView;
    // The asset acts as a receiver: its detections, and what the loaded
    // fleet says it detects until its own read.
    bool receiver = false;
    QList<BeaconDetection> detections;
    std::optional<QString> selectedSightingId;
    bool showAllSightings = false;
    std::function<void(const MapPosition &point)> onFocusPoint;
    std::function<void(const BeaconMapSighting &sighting)> onSelectSighting;
    std::function<void(const QList<BeaconMapSighting> &pins, bool showAll)> onShowAllSightings;
    std::function<void(const MapPosition &point)> onDirections;
    std::function<void(const std::optional<QDateTime> &time)> onViewInHistory;
    // "Bluetooth location history".
    std::function<void()> onHistory;
    std::function<void(const QString &assetId, const QString &name,
                       const std::optional<MapPosition> &fix)>
        onOpenDetected;
    // A registration of discovered tags succeeded.
    std::function<void()> onRegistered;
};

// The inspector's Bluetooth tab: the tags the asset carries with their
// receivers and sightings and the way to their location history; for a
// receiver, the tagged assets it detects and the unregistered tags it
// heard. The receiver's list reads only while the page is active.
class AssetBluetoothPage : public QWidget
{
    Q_OBJECT

public:
    explicit AssetBluetoothPage(QWidget *parent = nullptr);

    // Parts are rebuilt only where the asset's record, its client or the
    // map's selection changed.
    void setContent(AssetBluetoothPageContent content);
    void setActive(bool active);

    AssetBeaconDetails *details() const { return m_details; }
    ReceiverBluetoothAssets *receiver() const { return m_receiver; }
    BeaconDiscoveries *discoveries() const { return m_discoveries; }

private:
    AssetBeaconDetailsInputs detailsInputs() const;
    ReceiverBluetoothAssetsInputs receiverInputs() const;

    std::optional<AssetBluetoothPageContent> m_content;
    bool m_active = false;
    QVBoxLayout *m_column = nullptr;
    QPointer<AssetBeaconDetails> m_details;
    QPointer<QPushButton> m_history;
    QPointer<ReceiverBluetoothAssets> m_receiver;
    QPointer<BeaconDiscoveries> m_discoveries;
};
