#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Yields the value of the web view's live "sessionid" cookie, or nothing when
// no session is live. Every native platform client is given one, so that it
// always speaks for the session the web workspace holds at that moment.
using SessionReader = std::function<QCoro::Task<std::optional<QString>>()>;
