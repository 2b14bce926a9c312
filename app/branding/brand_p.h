#pragma once

#include <QString>

#include <optional>

namespace detail {

// In the demo build, the platform host (with its port) of the demo platform
// that CORVESSEN_DEMO_ORIGIN names ("https://127.0.0.1:43123"), read once;
// none in a shipped build, without the variable, or when demoPlatformHostFrom
// refuses it.
std::optional<QString> demoPlatformHost();
// The host and port of a bare https origin on this machine's loopback
// ("127.0.0.1", "::1" or "localhost"); none for anything else.
std::optional<QString> demoPlatformHostFrom(const QString &origin);

} // namespace detail
