#include "app/auth/session_cookie.h"

#include <QDateTime>
#include <QRegularExpression>

namespace session_cookie {

bool isLive(const QNetworkCookie &cookie, qint64 nowMs)
{
    if (QString::fromUtf8(cookie.name()) != kName || cookie.value().isEmpty())
        return false;
    return cookie.isSessionCookie() || cookie.expirationDate().toMSecsSinceEpoch() > nowMs;
}

std::optional<QNetworkCookie> liveSession(const QList<QNetworkCookie> &cookies, qint64 nowMs)
{
    for (auto it = cookies.crbegin(); it != cookies.crend(); ++it) {
        if (isLive(*it, nowMs))
            return *it;
    }
    return std::nullopt;
}

std::optional<QNetworkCookie> lastNamed(const QList<QNetworkCookie> &cookies, const QString &name)
{
    for (auto it = cookies.crbegin(); it != cookies.crend(); ++it) {
        if (QString::fromUtf8(it->name()) == name && !it->value().isEmpty())
            return *it;
    }
    return std::nullopt;
}

Backup backupOf(const QNetworkCookie &cookie)
{
    Backup backup {QString::fromUtf8(cookie.value()), std::nullopt, std::nullopt};
    if (!cookie.domain().isEmpty())
        backup.domain = cookie.domain();
    if (!cookie.isSessionCookie())
        backup.expires = QString::number(cookie.expirationDate().toMSecsSinceEpoch());
    return backup;
}

std::optional<QNetworkCookie> restoredCookie(const Backup &backup, qint64 nowMs, bool secure)
{
    if (backup.value.isEmpty())
        return std::nullopt;
    std::optional<qint64> expires;
    if (backup.expires) {
        bool isInteger = false;
        expires = backup.expires->toLongLong(&isInteger);
        if (!isInteger || *expires <= nowMs)
            return std::nullopt;
    }

    QNetworkCookie cookie(kName.toUtf8(), backup.value.toUtf8());
    if (backup.domain && !backup.domain->isEmpty())
        cookie.setDomain(*backup.domain);
    cookie.setPath(QStringLiteral("/"));
    cookie.setSecure(secure);
    cookie.setHttpOnly(true);
    const qint64 expiry = expires.value_or(nowMs + kRestoredMaxAgeSeconds * 1000);
    cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(expiry, Qt::UTC));
    return cookie;
}

bool isValidSessionValue(const QString &value)
{
    // Anchored at both ends proper: "$" alone would let a final newline through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{16,64}")));
    return pattern.match(value).hasMatch();
}

QString effectivePath(const QNetworkCookie &cookie)
{
    return cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
}

} // namespace session_cookie
