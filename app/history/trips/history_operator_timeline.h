#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/records/history_trip_stop_timeline.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// One operator sign-in as the trips view shows it: the event that stands
// for it (a trip summary's operator, which the server vouches for, replaces
// a history event that describes the same sign-in) and the trips started
// under it.
struct HistoryOperatorSignIn
{
    AssetHistoryOperatorEvent event;
    // Ascending: trips are met in timeline order.
    QList<int> tripNumbers;
    // Signed in before the window's start.
    bool carriedIn = false;

    // "Applies to trips 1, 2, 3", or that no trip started under it.
    QString appliesTo() const;
};

// Who drove each trip of a trips view, and where the sign-ins stand among
// its trips and stops: events describing one sign-in (the history's, which
// may lack an id, and the trip summaries' snapshots) share one group; a
// group shows when it has a time inside the window, or before it with trips
// in it. Computed once for one list of entries; holds copies of what it
// needs.
class HistoryOperatorTimeline
{
public:
    struct Row
    {
        std::optional<HistoryInstant> time;
        // -1 for a sign-in row.
        int entry = -1;
        // -1 for an entry row.
        int signIn = -1;
    };

    // `entries` are a trip-stop timeline's grouped entries.
    HistoryOperatorTimeline(const QList<HistoryTripStopEntry> &entries, const AssetHistory &history,
                            const AssetHistoryWindow &window);

    // In time order, rows without a time last; a sign-in before a trip
    // that starts at its instant.
    const QList<Row> &rows() const { return m_rows; }
    const HistoryOperatorSignIn &signIn(int index) const { return m_signIns[std::size_t(index)]; }
    // The sign-in in force at a trip's start, if any.
    std::optional<AssetHistoryOperatorEvent> operatorFor(int tripNumber) const;
    // "First trip in this range for this sign-in" and the like; none
    // without an operator with a time.
    std::optional<QString> relationFor(int tripNumber) const;

    // The event's own label, else "Pre-start", "Driver ID", "Unknown" or the
    // source as sent.
    static QString sourceLabel(const AssetHistoryOperatorEvent &event);
    // A pre-start's status: "Not submitted", "Failed", "In use",
    // "Completed"; none for another status or source.
    static std::optional<QString> prestartStatus(const AssetHistoryOperatorEvent &event);

private:
    int group(const AssetHistoryOperatorEvent &event, bool authoritative);

    std::vector<HistoryOperatorSignIn> m_signIns;
    QHash<QString, int> m_byId;
    QHash<QString, QList<int>> m_byLegacyKey;
    QHash<QString, QList<int>> m_withoutIdByLegacyKey;
    QHash<int, int> m_signInByTrip;
    QHash<int, std::optional<AssetHistoryOperatorEvent>> m_operatorByTrip;
    QList<Row> m_rows;
};
