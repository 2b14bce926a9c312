#pragma once

#include "app/history/records/asset_history_window.h"

#include <QJsonValue>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AssetHistoryRecord;
struct HistoryRefuelEvent;
struct HistorySpeedingStretch;

// The texts of the map's cards and markers.
class HistoryMapTexts
{
public:
    // A speeding duration in seconds ("duration_s"): "59s", "1m 0s",
    // "2h 2m"; "—" when absent, unreadable or negative. Numbers round to
    // whole seconds; texts must hold a whole number.
    static QString duration(const QJsonValue &seconds);
    // A speed on a card: no decimals when whole, else one.
    static QString cardSpeed(double speed);
    // A speed in a marker's tooltip: the shortest decimal, ".0" after whole
    // values; "—" when absent.
    static QString tooltipSpeed(std::optional<double> speed);
    // "dd/MM/yyyy HH:mm:ss" in local time.
    static QString speedingMoment(HistoryInstant moment);
    static QString peakTooltip(const HistorySpeedingStretch &stretch);
    static QString peakAccessibleName(const HistorySpeedingStretch &stretch);
    static QString refuelTooltip(const HistoryRefuelEvent &refuel);
    static QString refuelAccessibleName(const HistoryRefuelEvent &refuel);
    // The record card's lines below its time.
    static QString recordSpeedLine(const AssetHistoryRecord &record);
    // None when the record has a GPS fix.
    static std::optional<QString> recordFixLine(const AssetHistoryRecord &record);
    // The speeding card's lines below its header, each only when present.
    static QStringList speedingLines(const HistorySpeedingStretch &stretch);
};

// The cards over the map, each on dark map glass with a close button where
// it has one.
namespace HistoryMapCards {
// `HistorySpeedingDetails`: at most 290 px wide.
QWidget *speedingDetails(const HistorySpeedingStretch &stretch, std::function<void()> close);
// `_refuelDetails`: at most 290 px wide.
QWidget *refuelDetails(const HistoryRefuelEvent &refuel, std::function<void()> close);
// The record inspector, 245 px wide, with "Gauges" and, with `bookmark`,
// "Bookmark" (key "history-record-bookmark").
QWidget *recordInspector(const AssetHistoryRecord &record, std::function<void()> gauges,
                         std::function<void()> bookmark = {});
// Shows another record in a record inspector: a replay moving from record to
// record keeps its card.
void showRecord(QWidget *inspector, const AssetHistoryRecord &record);
} // namespace HistoryMapCards
