#pragma once

#include <QString>

// The system's log line: a bracketed tag and free text ("[CV-BOOT] …"),
// written to standard error. Throttled like a console that must not be
// flooded: a burst beyond the budget is queued and written out over the
// following seconds, in order, rather than dropped.
void debugPrint(const QString &message);
