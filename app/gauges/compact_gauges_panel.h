#pragma once

#include "app/gauges/model/gauge_layout.h"
#include "app/gauges/model/gauge_value.h"

#include <QList>
#include <QWidget>

class CompactGaugeCell;
class GaugeDetailsFollower;
class QVBoxLayout;

// One line of the compact list: one or two readings (indices into the
// list), and whether a single reading keeps half the width.
struct CompactGaugeLine
{
    QList<int> readings;
    bool halfWidth = false;
};

// Lines in list order: one per reading in one column; in two, small
// readings pair up and a larger one takes a line of its own.
QList<CompactGaugeLine> compactGaugeLines(const QList<GaugeValue> &values,
                                          const GaugeLayout &layout, bool twoColumns);

// The label a cell shows: short names for the tracker's own readings, and
// "Ign." and "odo" in meter labels.
QString compactGaugeLabel(const GaugeValue &value);

// Meters and the tracker's own readings as a compact card of one or two
// readings a line; a tap opens the reading's details. Ages are measured at
// the `now` it is given.
class CompactGaugesPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CompactGaugesPanel(QWidget *parent = nullptr);

    void setInputs(QList<GaugeValue> values, HistoryInstant now, GaugeLayout layout);
    const QList<CompactGaugeLine> &lines() const { return m_lines; }
    GaugeDetailsFollower *details() const { return m_details; }
    void showDetails(const GaugeValue &value);
    bool twoColumns(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QList<GaugeValue> m_values;
    HistoryInstant m_now;
    GaugeLayout m_layout;
    QList<CompactGaugeLine> m_lines;
    bool m_twoColumns = false;
    QVBoxLayout *m_column = nullptr;
    QList<CompactGaugeCell *> m_cells;
    GaugeDetailsFollower *m_details = nullptr;
};
