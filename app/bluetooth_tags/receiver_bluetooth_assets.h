#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class LiveMapApi;
class QVBoxLayout;

// A tagged asset a receiver heard, with the receiver's newest reading of
// any of its tags.
struct BeaconDetection
{
    QString assetId;
    QString name;
    ToolReader reader;
};

struct NamedBeaconTag
{
    QString name;
    TaggedTool tag;
};

// The receiver's detections among tags with the names of their assets: one
// per tagged asset (never the receiver itself), newest reading first, then
// by name.
QList<BeaconDetection> groupBeaconDetections(const QString &receiverId,
                                             const QList<NamedBeaconTag> &tags);
// The same over the loaded fleet: every reading of every tag counts, not
// only each asset's newest; assets of another client than the receiver's
// are left out.
QList<BeaconDetection> detectedBluetoothAssets(const LiveMapAsset &receiver,
                                               const QList<LiveMapAsset> &fleet);

struct ReceiverBluetoothAssetsInputs
{
    LiveMapAsset receiver;
    // Shown until the first read completes.
    QList<BeaconDetection> initialDetections;
    // None: never read.
    QPointer<LiveMapApi> api;
    // A detection clicked: its asset id, name and the receiver's fix then.
    std::function<void(const QString &assetId, const QString &name,
                       const std::optional<MapPosition> &fix)>
        onOpen;
    std::chrono::milliseconds interval = std::chrono::seconds(60);
};

// The tagged assets a receiver detects, "In range" and "Previously
// detected", read again from the platform every minute while the view is
// on screen (`setTickerEnabled`); a hidden view reads nothing and reads at
// once when it shows again.
class ReceiverBluetoothAssets : public QWidget
{
    Q_OBJECT

public:
    explicit ReceiverBluetoothAssets(ReceiverBluetoothAssetsInputs inputs,
                                     QWidget *parent = nullptr);
    ~ReceiverBluetoothAssets() override;

    void setInputs(ReceiverBluetoothAssetsInputs inputs);
    void setTickerEnabled(bool enabled);

    const QList<BeaconDetection> &shown() const;
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool polling() const { return m_timer.isActive(); }

private:
    void reset();
    void startReading();
    void read();
    void apply(quint64 generation, std::optional<QList<BeaconDetection>> detections);
    void rebuild();

    ReceiverBluetoothAssetsInputs m_inputs;
    std::optional<QList<BeaconDetection>> m_detections;
    bool m_tickerEnabled = false;
    bool m_loading = false;
    bool m_failed = false;
    quint64 m_generation = 0;
    QTimer m_timer;
    QVBoxLayout *m_column = nullptr;
};
