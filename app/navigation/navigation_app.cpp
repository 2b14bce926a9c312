/*
 * Builds an app's own menu entry from the app's fields.
 */
#include "app/navigation/navigation_app.h"

#include <algorithm>

NavigationPage NavigationApp::landingPage() const
{
    // An active page at the app's own address does not take the highlight away.
    const bool otherPageActive = std::any_of(pages.begin(), pages.end(), [this](const auto &page) {
        return page.active && page.url != url;
    });
    return NavigationPage {
        .title = name,
        .url = url,
        .icon = icon,
        .section = group,
        .badge = std::nullopt,
        .active = isCurrent && !otherPageActive,
    };
}
