#pragma once

#include <QString>

#include <optional>

// The analysis views of the history screen; tab requests store the name.
enum class HistoryPanelType {
    assetDetails,
    gauges,
    usageGraph,
    trips,
    tripsAndStops,
    driverBehaviour,
    speeding,
    dataList,
    canbusLogs,
    dataPoint,
};

QString historyPanelTypeName(HistoryPanelType type);
// None for a text that names no panel (names are case-sensitive).
std::optional<HistoryPanelType> historyPanelTypeFromName(const QString &name);
