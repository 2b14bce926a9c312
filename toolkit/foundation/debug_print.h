#pragma once

#include <QLoggingCategory>
#include <QString>

// Declares and defines a subsystem's logging category in one line of the
// subsystem's header:
//
//     CORVESSEN_LOGGING_CATEGORY(lcLiveMap, "corvessen.livemap")
//
// Its lines are written at the info level, which is on unless a rule turns
// it off, so that the console shows what it always showed. A user silences
// one area with QT_LOGGING_RULES="corvessen.livemap=false" (or ".info=false").
#define CORVESSEN_LOGGING_CATEGORY(name, id)                                                       \
    inline const QLoggingCategory &name()                                                          \
    {                                                                                              \
        static const QLoggingCategory category(id, QtInfoMsg);                                     \
        return category;                                                                           \
    }

// The system's log line: a bracketed tag and free text ("[CV-BOOT] …"),
// written to standard error as it stands when `category` lets info lines
// through, and dropped otherwise. Throttled like a console that must not be
// flooded: a burst beyond the budget is queued and written out over the
// following seconds, in order, rather than dropped.
void debugPrint(const QLoggingCategory &category, const QString &message);
