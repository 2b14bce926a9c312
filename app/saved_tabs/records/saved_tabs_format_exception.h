#pragma once

#include "toolkit/foundation/app_exception.h"

// Saved-tab data (a record, a file, a synced value) that breaks its rules.
class SavedTabsFormatException : public AppException
{
public:
    using AppException::AppException;
};
