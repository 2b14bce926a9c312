/*
 * Works out, in the constructor, which operator drove each trip and how sign-ins, trips and stops
 * are ordered. group() returns the index of the sign-in an event belongs to, appending one when
 * none fits; the history's events go in first, so that a trip's operator can join them. The lookup
 * tables and the rows hold indexes into m_signIns, which therefore only grows and keeps its order.
 * After construction the object is only read.
 */
#include "app/history/trips/history_operator_timeline.h"

#include "app/history/records/gauge_time.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Finds candidates only: group() still asks matches() before it joins two events. JSON quoting
// keeps the parts apart, so a comma or quote in a name can't run into the next part.
QString legacyKey(const AssetHistoryOperatorEvent &event)
{
    const QJsonArray key {event.source,
                          event.time ? QJsonValue(historyInstantText(*event.time)) : QJsonValue(),
                          event.name, event.registered};
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

} // namespace

QString HistoryOperatorSignIn::appliesTo() const
{
    if (tripNumbers.isEmpty())
        return u"No trips started under this sign-in in this range"_s;
    if (tripNumbers.size() == 1)
        return u"Applies to trip "_s + QString::number(tripNumbers.front());
    QStringList numbers;
    for (const int number : tripNumbers)
        numbers << QString::number(number);
    return u"Applies to trips "_s + numbers.join(u", "_s);
}

HistoryOperatorTimeline::HistoryOperatorTimeline(const QList<HistoryTripStopEntry> &entries,
                                                 const AssetHistory &history,
                                                 const AssetHistoryWindow &window)
{
    for (const AssetHistoryOperatorEvent &event : history.operatorEvents())
        group(event, false);
    for (const HistoryTripStopEntry &entry : entries) {
        if (entry.isStop())
            continue;
        std::optional<AssetHistoryOperatorEvent> found;
        if (entry.summary)
            found = history.operatorForSummary(*entry.summary);
        else if (entry.trip)
            found = history.operatorAt(entry.trip->startTime());
        m_operatorByTrip.insert(entry.tripNumber, found);
        if (!found)
            continue;
        // Only a summary's operator may replace a group's event. group() can append to m_signIns
        // and move its elements, so the sign-in is reached by index afterwards, not by a reference
        // held across the call.
        const int index = group(*found, entry.summary.has_value());
        m_signIns[std::size_t(index)].tripNumbers.append(entry.tripNumber);
        m_signInByTrip.insert(entry.tripNumber, index);
    }
    struct Sorted
    {
        Row row;
        // Breaks ties within one kind of row: sign-ins count the shown ones, entries use their
        // place in the list. The two numberings overlap, but the kinds are told apart first.
        int order;
    };
    QList<Sorted> sorted;
    int shown = 0;
    for (std::size_t i = 0; i < m_signIns.size(); ++i) {
        HistoryOperatorSignIn &signIn = m_signIns[i];
        if (!signIn.event.time)
            continue;
        signIn.carriedIn = *signIn.event.time < window.start();
        // For a window from 08:00 to 17:00, a sign-in at 07:30 is kept only with trips, one at
        // 17:00 is kept, and one at 17:01 is dropped even if it has trips.
        const bool keep
            = signIn.carriedIn ? !signIn.tripNumbers.isEmpty() : *signIn.event.time <= window.end();
        if (keep)
            sorted.append({{signIn.event.time, -1, int(i)}, shown++});
    }
    for (int i = 0; i < entries.size(); ++i)
        sorted.append({{entries[i].startTime, i, -1}, i});
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted &a, const Sorted &b) {
        // Past this test both rows have a time or both lack one, so the next test may read b's
        // time after checking only a's.
        if (a.row.time.has_value() != b.row.time.has_value())
            return a.row.time.has_value();
        if (a.row.time && *a.row.time != *b.row.time)
            return *a.row.time < *b.row.time;
        const bool aSignIn = a.row.signIn >= 0;
        if (aSignIn != (b.row.signIn >= 0))
            return aSignIn;
        return a.order < b.order;
    });
    for (const Sorted &each : sorted)
        m_rows.append(each.row);
}

int HistoryOperatorTimeline::group(const AssetHistoryOperatorEvent &event, bool authoritative)
{
    // Swaps the event and keeps the trips collected so far. An event without a time is not
    // adopted, as the sign-in could lose its row.
    const auto adopt = [&](int index) {
        if (authoritative && event.time)
            m_signIns[std::size_t(index)].event = event;
    };
    if (event.id) {
        if (const auto found = m_byId.constFind(*event.id); found != m_byId.cend()) {
            adopt(*found);
            return *found;
        }
    }
    const QString key = legacyKey(event);
    // An event with an id may join only a group that has none yet, so matching events with ids 7
    // and 8 stay two sign-ins. One without an id may join either kind, and the first match wins.
    const QList<int> candidates
        = event.id ? m_withoutIdByLegacyKey.value(key) : m_byLegacyKey.value(key);
    for (const int index : candidates) {
        if (!m_signIns[std::size_t(index)].event.matches(event))
            continue;
        adopt(index);
        if (event.id) {
            m_byId.insert(*event.id, index);
            m_withoutIdByLegacyKey[key].removeAll(index);
        }
        return index;
    }
    const int index = int(m_signIns.size());
    m_signIns.push_back({event, {}, false});
    if (event.id)
        m_byId.insert(*event.id, index);
    m_byLegacyKey[key].append(index);
    if (!event.id)
        m_withoutIdByLegacyKey[key].append(index);
    return index;
}

std::optional<AssetHistoryOperatorEvent> HistoryOperatorTimeline::operatorFor(int tripNumber) const
{
    return m_operatorByTrip.value(tripNumber);
}

std::optional<QString> HistoryOperatorTimeline::relationFor(int tripNumber) const
{
    const std::optional<AssetHistoryOperatorEvent> found = m_operatorByTrip.value(tripNumber);
    const auto signIn = m_signInByTrip.constFind(tripNumber);
    if (!found || !found->time || signIn == m_signInByTrip.cend())
        return std::nullopt;
    const HistoryOperatorSignIn &group = m_signIns[std::size_t(*signIn)];
    if (group.tripNumbers.isEmpty())
        return std::nullopt;
    // With trips 2, 3 and 5 in one group, trip 2 gets one of these two texts, and 3 and 5 get
    // "Same sign-in as trip 2".
    if (tripNumber == group.tripNumbers.front())
        return group.carriedIn ? u"Sign-in carried into this range"_s
                               : u"First trip in this range for this sign-in"_s;
    return u"Same sign-in as trip "_s + QString::number(group.tripNumbers.front());
}

QString HistoryOperatorTimeline::sourceLabel(const AssetHistoryOperatorEvent &event)
{
    if (event.sourceLabel)
        return *event.sourceLabel;
    if (event.source == u"prestart")
        return u"Pre-start"_s;
    if (event.source == u"driverid")
        return u"Driver ID"_s;
    if (event.source.isEmpty())
        return u"Unknown"_s;
    return event.source;
}

std::optional<QString>
HistoryOperatorTimeline::prestartStatus(const AssetHistoryOperatorEvent &event)
{
    if (event.source != u"prestart" || !event.preStartStatus)
        return std::nullopt;
    static const QHash<QString, QString> kStatuses {{u"0"_s, u"Not submitted"_s},
                                                    {u"1"_s, u"Failed"_s},
                                                    {u"2"_s, u"In use"_s},
                                                    {u"3"_s, u"Completed"_s}};
    // Looked up as text: "3" is found, "03" is not.
    const auto found = kStatuses.constFind(*event.preStartStatus);
    return found == kStatuses.cend() ? std::nullopt : std::optional(*found);
}
