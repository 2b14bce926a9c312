#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The platform account a per-account file belongs to: its origin (scheme,
// host and port only) and its website user id.
class AccountScope
{
public:
    // Nullopt unless `origin` is https, has a host and no user information,
    // names the same scheme, host and port as `platformOrigin`, and
    // `websiteUserId` is at least 1.
    static std::optional<AccountScope> make(const QUrl &origin, qint64 websiteUserId,
                                            const QUrl &platformOrigin);

    const QUrl &origin() const { return m_origin; }
    // "https://host", with ":port" only when it is not 443.
    const QString &originText() const { return m_originText; }
    qint64 websiteUserId() const { return m_websiteUserId; }
    // The origin text, "|" and the decimal user id.
    QString accountNamespace() const;
    // The lowercase SHA-256 hex of the namespace's UTF-8 bytes: the file
    // name of every per-account file, before ".json".
    QString fileStem() const;

    friend bool operator==(const AccountScope &a, const AccountScope &b)
    {
        return a.m_originText == b.m_originText && a.m_websiteUserId == b.m_websiteUserId;
    }

private:
    AccountScope() = default;

    QUrl m_origin;
    QString m_originText;
    qint64 m_websiteUserId = 0;
};
