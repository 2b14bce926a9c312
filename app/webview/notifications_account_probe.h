#pragma once

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The account probe of a notifications link: asks the platform
// ("/app-session/"), with the page's own cookies, whose session the page
// shows. Completes with the probe's value (null when the platform would not
// say), or none when the page went away, `current` stopped holding, or no
// answer came within five seconds.
QCoro::Task<std::optional<QVariant>> probeNotificationsAccount(QPointer<QWebEnginePage> page,
                                                               std::function<bool()> current);
