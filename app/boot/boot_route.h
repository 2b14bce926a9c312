#pragma once

#include <QString>

// How the boot gets the user into the platform.
enum class BootRoute {
    // First run: the welcome card asks the user to sign in.
    welcome,
    // The system's web-authentication session; the platform hands back a token.
    signIn,
    // A returning user: unlock locally, then put the saved session back.
    resumeSession,
    // A shared device's kiosk set-up; never chosen on this host.
    kiosk,
};

// "BootRoute." followed by the value's name.
QString bootRouteName(BootRoute route);

// The route of a boot: a returning user resumes; otherwise sign-in starts at
// once when the welcome card is to be skipped (after a session expiry or a
// button of a card), else the welcome card shows.
BootRoute chooseBootRoute(bool hasLoggedInBefore, bool skipWelcome);

// Whether a boot failure is the user cancelling sign-in: its text mentions
// "cancelled" or "canceled", in any case.
bool isSignInCancellation(const QString &error);
