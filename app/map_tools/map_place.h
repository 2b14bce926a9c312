#pragma once

#include "toolkit/map/lat_lng.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A place to show with a temporary pin: a searched address, typed
// coordinates or a camera's capture point.
struct MapPlace
{
    QString label;
    LatLng point;

    friend bool operator==(const MapPlace &, const MapPlace &) = default;
};

// Typed coordinates, latitude first: two decimal numbers split by a comma
// or a space. None when the text is not such a pair; throws
// MapPlaceSearchException when a number is out of range (0, 0 is a place).
std::optional<LatLng> parseMapCoordinates(const QString &text);

// The places of a forward-geocoding reply body, in order: features with a
// point in range and a non-empty "full_address" (else "name"). Throws
// MapPlaceSearchException when the body is not JSON.
QList<MapPlace> mapGeocodingPlaces(const QByteArray &body);

// Why a typed address cannot be searched ("Enter coordinates or an address
// of up to 20 words."), or none; `query` is already trimmed.
std::optional<QString> mapAddressQueryError(const QString &query);

// A token of the map provider's public form ("pk." and more).
bool mapPublicTokenUsable(const QString &token);
