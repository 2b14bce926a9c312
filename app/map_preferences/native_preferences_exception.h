#pragma once

#include "toolkit/foundation/app_exception.h"

// Synced preference data (an item, the local sync file, a platform reply)
// that breaks its rules.
class NativePreferencesFormatException : public AppException
{
public:
    using AppException::AppException;
};

[[noreturn]] inline void failPreferencesFormat(const char16_t *message)
{
    throw NativePreferencesFormatException(QString::fromUtf16(message));
}

// An operation on a closed sync: "Map sync account is closed.".
class NativePreferencesStateException : public AppException
{
public:
    using AppException::AppException;
};
