/*
 * Turns the JSON of the platform and of the keychain into provisioning and status values, and
 * provisioning back into JSON. The read helpers share one rule: an absent or null key is accepted
 * and leaves the target as it was, while a value of the wrong type makes fromJson refuse the whole
 * object. decode puts the text parsing in front of fromJson, so stored text and platform replies
 * meet the same checks.
 */
#include "app/kiosk/kiosk_provisioning.h"

#include "toolkit/foundation/json_integer.h"

#include <QJsonDocument>

namespace {

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// True means acceptable, not present: an absent value leaves `out` untouched, so a caller that
// needs the number must check `out` as well. A number beyond kLargestExactInteger in either
// direction is refused.
bool readInteger(const QJsonValue &value, std::optional<qint64> &out)
{
    if (absent(value))
        return true;
    const std::optional<qint64> number = jsoninteger::wholeNumber(
        value, -jsoninteger::kLargestExactInteger, jsoninteger::kLargestExactInteger);
    if (!number)
        return false;
    out = number;
    return true;
}

bool readText(const QJsonValue &value, QString &out)
{
    if (absent(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readFlag(const QJsonValue &value, bool &out)
{
    if (absent(value))
        return true;
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

// More lenient than readText: a wrong type gives none and does not refuse the object.
std::optional<QString> textOrNone(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

QJsonObject KioskProvisioning::toJson() const
{
    QJsonObject json {
        {QStringLiteral("screen_id"), screenId},
        {QStringLiteral("asset_id"), assetId ? QJsonValue(*assetId) : QJsonValue()},
        {QStringLiteral("asset_reference"), assetReference},
        {QStringLiteral("unbind_code_hash"), unbindCodeHash},
        {QStringLiteral("offline_enabled"), offlineEnabled},
    };
    if (handsetToken) {
        json.insert(QStringLiteral("handset"),
                    QJsonObject {{QStringLiteral("token"), *handsetToken},
                                 {QStringLiteral("handset_id"),
                                  handsetId ? QJsonValue(*handsetId) : QJsonValue()}});
    }
    return json;
}

std::optional<KioskProvisioning> KioskProvisioning::fromJson(const QJsonObject &json)
{
    KioskProvisioning provisioning;
    // Optional, so that a missing screen_id can be told from a screen 0. {"screen_id": 7} alone
    // gives screen 7, no asset, empty texts and offline off.
    std::optional<qint64> screen;
    if (!readInteger(json.value(u"screen_id"), screen) || !screen
        || !readInteger(json.value(u"asset_id"), provisioning.assetId)
        || !readText(json.value(u"asset_reference"), provisioning.assetReference)
        || !readText(json.value(u"unbind_code_hash"), provisioning.unbindCodeHash)
        || !readFlag(json.value(u"offline_enabled"), provisioning.offlineEnabled))
        return std::nullopt;
    provisioning.screenId = *screen;
    const QJsonValue handset = json.value(u"handset");
    if (handset.isObject()) {
        provisioning.handsetToken = textOrNone(handset[u"token"]);
        // The id is read only beside a token, as toJson writes no handset without one.
        if (provisioning.handsetToken)
            provisioning.handsetId = textOrNone(handset[u"handset_id"]);
    }
    return provisioning;
}

std::optional<KioskProvisioning> KioskProvisioning::decode(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

std::optional<KioskStatus> KioskStatus::fromJson(const QJsonObject &json)
{
    if (json.value(u"ok") != QJsonValue(true) || !json.contains(u"asset_id"))
        return std::nullopt;
    const QJsonValue asset = json.value(u"asset_id");
    // A live screen bound to no asset; a missing key was already refused above.
    if (asset.isNull())
        return KioskStatus {};
    std::optional<qint64> id;
    // An asset_id of 12 gives a live screen on asset 12; 0 and the text "12" give none.
    if (!asset.isDouble() || !readInteger(asset, id) || !id || *id < 1)
        return std::nullopt;
    return KioskStatus {false, id};
}
