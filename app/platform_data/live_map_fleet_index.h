#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <string>
#include <vector>

// Where each asset of a fleet lies, by the UTF-8 of its id. The stream's
// every entry is looked up here: in flat arrays of tags, ends and ids, a
// probe reads a few bytes in memory it shares with the other ids, where a
// hash of strings reads a key of its own elsewhere for every probe.
class LiveMapFleetIndex
{
public:
    // Forgets every id, with room for `count` of them.
    void reset(qsizetype count);
    // The place of `id`, or -1.
    qsizetype find(QByteArrayView id) const;
    // Asks for the memory that find(id) reads first, ahead of it.
    void prefetch(QByteArrayView id) const;
    // The place of `id`, which is the next one (the number of ids so far)
    // when it is new.
    qsizetype add(QByteArrayView id);

private:
    struct Slot
    {
        // The hash's upper half, which most probes of other ids stop at.
        quint32 tag = 0;
        // The place plus one; none in an empty slot.
        quint32 placePlusOne = 0;
    };

    static size_t hashOf(QByteArrayView id);
    QByteArrayView idAt(quint32 place) const;
    // The slot that holds `id`, or the empty one where it would go.
    const Slot &slotOf(QByteArrayView id, size_t hash) const;
    void grow();

    // A power of two, at most 70% taken.
    std::vector<Slot> m_slots;
    std::string m_ids;
    // Where the id of each place ends in `m_ids`.
    std::vector<quint32> m_ends;
};
