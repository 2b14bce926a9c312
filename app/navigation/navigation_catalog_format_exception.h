#pragma once

#include "toolkit/foundation/app_exception.h"

// A catalogue document that breaks the catalogue's format as a whole.
class NavigationCatalogFormatException : public AppException
{
public:
    using AppException::AppException;
};
