// The readers of the map tools' platform data (sites, delivery routes,
// geofences): no input breaks them, and every point they keep is a place.

#include "app/live_map/tools/map_tools_json.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

#include <cmath>

namespace {

bool isPlace(const LatLng &point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude)
        && std::abs(point.latitude) <= 90 && std::abs(point.longitude) <= 180
        && !(point.latitude == 0 && point.longitude == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    const QJsonObject reply = document.object();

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
    }
    return 0;
}
