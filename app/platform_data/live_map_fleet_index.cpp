/*
 * Gives each id a place, numbered in the order ids are added, through an open-addressing hash
 * table whose slots refer to ids stored end to end in one string. Finding and adding share one
 * walk, from the hash's low bits to the id or the first empty slot. Growing rebuilds only the
 * slots from the stored ids, so places hold until reset().
 */
#include "app/platform_data/live_map_fleet_index.h"

#include <QHashFunctions>

#include <algorithm>

void LiveMapFleetIndex::reset(qsizetype count)
{
    std::size_t slots = 16;
    // Doubling from 16 keeps the size a power of two, which the masks rely on. For 100 ids, 128
    // slots fall short (896 < 1000), so 256 are taken.
    while (slots * 7 < std::size_t(count) * 10)
        slots *= 2;
    m_slots.assign(slots, Slot());
    m_ids.clear();
    m_ends.clear();
    m_ends.reserve(std::size_t(count));
}

size_t LiveMapFleetIndex::hashOf(QByteArrayView id)
{
    return qHash(id, QHashSeed::globalSeed());
}

QByteArrayView LiveMapFleetIndex::idAt(quint32 place) const
{
    const quint32 start = place == 0 ? 0 : m_ends[place - 1];
    return QByteArrayView(m_ids.data() + start, qsizetype(m_ends[place] - start));
}

const LiveMapFleetIndex::Slot &LiveMapFleetIndex::slotOf(QByteArrayView id, size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const auto tag = quint32(quint64(hash) >> 32);
    // Ends because add() keeps some slots empty.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = m_slots[at];
        if (slot.placePlusOne == 0 || (slot.tag == tag && idAt(slot.placePlusOne - 1) == id))
            return slot;
    }
}

void LiveMapFleetIndex::prefetch(QByteArrayView id) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hashOf(id) & (m_slots.size() - 1)]);
}

qsizetype LiveMapFleetIndex::find(QByteArrayView id) const
{
    if (m_slots.empty())
        return -1;
    return qsizetype(slotOf(id, hashOf(id)).placePlusOne) - 1;
}

qsizetype LiveMapFleetIndex::add(QByteArrayView id)
{
    // Runs before slotOf(), as growing would leave its reference dangling. With 16 slots the
    // twelfth id triggers it: 120 > 112.
    if (m_slots.empty() || (m_ends.size() + 1) * 10 > m_slots.size() * 7)
        grow();
    const size_t hash = hashOf(id);
    const Slot &found = slotOf(id, hash);
    if (found.placePlusOne != 0)
        return found.placePlusOne - 1;
    m_ids.append(id.data(), std::size_t(id.size()));
    m_ends.push_back(quint32(m_ids.size()));
    m_slots[std::size_t(&found - m_slots.data())]
        = {quint32(quint64(hash) >> 32), quint32(m_ends.size())};
    return qsizetype(m_ends.size()) - 1;
}

void LiveMapFleetIndex::grow()
{
    std::vector<Slot> slots(std::max<std::size_t>(16, m_slots.size() * 2));
    m_slots.swap(slots);
    const std::size_t mask = m_slots.size() - 1;
    for (quint32 place = 0; place < m_ends.size(); ++place) {
        const size_t hash = hashOf(idAt(place));
        std::size_t at = hash & mask;
        // Stored ids are distinct, so an empty slot is all to look for.
        while (m_slots[at].placePlusOne != 0)
            at = (at + 1) & mask;
        m_slots[at] = {quint32(quint64(hash) >> 32), place + 1};
    }
}
