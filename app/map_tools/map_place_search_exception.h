#pragma once

#include "toolkit/foundation/app_exception.h"

// A place search that cannot go ahead or did not come back; its message is
// the sentence the place search shows.
class MapPlaceSearchException : public AppException
{
public:
    using AppException::AppException;
};
