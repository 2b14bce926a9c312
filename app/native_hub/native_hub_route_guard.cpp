/*
 * Hands out one token at a time and frees the guard for that same token alone, matched by its
 * pointer, not its value.
 */
#include "app/native_hub/native_hub_route_guard.h"

#include "app/platform_data/live_map_exception.h"

NativeHubRouteGuard::Token NativeHubRouteGuard::acquire()
{
    if (m_token)
        throw LiveMapStateException(QStringLiteral("A native hub route is already opening."));
    m_token = std::make_shared<const int>(0);
    return m_token;
}

bool NativeHubRouteGuard::release(const Token &token)
{
    if (!token || token != m_token)
        return false;
    m_token.reset();
    return true;
}
