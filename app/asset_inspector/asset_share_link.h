#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

// One public link to a stretch of an asset's recorded history. The three
// instants are UTC.
struct AssetShareLink
{
    QString token;
    // 0 to 120 code points; may be empty.
    QString label;
    QUrl url;
    QDateTime windowStart;
    QDateTime windowEnd;
    QDateTime expiresAt;
    bool revoked = false;
    // Usable; never together with `revoked`.
    bool isValid = false;
    qint64 viewCount = 0;

    // Throws LiveMapFormatException with the field's message.
    static AssetShareLink fromJson(const QJsonObject &json, const QUrl &origin);
    // This link as revoked: no longer valid, everything else kept.
    AssetShareLink revokedCopy() const;
};

// A link just created.
struct AssetShareCreated
{
    QString token;
    QUrl url;

    static AssetShareCreated fromJson(const QJsonObject &json, const QUrl &origin);
};

// A link the user asks for; the instants are converted to UTC.
struct AssetShareDraft
{
    AssetShareDraft(QDateTime windowStart, QDateTime windowEnd, int expiryDays, QString label);

    QDateTime windowStart;
    QDateTime windowEnd;
    int expiryDays = 7;
    // Trimmed by the caller.
    QString label;

    // Throws LiveMapArgumentException with the first refusal: an inverted
    // or future window, a lifetime outside 1 to 365 days, a label longer
    // than 120 characters or with a control character.
    void validate(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    QJsonObject toJson(const QString &assetId) const;
};

// The token of a link: the unpadded URL-safe Base64 text of 32 bytes
// (LiveMapFormatException "Invalid share link token." otherwise).
QString assetShareToken(const QJsonValue &value);
// The public address of `token` on `origin`: "/share/<token>/" and nothing
// else (LiveMapFormatException "Invalid share link URL." otherwise).
QUrl assetShareUrl(const QJsonValue &value, const QUrl &origin, const QString &token);

namespace detail {

// A zoned ISO 8601 instant on a real calendar day, as UTC
// (LiveMapFormatException "Invalid share link date." otherwise).
QDateTime shareDate(const QJsonValue &value);
// An instant as the platform reads it: milliseconds, microseconds only
// when not zero, and "Z".
QString shareDateText(const QDateTime &instant);
// "ok" must be exactly true ("Unconfirmed share link response.").
void requireShareOk(const QJsonObject &reply);
// A list reply's links in reply order; a repeated token fails the whole
// list ("Duplicate share link.").
QList<AssetShareLink> readShareLinks(const QJsonObject &reply, const QUrl &origin);

} // namespace detail
