/*
 * Keeps the filtered fleet list from one update to the next and, when only records changed, writes
 * the newer ones into their old places. An update tries the patch first; that gives up as soon as
 * an asset would enter, leave or move, and the whole scope is then filtered again. Two numberings
 * are in play: a source place indexes the scope's assets, a candidate place indexes the filtered
 * list, and a table built on demand maps the first to the second. Patches move nothing, so the
 * table outlives them until the next full update.
 */
#include "app/fleet_panel/fleet_candidate_cache.h"

#include "app/platform_data/live_map_record_release.h"

#include <QHash>

FleetCandidateChange FleetCandidateCache::update(const MapFleetScope &scope,
                                                 const MapFleetFilters &filters, bool recordsOnly,
                                                 const std::vector<qsizetype> *changed)
{
    FleetCandidateChange change;
    MapFleetFilters key = keyOf(filters);
    // The key leaves out the clock, so equal keys do not show that the passing of time changed
    // nothing: that is asked separately.
    if (recordsOnly && m_filters == key && MapFleetScope::candidatesHoldOverTime(filters)
        && patch(scope, filters, changed, change.replaced)) {
        change.full = false;
        return change;
    }
    m_candidates = scope.filteredCandidates(filters);
    m_source = scope.assets();
    // Kept apart from the list because a patch that was told the changed places empties m_source.
    m_sourceSize = m_source.size();
    m_filters = std::move(key);
    m_places.reset();
    m_spare.clear();
    m_spareBehind.clear();
    // A patch that gave up halfway may have left places here.
    change.replaced.clear();
    return change;
}

MapFleetFilters FleetCandidateCache::keyOf(const MapFleetFilters &filters)
{
    MapFleetFilters key = filters;
    key.now = {};
    return key;
}

// Checks every changed record before it touches the candidates, so a false return leaves them as
// they were for the full update.
bool FleetCandidateCache::patch(const MapFleetScope &scope, const MapFleetFilters &filters,
                                const std::vector<qsizetype> *changedPlaces,
                                QList<qsizetype> &replaced)
{
    const QList<LiveMapAsset> &source = scope.assets();
    if (source.size() != m_sourceSize)
        return false;
    // Found from the source the candidates were taken from, before it goes.
    const std::vector<qsizetype> &places = candidatePlaces();
    QList<qsizetype> changed;
    if (changedPlaces) {
        // The fleet vouches for the other places: the same records.
        changed.reserve(qsizetype(changedPlaces->size()));
        for (qsizetype at : *changedPlaces) {
            if (at < 0 || at >= source.size())
                return false;
            changed.append(at);
        }
    } else {
        // Records nothing merged into since are still shared with ours.
        if (source.size() != m_source.size())
            return false;
        // After a patch that was told its places m_source is empty, so a non-empty fleet fails the
        // size test above and the full update fills it again.
        for (qsizetype at = 0; at < source.size(); ++at) {
            const LiveMapAsset &now = source.at(at);
            const LiveMapAsset &was = m_source.at(at);
            if (now.sharesDataWith(was))
                continue;
            if (!now.hasIdOf(was))
                return false;
            changed.append(at);
        }
    }
    const QStringList terms = LiveMapAsset::searchTerms(filters.search);
    replaced.reserve(changed.size());
    for (qsizetype at : std::as_const(changed)) {
        const LiveMapAsset &now = source.at(at);
        const qsizetype place = places[std::size_t(at)];
        const bool passes = scope.passesFilters(now, filters, terms);
        // Passing without a place means the asset enters; a place without passing means it leaves.
        if (passes != (place >= 0))
            return false;
        if (!passes)
            continue;
        // The list groups by category: a new category moves the row.
        const LiveMapAsset &was = m_candidates.at(place);
        if (!scope.keepsOrderPlace(was, now, filters) || was.categoryIds() != now.categoryIds())
            return false;
        replaced.append(place);
    }
    if (!replaced.isEmpty()) {
        QList<LiveMapAsset> patched = takeSpare();
        for (qsizetype at : std::as_const(changed)) {
            if (const qsizetype place = places[std::size_t(at)]; place >= 0)
                patched[place] = source.at(at);
        }
        // The old list becomes the spare. It differs from the new one only at the places in
        // `replaced`, which is all takeSpare() has to catch up on.
        m_spare = std::exchange(m_candidates, std::move(patched));
        m_spareBehind = replaced;
    }
    // A source held here would be copied whole at its owner's next change:
    // it is kept only for an owner that cannot say what changed.
    m_source = changedPlaces ? QList<LiveMapAsset>() : source;
    return true;
}

// Has to run while m_candidates is still the list to match. A spare that is shared or of another
// size is passed over, and the first write to the returned copy then detaches the full list.
QList<LiveMapAsset> FleetCandidateCache::takeSpare()
{
    if (m_spare.size() != m_candidates.size() || !m_spare.isDetached())
        return m_candidates;
    QList<LiveMapAsset> spare = std::exchange(m_spare, {});
    // The records caught up on are two refreshes old, mostly held nowhere
    // else by now.
    std::vector<LiveMapAsset> older;
    older.reserve(std::size_t(m_spareBehind.size()));
    for (qsizetype place : std::as_const(m_spareBehind))
        older.push_back(std::exchange(spare[place], m_candidates.at(place)));
    LiveMapRecordRelease::later(std::move(older));
    return spare;
}

// With source assets A, B, C and candidates C, A the table is {1, -1, 0}. It can only be built
// while m_source is held, so patch() asks for it before letting the source go.
const std::vector<qsizetype> &FleetCandidateCache::candidatePlaces()
{
    if (m_places)
        return *m_places;
    QHash<QByteArray, qsizetype> placeOf;
    placeOf.reserve(m_candidates.size());
    for (qsizetype place = 0; place < m_candidates.size(); ++place)
        placeOf.insert(m_candidates.at(place).idKey(), place);
    std::vector<qsizetype> places;
    places.reserve(std::size_t(m_source.size()));
    for (const LiveMapAsset &asset : std::as_const(m_source))
        places.push_back(placeOf.value(asset.idKey(), -1));
    m_places = std::move(places);
    return *m_places;
}
