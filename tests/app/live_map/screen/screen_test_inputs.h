#pragma once

// The screen's asynchronous inputs as the tests give them: a session key
// read from a slot the test fills, a support path and a verified scope
// handed back as they are.

#include "app/map_preferences/map_view_preferences_store.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

inline QCoro::Task<std::optional<QString>> readSession(std::shared_ptr<std::optional<QString>> slot)
{
    std::optional<QString> value = *slot;
    co_return value;
}

inline QCoro::Task<QString> readPath(QString path)
{
    co_return path;
}

inline QCoro::Task<MapViewScope> verifiedAs(MapViewScope scope)
{
    co_return scope;
}
