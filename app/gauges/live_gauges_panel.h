#pragma once

#include "app/platform_data/gauge_value.h"

#include <QFrame>
#include <QList>

class QGridLayout;
class QLabel;
class LiveMapAsset;

// The live gauges of one asset under its overview: a tile per reading the
// asset's latest report carries (engine values, meters, the tracker's own
// values), in the order the readings merge. Platform text is plain text.
class LiveGaugesPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kColumns = 2;

    explicit LiveGaugesPanel(QWidget *parent = nullptr);

    void setAsset(const LiveMapAsset &asset);
    const QList<GaugeValue> &readings() const { return m_readings; }

private:
    struct Tile
    {
        QWidget *box = nullptr;
        QLabel *label = nullptr;
        QLabel *value = nullptr;
    };

    void showReadings();
    Tile makeTile(const GaugeValue &gauge);

    QList<GaugeValue> m_readings;
    QLabel *m_empty = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<Tile> m_tiles;
};
