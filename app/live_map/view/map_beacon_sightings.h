#pragma once

#include "app/bluetooth_tags/beacon_map_sighting.h"

#include <QList>
#include <QString>

#include <optional>

// The Bluetooth sightings the live map shows for its selected asset: the
// pins of the list the tag details put on the map, the selected one, and
// whether all of them show. The camera moves they ask for are returned.
class MapBeaconSightings
{
public:
    const QList<BeaconMapSighting> &shown() const { return m_shown; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    bool showAll() const { return m_showAll; }
    // The sightings layer draws only then.
    bool drawn() const { return (m_showAll && !m_shown.isEmpty()) || m_selectedId; }

    // The sighting becomes the selected one, first in the list unless it is
    // listed; the camera goes to its point.
    MapPosition select(const BeaconMapSighting &sighting);
    // Shows the list (a selection it does not hold goes) and returns its
    // points to fit; hiding empties it and drops the selection.
    QList<MapPosition> toggleAll(const QList<BeaconMapSighting> &sightings, bool showAll);
    void clear();

private:
    QList<BeaconMapSighting> m_shown;
    std::optional<QString> m_selectedId;
    bool m_showAll = false;
};
