#pragma once

#include "toolkit/foundation/app_exception.h"

// A profile setting could not be read or changed through a platform page
// (no usable page, the page changed, a page call that did not answer).
class ProfileSettingsException : public AppException
{
public:
    using AppException::AppException;
};
