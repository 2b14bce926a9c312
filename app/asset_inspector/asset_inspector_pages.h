#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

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

    // The details hand the page its content with every change of what they
    // show: a record met again unchanged is not read again, a row whose
    // text is unchanged is left alone, and rows are remade only when the
    // tags or the heard assets are others.
    void setContent(const LiveMapAsset &asset, const QList<LiveMapAsset> &detected,
                    bool receiverWanted, const QDateTime &now);

    // The texts of the tag rows and of the heard assets' rows, in order.
    QStringList tagTexts() const;
    QStringList detectedTexts() const;

Q_SIGNALS:
    void bluetoothHistoryRequested();
    void openAssetRequested(const QString &assetId);

private:
    void setTags(const LiveMapAsset &asset, const QDateTime &now);
    void setDetected(const QList<LiveMapAsset> &detected, bool receiverWanted);
    void remakeDetectedRows(bool receiverWanted);

    QWidget *m_tagsBox = nullptr;
    QVBoxLayout *m_tags = nullptr;
    QWidget *m_receiverBox = nullptr;
    QVBoxLayout *m_detected = nullptr;
    // The record and the time the tag rows were made from.
    std::optional<LiveMapAsset> m_tagsAsset;
    QDateTime m_tagsNow;
    QList<QLabel *> m_tagRows;
    // The heard assets' records, their titles and their rows; the row that
    // says none were heard.
    QList<LiveMapAsset> m_heard;
    QStringList m_heardTitles;
    QList<QPushButton *> m_heardRows;
    QLabel *m_noneHeard = nullptr;
    bool m_receiverWanted = false;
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
    std::optional<LiveMapAsset> m_asset;
    QDateTime m_now;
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
