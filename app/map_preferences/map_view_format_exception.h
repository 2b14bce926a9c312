#pragma once

#include "toolkit/foundation/app_exception.h"

// A stored map view, or a part of one, that cannot be read.
class MapViewFormatException : public AppException
{
public:
    using AppException::AppException;
};
