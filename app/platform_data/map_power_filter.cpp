/*
 * Decides whether an asset passes the chosen voltage filter, taking the voltages from the asset's
 * location object and the mobility from its own JSON.
 */
#include "app/platform_data/map_power_filter.h"

#include "app/platform_data/map_json.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

std::optional<double> locationReading(const LiveMapAsset &asset, const QString &key)
{
    const std::optional<QJsonObject> &location = asset.location();
    if (!location)
        return std::nullopt;
    return detail::jsonNumber(location->value(key));
}

// Compared in text form, so the number 3 and the string "3" both count.
bool onMobilityThree(const LiveMapAsset &asset)
{
    return detail::jsonText(asset.json().value(u"mobility"_s)) == u"3"_s;
}

} // namespace

bool mapPowerFilterMatches(MapPowerFilter filter, const LiveMapAsset &asset)
{
    switch (filter) {
    case MapPowerFilter::all:
        return true;
    case MapPowerFilter::disconnected: {
        const std::optional<double> supply = locationReading(asset, u"external_voltage"_s);
        return supply && *supply == 0 && !onMobilityThree(asset);
    }
    case MapPowerFilter::externalLow: {
        const std::optional<double> supply = locationReading(asset, u"external_voltage"_s);
        // The limit itself does not pass: 11.9 matches and 12.0 does not.
        return supply && *supply < 12.0 && !onMobilityThree(asset);
    }
    case MapPowerFilter::internalLow: {
        const std::optional<double> battery = locationReading(asset, u"battery_voltage"_s);
        return battery && *battery < 3.7;
    }
    }
    // Each enumerator returns above, so this is reached only by a value outside the enumeration.
    return false;
}
