#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// One saved page. Without a target user it opens in the signed-in user's
// own session; with one, in an isolated session of that platform user,
// whose display name and session colour travel with it.
struct SavedTabEntry
{
    static constexpr int kMaxId = 128;
    static constexpr int kMaxTitle = 512;
    static constexpr int kMaxUrl = 8192;
    static constexpr int kMaxUserName = 512;
    // The platform's user ids are 32-bit; a bigger one could never sync.
    static constexpr qint64 kMaxTargetWebsiteUserId = 2147483647;

    QString id;
    QString title;
    QUrl url;
    std::optional<qint64> targetWebsiteUserId;
    std::optional<QString> userName;
    // 32-bit ARGB.
    std::optional<quint32> colour;

    // Throws SavedTabsFormatException.
    static SavedTabEntry fromJson(const QJsonObject &json);
    // {"id", "title", "url", then "target_website_user_id", "user_name" and
    // "colour" when present}, in that order.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;

    friend bool operator==(const SavedTabEntry &, const SavedTabEntry &) = default;
};
