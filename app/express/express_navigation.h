#pragma once

#include "app/express/express_destination.h"

#include <QUrl>

#include <optional>

// Which express section a platform page belongs to.
class ExpressNavigation
{
public:
    // Only the path decides, letter case included; scheme, host and query
    // are ignored. None for a page of no section.
    static std::optional<ExpressDestination> destination(const QUrl &uri);
};
