/*
 * Shows a combo box of power filters and, under it, a replaceable block of watchlist controls.
 * Each item carries its filter as int data, which the setter, the getter and the signal go by, so
 * the order of the items matters only for display. The combo box's object name follows the
 * selected filter, and both setPowerFilter() and a user's choice renew it.
 */
#include "app/fleet_panel/fleet_advanced_filters.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The combo box offers just these, and setPowerFilter() finds a filter by its item, so a new
// filter has to be listed here too.
constexpr MapPowerFilter kFilters[] = {MapPowerFilter::all, MapPowerFilter::disconnected,
                                       MapPowerFilter::externalLow, MapPowerFilter::internalLow};

} // namespace

QString FleetAdvancedFilters::powerFilterLabel(MapPowerFilter filter)
{
    switch (filter) {
    case MapPowerFilter::all:
        break;
    case MapPowerFilter::disconnected:
        return u"External power disconnected (0 V)"_s;
    case MapPowerFilter::externalLow:
        return u"External voltage below 12 V"_s;
    case MapPowerFilter::internalLow:
        return u"Battery voltage below 3.7 V"_s;
    }
    return u"Any power"_s;
}

QString FleetAdvancedFilters::powerFilterName(MapPowerFilter filter)
{
    // `all` breaks out to the final return, which a value outside the enumerators reaches as well.
    switch (filter) {
    case MapPowerFilter::all:
        break;
    case MapPowerFilter::disconnected:
        return u"disconnected"_s;
    case MapPowerFilter::externalLow:
        return u"externalLow"_s;
    case MapPowerFilter::internalLow:
        return u"internalLow"_s;
    }
    return u"all"_s;
}

FleetAdvancedFilters::FleetAdvancedFilters(QWidget *parent)
    : QWidget(parent)
    , m_power(new QComboBox)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(u"Power supply"_s);
    label->setBuddy(m_power);
    m_layout->addWidget(label);
    for (MapPowerFilter filter : kFilters)
        m_power->addItem(powerFilterLabel(filter), int(filter));
    m_layout->addWidget(m_power);
    setPowerFilter(MapPowerFilter::all);
    // activated comes from a user's choice and not from setCurrentIndex(), so setPowerFilter()
    // does not send powerFilterChosen. Picking the current item again does send it.
    connect(m_power, &QComboBox::activated, this, [this](int index) {
        const auto filter = MapPowerFilter(m_power->itemData(index).toInt());
        m_power->setObjectName(u"status-power-"_s + powerFilterName(filter));
        Q_EMIT powerFilterChosen(filter);
    });
}

void FleetAdvancedFilters::setPowerFilter(MapPowerFilter filter)
{
    m_power->setCurrentIndex(m_power->findData(int(filter)));
    m_power->setObjectName(u"status-power-"_s + powerFilterName(filter));
}

MapPowerFilter FleetAdvancedFilters::powerFilter() const
{
    return MapPowerFilter(m_power->currentData().toInt());
}

void FleetAdvancedFilters::setWatchlistControls(QWidget *controls)
{
    // Deleting the old controls also takes them out of the layout, and null just leaves the block
    // empty. The new controls must be another widget than the old, which is gone before they are
    // added.
    delete m_watchlist;
    m_watchlist = controls;
    if (controls)
        m_layout->addWidget(controls);
}
