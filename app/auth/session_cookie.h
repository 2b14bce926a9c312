#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>

#include <optional>

// The rules of the platform session cookie ("sessionid"), apart from any store:
// which cookie of a list is the live one, what its keychain backup holds, and
// which cookie a backup restores. Times are milliseconds since the epoch.
namespace session_cookie {

inline const QString kName = QStringLiteral("sessionid");
inline const QString kCsrfName = QStringLiteral("csrftoken");

// A cookie without expiry is restored for this long.
inline constexpr qint64 kRestoredMaxAgeSeconds = 2'592'000;

// The keychain backup: value, domain (none when host-only) and expiry as
// decimal text (none without expiry).
struct Backup
{
    QString value;
    std::optional<QString> domain;
    std::optional<QString> expires;

    bool operator==(const Backup &) const = default;
};

// A "sessionid" cookie with a non-empty value that has no expiry or expires
// after `nowMs`.
bool isLive(const QNetworkCookie &cookie, qint64 nowMs);

// Of several live session cookies, the last one listed wins.
std::optional<QNetworkCookie> liveSession(const QList<QNetworkCookie> &cookies, qint64 nowMs);

// The last cookie named `name` with a non-empty value, expiry aside.
std::optional<QNetworkCookie> lastNamed(const QList<QNetworkCookie> &cookies, const QString &name);

Backup backupOf(const QNetworkCookie &cookie);

// The cookie that puts `backup` back for the platform's root: none when the
// value is empty, the saved expiry is not an integer or not later than
// `nowMs`. Host-only when no domain was saved; without a saved expiry it
// lasts kRestoredMaxAgeSeconds from `nowMs`.
std::optional<QNetworkCookie> restoredCookie(const Backup &backup, qint64 nowMs, bool secure);

// What the platform may hand a native screen as a new session value: 16 to
// 64 ASCII letters and digits.
bool isValidSessionValue(const QString &value);

// The path a cookie applies to; a missing path counts as "/".
QString effectivePath(const QNetworkCookie &cookie);

} // namespace session_cookie
