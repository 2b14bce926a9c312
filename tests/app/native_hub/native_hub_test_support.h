#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// How long a test waits for the demo platform's replies and the screens
// they fill.
inline constexpr std::chrono::seconds kHubWait {20};

// What a session reader answers when `key` is signed in.
inline QCoro::Task<std::optional<QString>> sessionOf(QString key)
{
    std::optional<QString> value = key;
    co_return value;
}
