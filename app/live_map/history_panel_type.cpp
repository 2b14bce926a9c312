/*
 * Converts history panels to and from their stored names by scanning one shared table, so the two
 * directions agree as long as a panel and its text appear there once.
 */
#include "app/live_map/history_panel_type.h"

#include <array>
#include <utility>

namespace {

// The count is part of the type: a new panel needs a row and a higher count.
constexpr std::array<std::pair<HistoryPanelType, const char *>, 10> kPanelNames {{
    {HistoryPanelType::assetDetails, "assetDetails"},
    {HistoryPanelType::gauges, "gauges"},
    {HistoryPanelType::usageGraph, "usageGraph"},
    {HistoryPanelType::trips, "trips"},
    {HistoryPanelType::tripsAndStops, "tripsAndStops"},
    {HistoryPanelType::driverBehaviour, "driverBehaviour"},
    {HistoryPanelType::speeding, "speeding"},
    {HistoryPanelType::dataList, "dataList"},
    {HistoryPanelType::canbusLogs, "canbusLogs"},
    {HistoryPanelType::dataPoint, "dataPoint"},
}};

} // namespace

QString historyPanelTypeName(HistoryPanelType type)
{
    for (const auto &[value, name] : kPanelNames) {
        if (value == type)
            return QLatin1String(name);
    }
    // A value outside the table gives a null string, which historyPanelTypeFromName() does not
    // accept.
    return {};
}

std::optional<HistoryPanelType> historyPanelTypeFromName(const QString &name)
{
    for (const auto &[value, text] : kPanelNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}
