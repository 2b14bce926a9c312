/*
 * Turns trips, stops, operator events and the server's analysis JSON into the strings, selection
 * flags and record pointers that the trips view puts on its cards. Trip cards come by two routes,
 * from a server summary or from a trip the history derived, and both fill the same struct, so the
 * view can lay them out alike. A trip card is selected by the time of the selected record alone,
 * while a stop also asks that the record be one of its own. The section helpers find the trips
 * part of an analysis reply and reduce it to a signature. Nothing is kept between calls.
 */
#include "app/history/trips/history_trip_cards.h"

#include "app/history/panels/history_panel_formats.h"
#include "app/history/records/gauge_time.h"
#include "app/history/trips/history_operator_timeline.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Both ends count, so a record at the very instant where one trip ends and the next starts lies in
// both. Without a record the answer is false, which leaves the card unselected.
bool within(const AssetHistoryRecord *record, HistoryInstant start, HistoryInstant end)
{
    return record && record->time() >= start && record->time() <= end;
}

QString compact(const QJsonValue &value)
{
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

QStringList historyOperatorDetails(const std::optional<AssetHistoryOperatorEvent> &event,
                                   const std::optional<QString> &relation)
{
    if (!event)
        return {u"Operator not identified"_s};
    QStringList lines {u"Operator: "_s + event->name + u" ("_s
                       + HistoryOperatorTimeline::sourceLabel(*event) + u')'};
    if (event->time)
        lines << u"Signed in "_s + historyPanelDateTime(*event->time);
    if (relation)
        lines << *relation;
    return lines;
}

HistoryTripCardText
HistoryTripCardText::server(const QJsonObject &summary, int tripNumber, const AssetHistory &history,
                            const AssetHistoryRecord *selectedRecord,
                            const std::optional<AssetHistoryOperatorEvent> &event,
                            const std::optional<QString> &relation)
{
    HistoryTripCardText card;
    card.start = historyParseTime(summary.value(u"start"));
    card.end = historyParseTime(summary.value(u"end"));
    // Everything but movement, a missing type included, is looked up as an ignition trip.
    const AssetHistoryTripType type = summary.value(u"type").toString() == u"movement"
        ? AssetHistoryTripType::movement
        : AssetHistoryTripType::ignition;
    // The window can only be matched when both times were read. Without a trip the card still gets
    // its title and lines, and the view leaves out the tap and the replay button.
    if (card.start && card.end)
        card.trip = history.tripForWindow(*card.start, *card.end, type);
    card.selected = card.start && card.end && within(selectedRecord, *card.start, *card.end);
    const HistoryTripMetrics metrics = HistoryTripMetrics::fromServer(summary);
    card.lines << metrics.label
               << historyPanelNumber(metrics.distanceKm) + u" km · "_s
            + historyPanelSeconds(metrics.durationSeconds);
    // Only an undefined metric loses its line; a 0 held here is still written.
    if (!metrics.averageSpeed.isUndefined())
        card.lines << u"Average "_s + historyPanelNumber(metrics.averageSpeed) + u" km/h"_s;
    if (!metrics.maxSpeed.isUndefined())
        card.lines << u"Maximum "_s + historyPanelNumber(metrics.maxSpeed) + u" km/h"_s;
    if (!metrics.fuelLitres.isUndefined())
        card.lines << u"Fuel "_s + historyPanelNumber(metrics.fuelLitres) + u" L"_s;
    card.lines << historyOperatorDetails(event, relation);
    const QJsonObject logbook = summary.value(u"logbook").toObject();
    for (const auto &[key, prefix] :
         {std::pair(u"classification", u"Logbook: "), std::pair(u"purpose", u"Purpose: "),
          std::pair(u"driver", u"Driver: ")}) {
        const QJsonValue value = logbook.value(QStringView(key));
        if (!historyPanelText(value).isEmpty())
            card.lines << QString::fromUtf16(prefix) + historyText(value).value_or(QString());
    }
    if (logbook.value(u"needs_attention").toBool())
        card.lines << u"Logbook needs attention"_s;
    if (logbook.value(u"locked").toBool())
        card.lines << u"Logbook locked"_s;
    // A card without a matched trip counts as unplaced too, so the line below appears both when no
    // trip was found and when none of its records has a position.
    const bool placed = card.trip
        && std::ranges::any_of(card.trip->records(), [](const AssetHistoryRecord *record) {
                            return record->hasPosition();
                        });
    if (!placed)
        card.lines << u"No map locations in this trip interval"_s;
    card.title = u"Trip "_s + QString::number(tripNumber) + u" · "_s
        + historyPanelRange(summary.value(u"start"), summary.value(u"end"));
    return card;
}

HistoryTripCardText HistoryTripCardText::calculated(
    const AssetHistoryTrip &trip, int tripNumber, const AssetHistory &history,
    const AssetHistoryRecord *selectedRecord, const std::optional<AssetHistoryOperatorEvent> &event,
    const std::optional<QString> &relation)
{
    HistoryTripCardText card;
    card.trip = trip;
    card.start = trip.startTime();
    card.end = trip.endTime();
    // Selection goes by the recorded times, not by the shown start: in a trip recorded from 07:00
    // but titled from 07:05, a record at 07:02 still selects the card.
    card.selected = within(selectedRecord, trip.startTime(), trip.endTime());
    const AssetHistoryTripMetrics &metrics = trip.metrics();
    // The shown start is counted back from the end by the metric duration, which may differ from
    // the recorded span. For records from 07:00 to 08:00 and a duration of 55 minutes the title
    // starts at 07:05, and recordedInterval below keeps 07:00 to 08:00 for the timeline.
    const HistoryInstant shownStart = trip.endTime() - metrics.duration;
    card.title = u"Trip "_s + QString::number(tripNumber) + u" · "_s + historyPanelClock(shownStart)
        + u" – "_s + historyPanelClock(trip.endTime());
    card.lines << (trip.type() == AssetHistoryTripType::movement ? u"Movement trip"_s
                                                                 : u"Ignition trip"_s)
               << QString::number(metrics.distanceKm, 'f', 1) + u" km · "_s
            + historyPanelDuration(metrics.duration);
    if (const std::optional<double> fastest = trip.maxSpeed())
        card.lines << u"Maximum "_s + historyPanelNumber(*fastest) + u" km/h"_s;
    card.lines << historyOperatorDetails(event, relation);
    if (const AssetHistoryLogbookTrip *logbook = history.logbook().forTrip(trip)) {
        if (const std::optional<QString> classification = logbook->classification())
            card.lines << u"Logbook: "_s + *classification;
        if (const std::optional<QString> purpose = logbook->purpose();
            purpose && !purpose->isEmpty())
            card.lines << u"Purpose: "_s + *purpose;
        if (logbook->needsAttention())
            card.lines << u"Logbook needs attention"_s;
    }
    if (!trip.closingRecord())
        card.lines << u"Continues beyond the available records"_s;
    if (shownStart != trip.startTime())
        card.recordedInterval
            = historyPanelClock(trip.startTime()) + u" – "_s + historyPanelClock(trip.endTime());
    return card;
}

// The address is always the second line, whatever its text, so a caller can build the tile before
// a look-up has answered and call again with the same segment once it has.
HistoryStopTileText HistoryStopTileText::of(const HistoryTripStopSegment &segment, bool inTimeline,
                                            const AssetHistoryRecord *selectedRecord,
                                            const QString &address)
{
    HistoryStopTileText tile;
    const auto records = segment.stop().records();
    tile.selected = selects(segment, selectedRecord);
    tile.record = segment.selectionRecord();
    tile.title = u"Stop · "_s + historyPanelClock(segment.startTime()) + u" – "_s
        + historyPanelClock(segment.endTime());
    tile.lines << historyPanelStopDuration(segment.duration()) << address;
    if (inTimeline) {
        if (segment.startedBeforeTrip())
            tile.lines << u"Started before trip"_s;
        if (segment.continuesAfterTrip())
            tile.lines << u"Continues after trip"_s;
    } else if (segment.continuesFromEarlier() || segment.continuesLater()) {
        tile.lines << u"Part of a longer stop"_s;
    }
    // A clipped segment also states the whole stop. Its length is taken between the stop's first
    // and last record, so the stop has to hold at least one record.
    if (segment.isClipped())
        tile.lines << u"Full stop · "_s + historyPanelClock(segment.originalStartTime()) + u" – "_s
                + historyPanelClock(segment.originalEndTime()) + u" · "_s
                + historyPanelStopDuration(records.back()->time() - records.front()->time());
    if (!tile.record)
        tile.lines << u"No tracker record within this interval"_s;
    return tile;
}

// Records are compared by pointer, so the selected record must come from the same history as the
// segment. The time test keeps the parts of one stop apart: with a stop from 10:00 to 10:30 cut at
// 10:15, its record of 10:20 selects the second part only.
bool HistoryStopTileText::selects(const HistoryTripStopSegment &segment,
                                  const AssetHistoryRecord *selectedRecord)
{
    const auto records = segment.stop().records();
    return within(selectedRecord, segment.startTime(), segment.endTime())
        && std::ranges::find(records, selectedRecord) != records.end();
}

QString historyTripStopsSummary(const QList<HistoryTripStopSegment> &segments)
{
    if (segments.isEmpty())
        return u"No stops during trip"_s;
    std::chrono::microseconds stopped {0};
    for (const HistoryTripStopSegment &segment : segments)
        stopped += segment.duration();
    return QString::number(segments.size()) + (segments.size() == 1 ? u" stop"_s : u" stops"_s)
        + u" · "_s + historyPanelStopDuration(stopped) + u" stopped"_s;
}

QString historyTripsHeading(const QJsonObject &section, const AssetHistory &history)
{
    const bool ready = section.value(u"state").toString() == u"ready";
    QString trips;
    // The server's own total goes first because the item list can be shorter: with total_items 40
    // and 25 items sent, the heading says 40 trips. While the section is not ready, the trips the
    // history derived are counted instead.
    if (ready && section.contains(u"total_items"))
        trips = historyText(section.value(u"total_items")).value_or(QString());
    else if (ready)
        trips = QString::number(historyPanelMaps(section.value(u"items")).size());
    else
        trips = QString::number(history.summaryTrips().size());
    const std::size_t stops = history.stops().size();
    return trips + (trips == u"1" ? u" trip"_s : u" trips"_s) + u" · "_s + QString::number(stops)
        + (stops == 1 ? u" stop"_s : u" stops"_s);
}

// The order of the checks sets the priority: a ready section silences everything, an error set
// beside it included; then come the error, the server's message, the loading text and the default.
std::optional<QString> historyTripsNotReadyHint(const QJsonObject &section, bool loading,
                                                const std::optional<QString> &error)
{
    if (section.value(u"state").toString() == u"ready")
        return std::nullopt;
    if (error)
        return *error;
    const QString message = historyPanelText(section.value(u"message"));
    if (!message.isEmpty())
        return message;
    if (loading)
        return u"Preparing trip summaries. The calculated preview below uses the loaded tracker "
               "records."_s;
    return u"Calculated preview from the loaded tracker records. Server trip summaries are not "
           "available yet."_s;
}

QJsonObject historyTripsSection(const std::optional<QJsonObject> &analysis)
{
    if (!analysis)
        return {};
    const QJsonValue trips = analysis->value(u"trips");
    if (trips.isObject())
        return trips.toObject();
    return analysis->contains(u"state") ? *analysis : QJsonObject();
}

QString historyTripLocationSignature(const std::optional<QJsonObject> &analysis)
{
    // Unlike historyTripsSection, this takes the reply itself even when it has no state, so items
    // at its top level still count.
    const QJsonObject section = !analysis      ? QJsonObject()
        : analysis->value(u"trips").isObject() ? analysis->value(u"trips").toObject()
                                               : *analysis;
    QStringList items;
    for (const QJsonObject &item : historyPanelMaps(section.value(u"items"))) {
        QJsonArray values;
        for (const char16_t *key :
             {u"id", u"type", u"start", u"end", u"start_address", u"end_address", u"start_lat",
              u"start_lon", u"end_lat", u"end_lon"}) {
            const QJsonValue value = item.value(QStringView(key));
            values.append(value.isUndefined() ? QJsonValue() : value);
        }
        items << compact(values);
    }
    // Sorting the finished strings makes the order of the trips irrelevant, while a changed field,
    // an added trip or a new state gives another signature. Two equal items stay two entries.
    items.sort();
    return compact(
        QJsonArray {section.value(u"state").isUndefined() ? QJsonValue() : section.value(u"state"),
                    QJsonArray::fromStringList(items)});
}
