/*
 * Keeps a bounded log of changed places, ordered by revision, and answers what changed after a
 * given one.
 */
#include "app/platform_data/live_map_fleet_changes.h"

#include <algorithm>

void LiveMapFleetChanges::reset(quint64 revision)
{
    m_entries.clear();
    m_complete = revision;
}

void LiveMapFleetChanges::add(quint64 revision, qsizetype place)
{
    if (m_entries.size() == kCapacity) {
        // The older half goes; the revision it ended at bounds what can be
        // answered.
        const auto kept = m_entries.begin() + std::ptrdiff_t(kCapacity / 2);
        // If the last dropped entry has revision 500, since(500) can still be answered, but
        // since(499) returns none.
        m_complete = std::max(m_complete, std::prev(kept)->revision);
        m_entries.erase(m_entries.begin(), kept);
    }
    m_entries.push_back({revision, place});
}

std::optional<std::vector<qsizetype>> LiveMapFleetChanges::since(quint64 revision) const
{
    if (revision < m_complete)
        return std::nullopt;
    // Revisions ascend in the log, so a binary search finds the first entry newer than the given
    // revision; entries at that revision itself are left out.
    const auto first = std::upper_bound(
        m_entries.cbegin(), m_entries.cend(), revision,
        [](quint64 wanted, const Entry &entry) { return wanted < entry.revision; });
    std::vector<qsizetype> places;
    places.reserve(std::size_t(m_entries.cend() - first));
    for (auto entry = first; entry != m_entries.cend(); ++entry)
        places.push_back(entry->place);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}
