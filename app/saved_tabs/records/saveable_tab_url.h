#pragma once

#include <QString>
#include <QUrl>

#include <optional>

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

// One percent-decoding of `text`, "+" left as it is; none for a "%" without
// two hexadecimal digits, a non-ASCII character beside an escape, or bytes
// that are not UTF-8.
std::optional<QString> percentDecodedText(const QString &text);
