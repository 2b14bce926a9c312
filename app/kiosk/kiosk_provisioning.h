#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What the platform says of an enrolled kiosk screen: the screen, the asset
// it is bound to, the hash of its unbind code, whether it may run offline
// pre-starts, and the handset credential of its offline API if it has one.
struct KioskProvisioning
{
    qint64 screenId = 0;
    std::optional<qint64> assetId;
    QString assetReference;
    QString unbindCodeHash;
    bool offlineEnabled = false;
    std::optional<QString> handsetToken;
    std::optional<QString> handsetId;

    // "handset" only with a token.
    QJsonObject toJson() const;
    // None for a missing "screen_id" or any key of the wrong type; null
    // stands for an absent key. A "handset" that is not an object gives no
    // handset credential.
    static std::optional<KioskProvisioning> fromJson(const QJsonObject &json);
    // None for missing or empty text and for anything fromJson refuses.
    static std::optional<KioskProvisioning> decode(const std::optional<QString> &text);

    bool operator==(const KioskProvisioning &) const = default;
};

// What the platform says of a kiosk token's screen now.
struct KioskStatus
{
    bool revoked = false;
    std::optional<qint64> assetId;

    // A live screen's state {"ok": true, "asset_id": null or an integer
    // above 0}; none for anything else.
    static std::optional<KioskStatus> fromJson(const QJsonObject &json);
};
