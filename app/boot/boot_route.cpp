/*
 * Picks a boot route from two flags, turns a route into its text name and recognises a cancelled
 * sign-in by its error text.
 */
#include "app/boot/boot_route.h"

QString bootRouteName(BootRoute route)
{
    switch (route) {
    case BootRoute::welcome:
        return QStringLiteral("BootRoute.welcome");
    case BootRoute::signIn:
        return QStringLiteral("BootRoute.signIn");
    case BootRoute::resumeSession:
        return QStringLiteral("BootRoute.resumeSession");
    case BootRoute::kiosk:
        return QStringLiteral("BootRoute.kiosk");
    }
    Q_UNREACHABLE();
}

BootRoute chooseBootRoute(bool hasLoggedInBefore, bool skipWelcome)
{
    // This test comes first, so a returning user resumes even when skipWelcome is set.
    if (hasLoggedInBefore)
        return BootRoute::resumeSession;
    return skipWelcome ? BootRoute::signIn : BootRoute::welcome;
}

bool isSignInCancellation(const QString &error)
{
    const QString text = error.toLower();
    return text.contains(u"cancelled") || text.contains(u"canceled");
}
