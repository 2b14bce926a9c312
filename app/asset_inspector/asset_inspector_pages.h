#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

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
