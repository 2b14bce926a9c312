// The readers of the map tools' platform data (sites, delivery routes,
// geofences, geofence alerts, geocoding replies, the editors' choices): no
// input breaks them, and every point they keep is a place.

#include "app/map_tools/map_geofence_alert_form.h"
#include "app/map_tools/map_place.h"
#include "app/map_tools/map_place_search_exception.h"
#include "app/map_tools/map_tools_json.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

#include <cmath>

namespace {

// The bounds are inclusive, so latitude 90 and longitude 180 pass. Only the exact pair 0, 0 is
// refused: 0, 10 is still a place.
bool isPlace(const LatLng &point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude)
        && std::abs(point.latitude) <= 90 && std::abs(point.longitude) <= 180
        && !(point.latitude == 0 && point.longitude == 0);
}

} // namespace

// The same bytes are used in two ways: parsed once into a JSON object for most readers, and passed
// raw to the choices and geocoding readers, which do their own parsing. Input that is not a JSON
// object gives an empty object here, so the object readers then run on a reply without members.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    const QJsonObject reply = document.object();

    // A site is kept as its raw object, so its coordinates are converted again here to show that
    // they still give a point.
    for (const QJsonObject &site : mapLocatedSites(reply))
        FUZZ_CHECK(mapPoint(site.value(u"lat"), site.value(u"lng")).has_value());
    for (const MapDeliveryGroup &group : mapDeliveryGroups(reply)) {
        FUZZ_CHECK(group.colour.isValid() && group.colour.alpha() == 255);
        FUZZ_CHECK(!group.label.isEmpty());
        for (const LatLng &point : group.line)
            FUZZ_CHECK(isPlace(point));
    }
    for (const MapGeofence &geofence : mapGeofences(reply)) {
        FUZZ_CHECK(isPlace(geofence.centre));
        FUZZ_CHECK(std::isfinite(geofence.radius));
        FUZZ_CHECK(!geofence.name.isEmpty());
        FUZZ_CHECK(geofence.radius > 0);
        FUZZ_CHECK(geofence.linkedCount() >= -1000000000);
    }

    for (const QJsonObject &alert : mapObjects(reply.value(u"notifications"))) {
        const MapGeofenceAlertForm form = MapGeofenceAlertForm::start(alert);
        // A new form holds one target for each kind, whatever the alert itself contains.
        FUZZ_CHECK(form.targets.size() == MapGeofenceAlertForm::kKinds.size());
        for (const QString &address : form.recipientEmails())
            FUZZ_CHECK(!address.isEmpty() && address == address.trimmed());
        FUZZ_CHECK(form.body().size() == 7);
        FUZZ_CHECK(
            mapAlertDeleteMessage(alert).endsWith(u" Linked standalone circles will be kept."));
    }
    const MapChoices recipients = mapRecipientChoices(mapObjects(reply.value(u"recipients")));
    // Each pair is compared once, since j starts after i; two recipients sharing the same first
    // value would fail.
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        for (qsizetype j = i + 1; j < recipients.size(); ++j)
            FUZZ_CHECK(recipients.at(i).first != recipients.at(j).first);
    }

    // The choices keep every member in the platform's order: at least as
    // many as the object holds once repeated keys are folded.
    const MapChoices choices = mapChoices(input.rest());
    // For {"a":1,"a":2} the parsed object has 1 member while the choices may have 2, so the sizes
    // can't be compared for equality.
    if (document.isObject())
        FUZZ_CHECK(choices.size() >= reply.size());
    else
        FUZZ_CHECK(choices.isEmpty());

    try {
        for (const MapPlace &place : mapGeocodingPlaces(input.rest())) {
            // Unlike a geofence centre, a geocoded point may be exactly 0, 0, which isPlace
            // refuses, so that pair is allowed separately.
            FUZZ_CHECK(isPlace(place.point)
                       || (place.point.latitude == 0 && place.point.longitude == 0));
            FUZZ_CHECK(!place.label.isEmpty() && place.label == place.label.trimmed());
        }
    } catch (const MapPlaceSearchException &) {
        // The document is null only when the bytes failed to parse as JSON. Valid JSON of an
        // unexpected shape must therefore give a list, possibly empty, and not an exception.
        FUZZ_CHECK(document.isNull());
    }
    return 0;
}
