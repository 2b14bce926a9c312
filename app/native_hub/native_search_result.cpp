/*
 * Turns a search reply into a page of typed hits and refuses the whole page if one hit breaks a
 * rule. readNativeSearchPage() first has verifyNativeHubReply() confirm the version and account,
 * then passes each entry to resultOf(). There the type and ids are read before the actions,
 * because the actions are checked against them.
 */
#include "app/native_hub/native_search_result.h"

#include "app/native_hub/native_hub_json.h"
#include "app/platform_data/live_map_exception.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace NativeHubJson;

namespace {

const QString kInvalidResult = u"Invalid native search result."_s;
const QString kActionDiffers = u"Native search action differs from its result."_s;

void requireOwnId(const std::optional<QString> &given, const QString &id)
{
    // An empty optional is unequal to any string, so a missing id is refused like a different one.
    if (given != id)
        fail(kInvalidResult);
}

bool isHierarchyAction(const NativeHubAction &action)
{
    // The kind is tested before the path is dereferenced; other kinds stop here.
    if (action.kind() != NativeHubAction::Kind::web)
        return false;
    const QUrl url = decodedUrl(*action.path());
    return (url.path() == u"/asset-control-2/"_s || url.path() == u"/asset_control_2/"_s)
        && QUrlQuery(url).hasQueryItem(u"scope"_s);
}

// Hierarchy pages open the result itself; customers and sites open nothing
// else.
void checkHierarchyActions(const NativeSearchResult &hit)
{
    const bool onlyHierarchy = hit.type == u"customer"_s || hit.type == u"site"_s;
    for (const NativeHubAction &action : hit.actions) {
        if (!isHierarchyAction(action)) {
            if (onlyHierarchy)
                fail(kActionDiffers);
            continue;
        }
        // For a hit of type "site" with id "7" the link must carry scope=site and id=7. This holds
        // for asset and client hits too, when they have a hierarchy link.
        const QUrlQuery query(decodedUrl(*action.path()));
        if (query.queryItemValue(u"scope"_s) != hit.type || query.queryItemValue(u"id"_s) != hit.id)
            fail(kActionDiffers);
    }
}

QStringList categoriesOf(const QJsonValue &value)
{
    // A missing member means no categories; an explicit null still goes through list().
    if (value.isUndefined())
        return {};
    QStringList names;
    for (const QJsonValue &name : list(value, 50))
        names.append(text(name, 200));
    return names;
}

std::optional<int> assetCountOf(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return count(value, u"Invalid native search asset count."_s);
}

NativeSearchResult resultOf(const QJsonValue &value)
{
    static const QStringList types {u"asset"_s, u"client"_s, u"customer"_s, u"site"_s};
    const QJsonObject json = object(value);
    const auto member = [&json](const char *key) { return json.value(QLatin1StringView(key)); };
    NativeSearchResult hit;
    hit.type = text(member("type"), 10);
    // The type is settled first, since each id rule below depends on it.
    if (!types.contains(hit.type))
        fail(kInvalidResult);
    hit.id = identifier(member("id"));
    hit.clientId = optionalIdentifier(member("client_id"));
    if (hit.type == u"client"_s)
        requireOwnId(hit.clientId, hit.id);
    // The customer and site ids serve these checks alone and are not kept in the hit. A site needs
    // its own id repeated as site_id, and both a customer and a client.
    const std::optional<QString> customerId = optionalIdentifier(member("customer_id"));
    if (hit.type == u"customer"_s && (!hit.clientId || customerId != hit.id))
        fail(kInvalidResult);
    const std::optional<QString> siteId = optionalIdentifier(member("site_id"));
    if (hit.type == u"site"_s && (siteId != hit.id || !customerId || !hit.clientId))
        fail(kInvalidResult);
    const std::optional<QString> ownAsset
        = hit.type == u"asset"_s ? std::optional<QString>(hit.id) : std::nullopt;
    // This needs the client id read above, and an asset's own id, which is empty for the other
    // types.
    hit.actions = nativeScopedActions(member("actions"), ownAsset, hit.clientId);
    checkHierarchyActions(hit);
    hit.assetCount = assetCountOf(member("asset_count"));
    hit.title = text(member("title"), 400);
    hit.subtitle = optionalText(member("subtitle"), 500);
    hit.clientName = optionalText(member("client_name"), 700);
    hit.registration = optionalText(member("registration"), 160);
    hit.trackerId = optionalText(member("tracker_id"), 128);
    hit.reference = optionalText(member("reference"), 200);
    hit.serialNumber = optionalText(member("serial_number"), 128);
    hit.imei = optionalText(member("imei"), 128);
    hit.iccid = optionalText(member("iccid"), 128);
    hit.customerName = optionalText(member("customer_name"), 700);
    hit.siteName = optionalText(member("site_name"), 700);
    hit.categories = categoriesOf(member("categories"));
    return hit;
}

} // namespace

void verifyNativeHubReply(const QJsonObject &reply, const QString &websiteUserId)
{
    const QJsonValue version = reply.value("version"_L1);
    const QJsonValue user = reply.value("website_user_id"_L1);
    // The isString() test matters because toString() gives an empty string for any other type,
    // which would equal an empty `websiteUserId`.
    if (!version.isDouble() || version.toDouble() != 1 || !user.isString()
        || user.toString() != websiteUserId)
        throw LiveMapException(u"Your account changed. Reopen this screen."_s,
                               {.sessionExpired = true});
}

NativeSearchPage readNativeSearchPage(const QJsonObject &reply, const QString &websiteUserId)
{
    verifyNativeHubReply(reply, websiteUserId);
    // The id already equals the expected one; this checks its form, and the result is dropped.
    identifier(reply.value("website_user_id"_L1));
    NativeSearchPage page;
    for (const QJsonValue &item : list(reply.value("results"_L1), NativeSearchPage::kMaxResults))
        page.results.append(resultOf(item));
    return page;
}
