#pragma once

#include "app/fleet_panel/map_fleet_header_filters.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;

// The quick status chips (Active, Normal, No comms, Alerts) in one
// horizontally scrolling row. Keeps no state: a tap reports the status
// filters the chip leads to.
class FleetQuickStatusChips : public QWidget
{
    Q_OBJECT

public:
    explicit FleetQuickStatusChips(QWidget *parent = nullptr);

    // The dot of a status colour name.
    void setStatusIndicator(std::function<QIcon(const QString &colour)> indicator);
    // `statusFilters`: those in force, which a tap changes.
    void setChips(const QList<MapQuickStatusChip> &chips,
                  const QList<LiveMapStatus> &statusFilters);
    const QList<MapQuickStatusChip> &chips() const { return m_chips; }

Q_SIGNALS:
    void statusFiltersChosen(const QList<LiveMapStatus> &statuses);

private:
    std::function<QIcon(const QString &)> m_indicator;
    QList<MapQuickStatusChip> m_chips;
    QList<LiveMapStatus> m_statusFilters;
    QStringList m_shown;
    // The chips' keys with their selection: while they stay, the stream's
    // new counts are written into the buttons made for them.
    QStringList m_shape;
    QList<QPushButton *> m_buttons;
    QWidget *m_row;
    QHBoxLayout *m_layout;
};
