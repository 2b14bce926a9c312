#pragma once

#include "app/platform_data/map_power_filter.h"

#include <QWidget>

class QComboBox;
class QVBoxLayout;

// The advanced filters column of the statistics panel: the power supply
// filter and, below it, the watchlist controls the screen builds.
class FleetAdvancedFilters : public QWidget
{
    Q_OBJECT

public:
    explicit FleetAdvancedFilters(QWidget *parent = nullptr);

    // "Any power", "External power disconnected (0 V)", ...
    static QString powerFilterLabel(MapPowerFilter filter);
    // "all", "disconnected", "externalLow", "internalLow".
    static QString powerFilterName(MapPowerFilter filter);

    void setPowerFilter(MapPowerFilter filter);
    MapPowerFilter powerFilter() const;
    // The column owns the controls and deletes those they replace.
    void setWatchlistControls(QWidget *controls);

Q_SIGNALS:
    void powerFilterChosen(MapPowerFilter filter);

private:
    QComboBox *m_power;
    QWidget *m_watchlist = nullptr;
    QVBoxLayout *m_layout;
};
