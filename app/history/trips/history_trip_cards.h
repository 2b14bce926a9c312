#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/records/history_trip_stop_timeline.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the trips view's cards write, without widgets.

// The operator lines of a trip card: who, from which source, when signed
// in and how the trip relates to the sign-in; "Operator not identified"
// without one.
QStringList historyOperatorDetails(const std::optional<AssetHistoryOperatorEvent> &event,
                                   const std::optional<QString> &relation);

// A trip card's tile: its title, subtitle lines, whether it is selected and
// the trip it selects and replays (none when the summary's times do not
// read or hold no record).
struct HistoryTripCardText
{
    QString title;
    QStringList lines;
    bool selected = false;
    std::optional<AssetHistoryTrip> trip;
    // Calculated trips whose duration comes from the device: the interval
    // their timeline uses.
    std::optional<QString> recordedInterval;
    std::optional<HistoryInstant> start;
    std::optional<HistoryInstant> end;

    // A server trip summary, "Trip 2 · 07:01:00 – 08:00:00".
    static HistoryTripCardText server(const QJsonObject &summary, int tripNumber,
                                      const AssetHistory &history,
                                      const AssetHistoryRecord *selectedRecord,
                                      const std::optional<AssetHistoryOperatorEvent> &event,
                                      const std::optional<QString> &relation);
    // A trip the history derived itself.
    static HistoryTripCardText calculated(const AssetHistoryTrip &trip, int tripNumber,
                                          const AssetHistory &history,
                                          const AssetHistoryRecord *selectedRecord,
                                          const std::optional<AssetHistoryOperatorEvent> &event,
                                          const std::optional<QString> &relation);
};

// A stop's tile, in a trip's timeline or on a card of its own; `address`
// is the text its address row holds.
struct HistoryStopTileText
{
    QString title;
    QStringList lines;
    bool selected = false;
    const AssetHistoryRecord *record = nullptr;

    static HistoryStopTileText of(const HistoryTripStopSegment &segment, bool inTimeline,
                                  const AssetHistoryRecord *selectedRecord, const QString &address);
    // The selected record is one of the stop's and lies in the segment.
    static bool selects(const HistoryTripStopSegment &segment,
                        const AssetHistoryRecord *selectedRecord);
};

// "2 stops · 11m stopped", or "No stops during trip".
QString historyTripStopsSummary(const QList<HistoryTripStopSegment> &segments);
// The trips view's heading: "3 trips · 2 stops".
QString historyTripsHeading(const QJsonObject &section, const AssetHistory &history);
// The hint under the heading while the server's summaries are not ready;
// none once they are.
std::optional<QString> historyTripsNotReadyHint(const QJsonObject &section, bool loading,
                                                const std::optional<QString> &error);
// The trips section of an analysis reply: its "trips" object, else the reply
// itself when it has a "state", else empty.
QJsonObject historyTripsSection(const std::optional<QJsonObject> &analysis);
// What identifies the places of the server's trips, whatever their order:
// look-ups made for one signature stay good while it holds.
QString historyTripLocationSignature(const std::optional<QJsonObject> &analysis);
