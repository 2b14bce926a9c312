#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The session a test's api reads; tests change it to play an account switch.
using SessionSlot = std::shared_ptr<std::optional<QString>>;

inline QCoro::Task<std::optional<QString>> readSessionSlot(SessionSlot slot)
{
    // A copy: g++ 12 moves from the expression of a co_return.
    std::optional<QString> value = *slot;
    co_return value;
}
