#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The nearest open fuel station of a refuel.
struct AssetActivityStation
{
    QString name;
    // Great-circle distance from the refuel position.
    double distanceMetres = 0;

    friend bool operator==(const AssetActivityStation &, const AssetActivityStation &) = default;
};

// The readers of the map service's replies to the activity page's place
// lookups, free of network. They never throw: a reply without a usable
// answer reads as none.
namespace detail {

// A station further than this from the refuel is none.
constexpr double kActivityStationReachMetres = 150;

// A text that is not blank and at most 1,000 characters, trimmed.
std::optional<QString> usableActivityText(const QJsonValue &value);
// The first feature's "full_address", else its "name" and
// "place_formatted" joined by ", ".
std::optional<QString> readActivityAddressReply(const QJsonObject &reply);
// The nearest open fuel station among the first 100 features, within
// kActivityStationReachMetres of the position.
std::optional<AssetActivityStation> readActivityStationReply(const QJsonObject &reply,
                                                             double latitude, double longitude);

} // namespace detail
