#pragma once

#include <QString>

#include <optional>

namespace detail {

// In the demo build, the platform host (with its port) of the demo platform
// that CORVESSEN_DEMO_ORIGIN names ("https://127.0.0.1:43123"), read once;
// none in a shipped build, without the variable, or when it is not a bare
// https origin.
std::optional<QString> demoPlatformHost();

} // namespace detail
