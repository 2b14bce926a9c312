#pragma once

#include "toolkit/foundation/app_exception.h"

// A profile-preferences message that breaks its format. Its messages are
// internal: the shell's loading dialog shows a retry text of its own.
class ProfilePreferencesFormatException : public AppException
{
public:
    using AppException::AppException;
};
