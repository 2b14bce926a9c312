#pragma once

#include "app/bluetooth_tags/beacon_history.h"
#include "app/platform_data/live_map_asset.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <tuple>

class LiveMapApi;
class QVBoxLayout;

// "Bluetooth · In range of Dock 2", "Bluetooth · Last seen near Dock 2 ·
// 5m ago" or "Bluetooth · No sightings yet": the newest reading over the
// asset's tags, at `now`.
QString assetBeaconSummaryText(const LiveMapAsset &asset, const QDateTime &now);

// The one-line Bluetooth status of an asset tracked through its tags.
class AssetBeaconSummary : public QWidget
{
    Q_OBJECT

public:
    explicit AssetBeaconSummary(const LiveMapAsset &asset, QWidget *parent = nullptr);
    QString text() const;

private:
    QString m_text;
};

struct AssetBeaconDetailsInputs
{
    LiveMapAsset asset;
    QPointer<LiveMapApi> api;
    std::optional<QString> clientId;
    std::optional<QString> mapToken;
    BeaconAddressView addressView;
    std::optional<QString> selectedSightingId;
    bool showAllSightings = false;
    // Required: shows a point where there is no live map to select on.
    std::function<void(const MapPosition &point)> onFocusPoint;
    std::function<void(const BeaconMapSighting &sighting)> onSelectSighting;
    std::function<void(const QList<BeaconMapSighting> &pins, bool showAll)> onShowAllSightings;
    std::function<void(const MapPosition &point)> onDirections;
    std::function<void(const std::optional<QDateTime> &time)> onViewInHistory;
};

// The "Bluetooth unit" section of an asset's panel: per tag the receivers
// that heard it and its recent sightings. A tag's history loads once, and
// again only when the client, the tag or its newest reading changes.
class AssetBeaconDetails : public QWidget
{
    Q_OBJECT

public:
    explicit AssetBeaconDetails(AssetBeaconDetailsInputs inputs, QWidget *parent = nullptr);

    void setInputs(AssetBeaconDetailsInputs inputs);
    // The history views by tag id.
    QList<BeaconHistory *> histories() const;

private:
    using HistoryKey = std::tuple<std::optional<QString>, QString, std::optional<QDateTime>>;

    void rebuild();
    QWidget *readerRow(const ToolReader &reader);
    BeaconHistory *historyFor(const TaggedTool &tag);

    AssetBeaconDetailsInputs m_inputs;
    QVBoxLayout *m_column = nullptr;
    QMap<QString, QPair<HistoryKey, QPointer<BeaconHistory>>> m_histories;
};
