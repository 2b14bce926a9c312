#include "app/native_hub/native_search_result.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>

namespace {

const QString kAccountChanged = QStringLiteral("Your account changed. Reopen this screen.");
constexpr qsizetype kMaxCategories = 50;
constexpr qsizetype kMaxActions = 4;

using NativeSearchJson::isAbsent;
using NativeSearchJson::malformed;
using NativeSearchJson::optionalId;

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString requiredText(const QJsonValue &value, qsizetype maximum)
{
    if (!value.isString() || value.toString().size() > maximum || hasControl(value.toString()))
        malformed();
    return value.toString();
}

std::optional<QString> optionalText(const QJsonValue &value, qsizetype maximum)
{
    if (isAbsent(value))
        return std::nullopt;
    return requiredText(value, maximum);
}

// A hit's own id in the slot that names its kind: absent, or the same.
std::optional<QString> ownId(const QJsonValue &value, const QString &id)
{
    const std::optional<QString> given = optionalId(value);
    if (given && *given != id)
        malformed();
    return id;
}

std::optional<int> optionalCount(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    if (!detail::isJsonInteger(value) || value.toDouble() < 0 || value.toDouble() > 2147483647)
        malformed();
    return int(value.toInteger());
}

QStringList categoriesOf(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    if (!value.isArray() || value.toArray().size() > kMaxCategories)
        malformed();
    QStringList names;
    for (const QJsonValue &name : value.toArray())
        names.append(requiredText(name, 700));
    return names;
}

QList<NativeHubAction> actionsOf(const QJsonValue &value, const NativeSearchResult &hit)
{
    if (isAbsent(value))
        return {};
    if (!value.isArray() || value.toArray().size() > kMaxActions)
        malformed();
    QList<NativeHubAction> actions;
    for (const QJsonValue &item : value.toArray()) {
        NativeHubAction action = NativeHubAction::fromJson(item);
        // An action acts on its own hit: the asset it names is the hit, and
        // its client is the hit's client.
        if (action.assetId()
            && !(hit.type == QStringLiteral("asset") && *action.assetId() == hit.id))
            malformed();
        if (action.clientId() && hit.clientId && *action.clientId() != *hit.clientId)
            malformed();
        actions.append(std::move(action));
    }
    return actions;
}

NativeSearchResult resultOf(const QJsonValue &value)
{
    if (!value.isObject())
        malformed();
    const QJsonObject object = value.toObject();
    const auto member = [&object](const char *key) { return object.value(QLatin1StringView(key)); };
    NativeSearchResult hit;
    hit.type = member("type").toString();
    static const QStringList types {QStringLiteral("asset"), QStringLiteral("client"),
                                    QStringLiteral("customer"), QStringLiteral("site")};
    if (!types.contains(hit.type))
        malformed();
    const std::optional<QString> id = optionalId(member("id"));
    if (!id)
        malformed();
    hit.id = *id;
    hit.title = requiredText(member("title"), 400);
    hit.subtitle = optionalText(member("subtitle"), 500);
    hit.clientName = optionalText(member("client_name"), 700);
    hit.customerName = optionalText(member("customer_name"), 700);
    hit.siteName = optionalText(member("site_name"), 700);
    hit.registration = optionalText(member("registration"), 160);
    hit.trackerId = optionalText(member("tracker_id"), 128);
    hit.serialNumber = optionalText(member("serial_number"), 128);
    hit.imei = optionalText(member("imei"), 128);
    hit.iccid = optionalText(member("iccid"), 128);
    hit.reference = optionalText(member("reference"), 200);
    hit.assetCount = optionalCount(member("asset_count"));
    hit.categories = categoriesOf(member("categories"));
    hit.clientId = optionalId(member("client_id"));
    hit.customerId = optionalId(member("customer_id"));
    hit.siteId = optionalId(member("site_id"));
    if (hit.type == QStringLiteral("client")) {
        hit.clientId = ownId(member("client_id"), hit.id);
    } else if (hit.type == QStringLiteral("customer")) {
        hit.customerId = ownId(member("customer_id"), hit.id);
        if (!hit.clientId)
            malformed();
    } else if (hit.type == QStringLiteral("site")) {
        hit.siteId = ownId(member("site_id"), hit.id);
        if (!hit.clientId)
            malformed();
    }
    hit.actions = actionsOf(member("actions"), hit);
    return hit;
}

} // namespace

NativeSearchPage readNativeSearchPage(const QJsonObject &reply, const QString &websiteUserId)
{
    const QJsonValue version = reply.value(QStringLiteral("version"));
    const std::optional<QString> user
        = detail::jsonIdText(reply.value(QStringLiteral("website_user_id")));
    if (!detail::isJsonInteger(version) || version.toInteger() != 1 || user != websiteUserId)
        throw LiveMapException(kAccountChanged, {.sessionExpired = true});
    const QJsonValue results = reply.value(QStringLiteral("results"));
    if (!results.isArray() || results.toArray().size() > NativeSearchPage::kMaxResults)
        malformed();
    NativeSearchPage page;
    for (const QJsonValue &item : results.toArray())
        page.results.append(resultOf(item));
    return page;
}
