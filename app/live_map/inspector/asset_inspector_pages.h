#pragma once

#include "app/live_map/live_map_asset.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The inspector's Bluetooth page: the tags the asset carries with the way to
// their location history, and the assets whose tags it heard last, each of
// which opens that asset.
class AssetBluetoothPage : public QWidget
{
    Q_OBJECT

public:
    explicit AssetBluetoothPage(QWidget *parent = nullptr);

    void setContent(const LiveMapAsset &asset, const QList<LiveMapAsset> &detected,
                    bool receiverWanted, const QDateTime &now);

Q_SIGNALS:
    void bluetoothHistoryRequested();
    void openAssetRequested(const QString &assetId);

private:
    QWidget *m_tagsBox = nullptr;
    QVBoxLayout *m_tags = nullptr;
    QWidget *m_receiverBox = nullptr;
    QVBoxLayout *m_detected = nullptr;
    QList<QWidget *> m_rows;
};

// The inspector's activity page: when the asset last reported and when the
// platform heard it, with the way to its location history.
class AssetActivityPage : public QWidget
{
    Q_OBJECT

public:
    explicit AssetActivityPage(QWidget *parent = nullptr);

    void setContent(const LiveMapAsset &asset, const QDateTime &now);

Q_SIGNALS:
    void historyRequested();

private:
    QLabel *m_recorded = nullptr;
    QLabel *m_received = nullptr;
    QLabel *m_status = nullptr;
};

// The inspector's insights page: the asset's own platform page holds its
// utilisation and trip insights.
class AssetInsightsPage : public QWidget
{
    Q_OBJECT

public:
    explicit AssetInsightsPage(QWidget *parent = nullptr);

Q_SIGNALS:
    void openDetailsRequested();
};
