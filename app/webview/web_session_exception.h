#pragma once

#include "toolkit/foundation/app_exception.h"

// An isolated user session could not be opened or ended; the message is
// the user's.
class WebSessionException : public AppException
{
public:
    using AppException::AppException;
};
