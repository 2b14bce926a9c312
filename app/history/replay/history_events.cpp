#include "app/history/replay/history_events.h"

#include <QStringList>

#include <algorithm>

namespace {

bool reasonIs(const AssetHistoryRecord &record, std::initializer_list<QStringView> codes)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&](QStringView code) { return record.hasEventReason(code); });
}

// Which records belong to a stop, by their place in the history.
std::vector<bool> stopMembers(const AssetHistory &history)
{
    std::vector<bool> members(history.records().size());
    for (const AssetHistoryStop &stop : history.stops()) {
        for (const AssetHistoryRecord *record : stop.records())
            members[static_cast<std::size_t>(history.indexOf(record))] = true;
    }
    return members;
}

} // namespace

QString historyEventFilterName(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return QStringLiteral("ignition");
    case HistoryEventFilter::stops:
        return QStringLiteral("stops");
    case HistoryEventFilter::speeding:
        return QStringLiteral("speeding");
    case HistoryEventFilter::noGps:
        break;
    }
    return QStringLiteral("noGps");
}

QString historyEventFilterLabel(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return QStringLiteral("Ignition changes");
    case HistoryEventFilter::stops:
        return QStringLiteral("Stops");
    case HistoryEventFilter::speeding:
        return QStringLiteral("Speeding");
    case HistoryEventFilter::noGps:
        break;
    }
    return QStringLiteral("No GPS fix");
}

HistoryEventIcon historyEventFilterIcon(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return HistoryEventIcon::ignitionKey;
    case HistoryEventFilter::stops:
        return HistoryEventIcon::stopSign;
    case HistoryEventFilter::speeding:
        return HistoryEventIcon::speedometer;
    case HistoryEventFilter::noGps:
        break;
    }
    return HistoryEventIcon::gpsOff;
}

QRgb historyEventFilterColour(HistoryEventFilter filter)
{
    switch (filter) {
    case HistoryEventFilter::ignition:
        return 0xFF22C55E;
    case HistoryEventFilter::stops:
        return 0xFFB91C1C;
    case HistoryEventFilter::speeding:
        return 0xFFF97316;
    case HistoryEventFilter::noGps:
        break;
    }
    return 0xFF9CA3AF;
}

QString HistoryEventFilters::key() const
{
    QStringList names;
    for (const HistoryEventFilter filter : values())
        names.append(historyEventFilterName(filter));
    return names.join(u',');
}

std::vector<HistoryEventFilter> HistoryEventFilters::values() const
{
    std::vector<HistoryEventFilter> filters;
    for (const HistoryEventFilter filter : historyEventFilters) {
        if (contains(filter))
            filters.push_back(filter);
    }
    return filters;
}

bool historyRecordHasGpsFix(const AssetHistoryRecord &record)
{
    if (!record.hasPosition())
        return false;
    const QString status = record.fixStatusText();
    return status != u"0" && status != u"1" && status != u"5";
}

bool historyRecordIsIgnitionEvent(const AssetHistoryRecord &record,
                                  const AssetHistoryRecord *previous)
{
    return reasonIs(record, {u"1", u"3"})
        || (previous != nullptr && previous->ignition() != record.ignition());
}

HistoryEventIndex::HistoryEventIndex(AssetHistory history)
    : m_history(std::move(history))
{
    const std::vector<AssetHistoryRecord> &records = m_history.records();
    m_filters.resize(static_cast<std::size_t>(records.size()));
    const std::vector<bool> inStops = stopMembers(m_history);
    const AssetHistoryRecord *previous = nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AssetHistoryRecord &record = records[i];
        HistoryEventFilters &filters = m_filters[i];
        if (historyRecordIsIgnitionEvent(record, previous))
            filters.insert(HistoryEventFilter::ignition);
        if (record.idleStatus() || reasonIs(record, {u"19", u"20", u"55"}) || inStops[i])
            filters.insert(HistoryEventFilter::stops);
        if (reasonIs(record, {u"51"}))
            filters.insert(HistoryEventFilter::speeding);
        if (!historyRecordHasGpsFix(record))
            filters.insert(HistoryEventFilter::noGps);
        for (const HistoryEventFilter filter : historyEventFilters) {
            if (filters.contains(filter))
                ++m_counts[static_cast<std::size_t>(filter)];
        }
        previous = &record;
    }
}

HistoryEventFilters HistoryEventIndex::filtersOf(const AssetHistoryRecord &record) const
{
    const qsizetype index = m_history.indexOf(&record);
    return index < 0 ? HistoryEventFilters() : m_filters[static_cast<std::size_t>(index)];
}

bool HistoryEventIndex::matches(const AssetHistoryRecord &record, HistoryEventFilters filters) const
{
    return filters.isEmpty() || filtersOf(record).intersects(filters);
}
