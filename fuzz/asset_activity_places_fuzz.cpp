// The map service's replies to the activity page's place lookups: an
// address is a trimmed, non-empty text of at most 1,000 characters, or
// none; a station is a named one within reach of the position, or none.
// Neither reader throws.

#include "app/asset_inspector/activity/asset_activity_location_reply.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // The first line is the position: latitude, a comma, longitude.
    const QStringList position = input.takeTextLine().split(u',');
    const double latitude = position.value(0).toDouble();
    const double longitude = position.value(1).toDouble();
    const QJsonObject reply = QJsonDocument::fromJson(input.restText().toUtf8()).object();
    if (const std::optional<QString> address = detail::readActivityAddressReply(reply))
        FUZZ_CHECK(!address->isEmpty() && *address == address->trimmed());
    if (const auto station = detail::readActivityStationReply(reply, latitude, longitude)) {
        FUZZ_CHECK(!station->name.isEmpty() && station->name == station->name.trimmed());
        FUZZ_CHECK(station->distanceMetres >= 0
                   && station->distanceMetres <= detail::kActivityStationReachMetres);
    }
    return 0;
}
