#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The readers of the map service's reverse geocoding, free of network.
namespace detail {

// The map service's public-token form: "pk." and letters, digits, ".",
// "_" or "-".
bool isMapboxPublicToken(const QString &token);
// "place_name" of the first feature of a reverse-geocoding reply, trimmed;
// none when the reply has no usable name.
std::optional<QString> readAddressReply(const QByteArray &body);

} // namespace detail
