#include "app/gauges/live_gauges_panel.h"

#include "app/platform_data/live_map_asset.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *plain(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QString shownValue(const GaugeValue &gauge)
{
    const QString value = gaugeDisplayValue(gauge);
    const bool reading = !gauge.noDataReason && !gauge.value.isUndefined() && !gauge.value.isNull();
    return reading && !gauge.unit.isEmpty() ? value + u' ' + gauge.unit : value;
}

} // namespace

LiveGaugesPanel::LiveGaugesPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"live-gauges"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel *title = plain(this, u"live-gauges-title"_s, u"Live gauges"_s);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);
    m_empty = plain(this, u"live-gauges-empty"_s, u"No live readings from this asset."_s);
    column->addWidget(m_empty);
    m_grid = new QGridLayout;
    m_grid->setSpacing(6);
    column->addLayout(m_grid);
}

void LiveGaugesPanel::setAsset(const LiveMapAsset &asset)
{
    LiveGaugeState state;
    state.mergeAsset(asset.json());
    if (state.available().size() == m_readings.size()) {
        bool same = true;
        for (qsizetype at = 0; same && at < m_readings.size(); ++at) {
            const GaugeValue &a = m_readings[at];
            const GaugeValue &b = state.available()[at];
            same = a.key == b.key && a.label == b.label && a.unit == b.unit && a.value == b.value
                && a.noDataReason == b.noDataReason;
        }
        if (same)
            return;
    }
    m_readings = state.available();
    showReadings();
}

LiveGaugesPanel::Tile LiveGaugesPanel::makeTile(const GaugeValue &gauge)
{
    auto *box = new QFrame(this);
    box->setObjectName(u"live-gauge-tile"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    QLabel *label = plain(box, u"live-gauge-label"_s, gauge.label);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    QLabel *value = plain(box, u"live-gauge-value"_s, shownValue(gauge));
    QFont big = value->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    big.setWeight(QFont::DemiBold);
    value->setFont(big);
    column->addWidget(label);
    column->addWidget(value);
    return {box, label, value};
}

void LiveGaugesPanel::showReadings()
{
    // The selected asset's readings change with most of its live updates:
    // the tiles stay and only their texts follow, so that an unchanged
    // text neither lays the panel out again nor repaints.
    m_empty->setVisible(m_readings.isEmpty());
    while (m_tiles.size() > m_readings.size())
        delete m_tiles.takeLast().box;
    for (qsizetype at = 0; at < m_tiles.size(); ++at) {
        m_tiles[at].label->setText(m_readings[at].label);
        m_tiles[at].value->setText(shownValue(m_readings[at]));
    }
    while (m_tiles.size() < m_readings.size()) {
        const int at = int(m_tiles.size());
        m_tiles.append(makeTile(m_readings[at]));
        m_grid->addWidget(m_tiles.last().box, at / kColumns, at % kColumns);
    }
}
