/*
 * Checks an account's origin and id against the platform and derives the account's file name from
 * them. The origin is rebuilt in one fixed spelling, then joined with the id and hashed, so that
 * equal accounts get the same name. A change to that spelling would lead to other file names.
 */
#include "app/storage/account_scope.h"

#include <QCryptographicHash>

namespace {

constexpr int kHttpsPort = 443;

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port counts as 443, so "host" and "host:443" match.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty()
        && a.host() == b.host() && a.port(kHttpsPort) == b.port(kHttpsPort);
}

} // namespace

std::optional<AccountScope> AccountScope::make(const QUrl &origin, qint64 websiteUserId,
                                               const QUrl &platformOrigin)
{
    if (!origin.isValid() || origin.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (origin.host().isEmpty() || !origin.userInfo().isEmpty() || websiteUserId < 1)
        return std::nullopt;
    if (!sameOrigin(origin, platformOrigin))
        return std::nullopt;
    AccountScope scope;
    // Starting from an empty URL drops a path, query or fragment, which the checks above let
    // through.
    QUrl bare;
    bare.setScheme(QStringLiteral("https"));
    bare.setHost(origin.host());
    // Leaving out 443 gives both spellings one text and so one file; another port, such as 8443,
    // is kept.
    if (origin.port(kHttpsPort) != kHttpsPort)
        bare.setPort(origin.port());
    scope.m_origin = bare;
    scope.m_originText = bare.toString(QUrl::FullyEncoded);
    scope.m_websiteUserId = websiteUserId;
    return scope;
}

QString AccountScope::accountNamespace() const
{
    return m_originText + QLatin1Char('|') + QString::number(m_websiteUserId);
}

QString AccountScope::fileStem() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(accountNamespace().toUtf8(), QCryptographicHash::Sha256).toHex());
}
