#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

class QObject;

// Waits `interval`, or only until the next event-loop turn once `watched`
// is destroyed (at once when it is already gone), so that a coroutine
// polling an object stops as soon as the object goes instead of sleeping
// on: a poll suspended on its timer when the event loop stops would never
// end.
QCoro::Task<> waitUnlessGone(std::chrono::milliseconds interval, const QObject *watched);
