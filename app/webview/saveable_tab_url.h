#pragma once

#include <QUrl>

// The longest address a tab may be saved with, in encoded form.
inline constexpr int kMaxSaveableTabUrl = 8192;

// Whether `url` may be stored and reopened as a saved tab (a saved set, the
// workspace recovery file, a closed tab) of the platform at `origin`: an
// https page of that origin, no user information, at most 8192 characters,
// whose path (decoded up to four times) names no sign-in, token, account or
// deleting step and no dot segment, and whose query and fragment carry no
// secret key, not even inside an address given as a query value. Such
// addresses must never be replayed or written to disk. Never fails.
bool savedTabUrlIsAllowed(const QUrl &url, const QUrl &origin);

// The same rule, for callers that speak of saving a tab.
inline bool isSaveableTabUrl(const QUrl &url, const QUrl &origin)
{
    return savedTabUrlIsAllowed(url, origin);
}
