#include "app/live_map/view/map_beacon_sightings.h"

#include <algorithm>

MapPosition MapBeaconSightings::select(const BeaconMapSighting &sighting)
{
    m_selectedId = sighting.id;
    const bool listed
        = std::any_of(m_shown.cbegin(), m_shown.cend(),
                      [&](const BeaconMapSighting &s) { return s.id == sighting.id; });
    if (!listed)
        m_shown.prepend(sighting);
    return sighting.point;
}

QList<MapPosition> MapBeaconSightings::toggleAll(const QList<BeaconMapSighting> &sightings,
                                                 bool showAll)
{
    if (!showAll) {
        clear();
        return {};
    }
    m_shown = sightings;
    m_showAll = !sightings.isEmpty();
    const bool held = std::any_of(sightings.cbegin(), sightings.cend(),
                                  [&](const BeaconMapSighting &s) { return s.id == m_selectedId; });
    if (!held)
        m_selectedId.reset();
    QList<MapPosition> points;
    for (const BeaconMapSighting &sighting : sightings)
        points.append(sighting.point);
    return points;
}

void MapBeaconSightings::clear()
{
    m_shown.clear();
    m_selectedId.reset();
    m_showAll = false;
}
