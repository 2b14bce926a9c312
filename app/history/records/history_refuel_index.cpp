#include "app/history/records/history_refuel_index.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono;

struct FuelReading
{
    HistoryInstant time;
    double litres;
};

std::optional<double> firstLitres(const AssetHistoryCanRecord &record)
{
    for (const QStringView name :
         {u"Fuel Level (L)", u"Fuel Level (OEM)", u"Fuel Level (Real)", u"OBD Fuel Level, L"}) {
        if (const std::optional<double> litres = record.fieldNumber(name); litres && *litres > 0)
            return litres;
    }
    return std::nullopt;
}

double roundLitres(double litres)
{
    return QString::number(litres, 'f', 2).toDouble();
}

// The records are in time order: the nearest is the first at or after
// `time` or the one before it, and on a tie the one before (the earlier of
// equally near records in the list). Of several records at one time the
// first counts.
const AssetHistoryRecord *nearestPosition(const std::vector<const AssetHistoryRecord *> &records,
                                          HistoryInstant time)
{
    if (records.empty())
        return nullptr;
    const auto after = std::lower_bound(
        records.cbegin(), records.cend(), time,
        [](const AssetHistoryRecord *record, HistoryInstant at) { return record->time() < at; });
    if (after == records.cbegin())
        return *after;
    auto before = std::prev(after);
    if (after == records.cend() || time - (*before)->time() <= (*after)->time() - time) {
        const HistoryInstant at = (*before)->time();
        while (before != records.cbegin() && (*std::prev(before))->time() == at)
            --before;
        return *before;
    }
    return *after;
}

} // namespace

HistoryRefuelIndex::HistoryRefuelIndex(AssetHistory history)
    : m_history(std::move(history))
{
    std::vector<FuelReading> readings;
    std::vector<double> samples;
    for (const AssetHistoryCanRecord &record : m_history.canRecords()) {
        const std::optional<double> litres = firstLitres(record);
        if (!litres)
            continue;
        readings.push_back({record.time(), *litres});
        int kept = 0;
        double percentage = 0;
        for (const QStringView name : {u"Fuel Level", u"OBD fuel level"}) {
            const std::optional<double> value = record.fieldNumber(name);
            if (value && *value > 0 && *value <= 100) {
                ++kept;
                percentage = *value;
            }
        }
        if (samples.size() < 51 && kept == 1 && percentage >= 10)
            samples.push_back(*litres * 100 / percentage);
    }
    if (samples.size() >= 3) {
        std::sort(samples.begin(), samples.end());
        const double median = samples[samples.size() / 2];
        if (median >= 20 && median <= 5000)
            m_tankCapacityLitres = std::round(median / 10) * 10;
    }

    constexpr microseconds kLongestGap = minutes(30);
    constexpr microseconds kLongestDip = minutes(15);
    std::vector<std::pair<std::size_t, std::size_t>> rises;
    std::optional<std::pair<std::size_t, std::size_t>> open;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const FuelReading &reading = readings[i];
        if (open) {
            auto &[first, peak] = *open;
            if (reading.time - readings[i - 1].time > kLongestGap) {
                rises.push_back(*open);
                open.reset();
            } else if (reading.litres > readings[peak].litres) {
                peak = i;
                continue;
            } else if (reading.litres > readings[first].litres
                       && reading.time - readings[peak].time <= kLongestDip) {
                continue;
            } else {
                rises.push_back(*open);
                open.reset();
            }
        }
        if (reading.litres > readings[i - 1].litres)
            open = std::pair(i - 1, i);
    }
    if (open)
        rises.push_back(*open);

    for (const auto &[first, peak] : rises) {
        const double before = readings[first].litres;
        const double after = readings[peak].litres;
        const double threshold = m_tankCapacityLitres
            ? std::min(60.0, std::max(8.0, 0.1 * *m_tankCapacityLitres))
            : std::min(60.0, std::max(20.0, 0.1 * after));
        if (after - before < threshold)
            continue;
        m_events.push_back({int(first), readings[first].time, readings[peak].time,
                            roundLitres(before), roundLitres(after), roundLitres(after - before),
                            nearestPosition(m_history.positionedRecords(), readings[peak].time)});
    }
}

std::vector<HistoryRefuelEvent> HistoryRefuelIndex::inWindow(const AssetHistoryWindow &window) const
{
    std::vector<HistoryRefuelEvent> inside;
    if (window.end() <= window.start())
        return inside;
    for (const HistoryRefuelEvent &event : m_events) {
        if (event.endTime >= window.start() && event.endTime <= window.end())
            inside.push_back(event);
    }
    return inside;
}
