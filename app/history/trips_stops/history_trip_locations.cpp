/*
 * Works out where a trip starts and finishes and which history record marks that point, and looks
 * up addresses for places without one. A trip with a server summary takes its place from the
 * summary, and the history's own trips fill gaps only when one matches the summary exactly; a trip
 * without a summary uses its own records. The repository at the end answers from the recorded
 * address when there is one and otherwise asks the activity location repository, until it is
 * disposed or its owner's check says no.
 */
#include "app/history/trips_stops/history_trip_locations.h"

#include "app/history/records/gauge_time.h"
#include "app/platform_data/live_map_exception.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Counted before trimming; a longer address is dropped whole, not cut.
constexpr qsizetype kAddressLimit = 1000;

// Compares at five decimals. 52.123456 and 52.123458 both round to 5212346 and match, while
// 52.123454 rounds to 5212345 and does not, although it is just as close to the first.
bool sameCoordinate(double a, double b)
{
    // std::round takes halves away from zero.
    return std::round(a * 100000.0) == std::round(b * 100000.0);
}

// The trips section's instants: zoneless text is UTC.
std::optional<HistoryInstant> summaryTime(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    // A text ending in 08:00:00 gets a Z, while one ending in 08:00:00+02:00 or +0200 keeps its
    // own offset.
    static const QRegularExpression zone(u"(Z|[+-]\\d\\d:?\\d\\d)$"_s);
    QString text = value.toString();
    if (!zone.match(text).hasMatch())
        text += u'Z';
    return historyParseTime(QJsonValue(text));
}

std::optional<AssetHistoryTripType> summaryType(const QJsonObject &summary)
{
    const QJsonValue type = summary.value(u"type");
    if (type == u"ignition"_s)
        return AssetHistoryTripType::ignition;
    if (type == u"movement"_s)
        return AssetHistoryTripType::movement;
    return std::nullopt;
}

// The window wins over the records. Without a window the trip must have at least one record, as
// front is taken unchecked.
HistoryInstant tripStart(const AssetHistoryTrip &trip)
{
    if (trip.window())
        return trip.window()->start();
    return trip.records().front()->time();
}

// Prefers the closing record to the last of the trip's own records, which must not be empty when
// there is no closing record.
const AssetHistoryRecord *finishRecord(const AssetHistoryTrip &trip)
{
    return trip.closingRecord() ? trip.closingRecord() : trip.records().back();
}

HistoryInstant tripEnd(const AssetHistoryTrip &trip)
{
    if (trip.window())
        return trip.window()->end();
    return finishRecord(trip)->time();
}

// Finds the history trip with the summary's type and exactly its start and end, and returns its
// first or finishing record. Gives null when a time or the type can't be read, or when the end is
// not after the start.
const AssetHistoryRecord *exactBoundaryRecord(const QJsonObject &summary,
                                              const AssetHistory &history, bool finish)
{
    const std::optional<HistoryInstant> start = summaryTime(summary.value(u"start"));
    const std::optional<HistoryInstant> end = summaryTime(summary.value(u"end"));
    const std::optional<AssetHistoryTripType> type = summaryType(summary);
    if (!start || !end || *end <= *start || !type)
        return nullptr;
    for (const AssetHistoryTrip &trip : history.summaryTrips()) {
        if (trip.type() != *type || tripStart(trip) != *start || tripEnd(trip) != *end)
            continue;
        // A window can reach beyond the records: if it starts at 08:00 and the first record is
        // from 08:02, that record does not mark the start and the search goes on. Callers also
        // rely on the position check, since they dereference the coordinates.
        const AssetHistoryRecord *record = finish ? finishRecord(trip) : trip.records().front();
        if (record->time() == (finish ? *end : *start) && record->hasPosition())
            return record;
    }
    return nullptr;
}

AssetActivityLocation summaryLocation(const QJsonObject &summary, bool finish)
{
    AssetActivityLocation location;
    location.label = finish ? u"Finish"_s : u"Start"_s;
    location.latitude = historyNumber(summary.value(finish ? u"end_lat" : u"start_lat"));
    location.longitude = historyNumber(summary.value(finish ? u"end_lon" : u"start_lon"));
    return location;
}

const AssetHistoryRecord *localBoundaryRecord(const HistoryTripStopEntry &entry, bool finish)
{
    if (!entry.trip)
        return nullptr;
    return finish ? finishRecord(*entry.trip) : entry.trip->records().front();
}

// Null means that no record can stand for this end of the trip. With a summary, a record matched
// by time must also lie at the summary's place.
const AssetHistoryRecord *tripBoundaryRecord(const HistoryTripStopEntry &entry,
                                             const AssetHistory &history, bool finish)
{
    if (!entry.summary) {
        const AssetHistoryRecord *record = localBoundaryRecord(entry, finish);
        return record && record->hasPosition() ? record : nullptr;
    }
    const AssetHistoryRecord *record = exactBoundaryRecord(*entry.summary, history, finish);
    const AssetActivityLocation place = summaryLocation(*entry.summary, finish);
    // Without coordinates in the summary there is nothing to contradict the match in time, so the
    // record stands.
    if (!record || !place.hasPosition())
        return record;
    const bool samePlace = sameCoordinate(*place.latitude, *record->latitude())
        && sameCoordinate(*place.longitude, *record->longitude());
    return samePlace ? record : nullptr;
}

// Unlike tripBoundaryRecord this returns a location in every case, with address and coordinates
// left unset where nothing supplies them.
AssetActivityLocation tripBoundaryLocation(const HistoryTripStopEntry &entry,
                                           const AssetHistory &history, bool finish)
{
    if (!entry.summary) {
        AssetActivityLocation location;
        location.label = finish ? u"Finish"_s : u"Start"_s;
        if (const AssetHistoryRecord *record = localBoundaryRecord(entry, finish)) {
            location.address = historyRecordedAddress(record->address());
            location.latitude = record->latitude();
            location.longitude = record->longitude();
        }
        return location;
    }
    AssetActivityLocation location = summaryLocation(*entry.summary, finish);
    location.address
        = historyRecordedAddress(entry.summary->value(finish ? u"end_address" : u"start_address"));
    // A summary with a position is used as it is; a missing address is not borrowed from the
    // record, whose place may differ.
    if (location.hasPosition())
        return location;
    const AssetHistoryRecord *record = exactBoundaryRecord(*entry.summary, history, finish);
    if (!location.address && record)
        location.address = historyRecordedAddress(record->address());
    // Both coordinates are replaced together, so a lone latitude from the summary is not paired
    // with the record's longitude. Without a record both end up unset.
    location.latitude = record ? record->latitude() : std::nullopt;
    location.longitude = record ? record->longitude() : std::nullopt;
    return location;
}

} // namespace

std::optional<QString> historyRecordedAddress(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // The explicit optional picks the other overload; a bare QString converts to either parameter
    // type and the call would be ambiguous.
    return historyRecordedAddress(std::optional(value.toString()));
}

std::optional<QString> historyRecordedAddress(const std::optional<QString> &value)
{
    if (!value || value->size() > kAddressLimit)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

AssetActivityLocation historyTripStartLocation(const HistoryTripStopEntry &entry,
                                               const AssetHistory &history)
{
    return tripBoundaryLocation(entry, history, false);
}

AssetActivityLocation historyTripFinishLocation(const HistoryTripStopEntry &entry,
                                                const AssetHistory &history)
{
    return tripBoundaryLocation(entry, history, true);
}

const AssetHistoryRecord *historyTripStartRecord(const HistoryTripStopEntry &entry,
                                                 const AssetHistory &history)
{
    return tripBoundaryRecord(entry, history, false);
}

const AssetHistoryRecord *historyTripFinishRecord(const HistoryTripStopEntry &entry,
                                                  const AssetHistory &history)
{
    return tripBoundaryRecord(entry, history, true);
}

AssetActivityLocation historyStopLocation(const HistoryTripStopSegment &segment)
{
    AssetActivityLocation location;
    location.label = u"Stop"_s;
    location.address = historyRecordedAddress(segment.stop().address());
    location.latitude = segment.stop().latitude();
    location.longitude = segment.stop().longitude();
    return location;
}

HistoryTripLocationRepository::HistoryTripLocationRepository(
    LiveMapApi &api, std::function<bool()> isCurrent, NativeAssetActivityLocationOptions options)
    : m_isCurrent(std::move(isCurrent))
    , m_disposed(std::make_shared<bool>(false))
{
    // The check captures the flag weakly and a copy of the callback instead of this, so it can
    // still be called once the repository is gone and then answers false. The copy comes from the
    // member because the parameter has been moved from.
    const std::weak_ptr<bool> disposed = m_disposed;
    const std::function<bool()> current = m_isCurrent;
    m_places = std::make_unique<NativeAssetActivityLocationRepository>(
        api,
        [disposed, current] {
            const std::shared_ptr<bool> alive = disposed.lock();
            return alive && !*alive && current();
        },
        std::nullopt, std::move(options));
}

HistoryTripLocationRepository::~HistoryTripLocationRepository()
{
    dispose();
}

QCoro::Task<std::optional<QString>>
HistoryTripLocationRepository::resolve(AssetActivityLocation location)
{
    // Comes before the recorded address, so a disposed repository refuses even places that need no
    // look-up. The exception reaches the caller when it awaits the task.
    if (*m_disposed || !m_isCurrent())
        throw LiveMapException(u"Trips are no longer visible."_s);
    if (std::optional<QString> recorded = historyRecordedAddress(location.address))
        co_return recorded;
    if (!location.hasPosition())
        co_return std::nullopt;
    // The places repository takes whole activity items, so the single location is wrapped in one;
    // only the location comes from the caller, and only the first result is read.
    AssetActivityItem item;
    item.id = u"history-trip-location"_s;
    item.kind = AssetActivityKind::trip;
    item.title = u"Trip location"_s;
    item.occurredAt = HistoryInstant {};
    item.source = AssetActivitySource::platform;
    item.recordedLocations = {std::move(location)};
    const QList<ResolvedAssetActivityLocation> resolved
        = co_await m_places->resolve(std::move(item));
    if (resolved.isEmpty())
        co_return std::nullopt;
    std::optional<QString> address = resolved.front().address;
    co_return address;
}

void HistoryTripLocationRepository::dispose()
{
    // The destructor calls this again after an explicit dispose, so a second call does nothing.
    // The flag is set before the inner dispose, so the check already answers false while that
    // runs.
    if (*m_disposed)
        return;
    *m_disposed = true;
    m_places->dispose();
}
