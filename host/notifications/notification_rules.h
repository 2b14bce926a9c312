#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The platform account whose notifications the host delivers: its user id
// as decimal text and its origin.
struct NotificationAccount
{
    QString websiteUserId;
    QString origin;

    friend bool operator==(const NotificationAccount &, const NotificationAccount &) = default;
};

// A platform origin the host accepts: at most 300 characters, a URL with a
// non-empty host and nothing but scheme, host and port, and the scheme
// "https" unless the whole text equals `localDevelopmentOrigin`.
bool isAllowedOrigin(const QString &text, const std::optional<QString> &localDevelopmentOrigin);

// The decimal text of a platform identifier (a number or a text) from 1 to
// 2147483647 without sign, leading zero or fraction; none otherwise.
std::optional<QString> normalizedIdentifier(const QVariant &value);

// The four keys the host accepts of a notification ("kind", "event_id",
// "website_user_id", "origin"), all texts, when the user information passes
// every rule; none otherwise.
std::optional<QVariantMap>
notificationPayload(const QVariantMap &userInfo,
                    const std::optional<QString> &localDevelopmentOrigin);

// Whether a payload belongs to `account`: its user id and origin are the
// same texts.
bool payloadMatches(const QVariantMap &payload, const std::optional<NotificationAccount> &account);

// A device description for the status record: without control or format
// characters, cut to `limit` Unicode scalar values.
QString cleanDeviceText(const QString &text, int limit);
