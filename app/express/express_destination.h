#pragma once

#include <QString>

// The sections of the express (compact) shell, in the order of its bar.
enum class ExpressDestination {
    home,
    map,
    inbox,
    notifications,
    reports,
    prestarts,
    installer,
    account,
};

// The section's name in the bar ("Pre-starts").
QString expressDestinationLabel(ExpressDestination destination);
// The section's icon: one code point of the Material Icons font.
QString expressDestinationIcon(ExpressDestination destination);
