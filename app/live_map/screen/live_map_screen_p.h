#pragma once

// What the live map screen's files share of its own workings.

#include <chrono>

namespace LiveMapScreenPrivate {

// The fleet list follows the stream at most this often.
inline constexpr auto kFleetListInterval = std::chrono::seconds(1);

} // namespace LiveMapScreenPrivate
