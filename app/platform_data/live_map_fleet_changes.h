#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// Which places of a live fleet changed at which revision, so that whoever
// derived something from the fleet at an older revision can catch up on
// the records that changed since instead of reading the whole fleet again.
// Each revision's changes are logged after every older one's.
class LiveMapFleetChanges
{
public:
    // A fleet of other assets, or in another order, at `revision`: nothing
    // older can be caught up on.
    void reset(quint64 revision);
    // The record at `place` changes at `revision`, no older than any
    // logged before.
    void add(quint64 revision, qsizetype place);
    // The places whose records changed after `revision`, each once and in
    // ascending order; none when the fleet was replaced since or the log no
    // longer reaches back that far.
    std::optional<std::vector<qsizetype>> since(quint64 revision) const;

private:
    // A stream of thousands of updates a second fills this in seconds;
    // holders catch up more often than that.
    static constexpr std::size_t kCapacity = 1 << 16;

    struct Entry
    {
        quint64 revision;
        qsizetype place;
    };

    std::vector<Entry> m_entries;
    // Every change after this revision is logged.
    quint64 m_complete = 0;
};
