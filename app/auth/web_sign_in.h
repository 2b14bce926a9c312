#pragma once

#include "app/auth/session_reader.h"

#include <QCoro/QCoroTask>

#include <functional>

// What a platform page of the signed-in user needs of sign-in, handed to it
// as callbacks so that the page never knows the gate: the session its cookie
// store holds once the token exchange has brought it back to the platform,
// and the backup that keeps that session across restarts. Either may throw;
// a page takes a failure for "not yet" and tries again at its next load.
struct WebSignIn
{
    // The value of the live "sessionid" cookie, or none.
    SessionReader readSessionCookie;
    // Saves the live session cookie in the keychain; false when there is none.
    std::function<QCoro::Task<bool>()> backupSessionCookie;
};
