#include "app/asset_control/records/asset_control_records.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

AssetControlException::AssetControlException(QString message)
    : AppException(std::move(message))
{ }

AssetControlException::AssetControlException(QString message, Flags flags)
    : AppException(std::move(message))
    , m_flags(flags)
{ }

namespace {

const QString kInvalidData
    = QStringLiteral("The server returned invalid asset data. Refresh and try again.");

[[noreturn]] void invalid()
{
    throw AssetControlException(kInvalidData);
}

QString textOf(const QJsonValue &value)
{
    if (!value.isString())
        invalid();
    return value.toString();
}

// An id given as text or as a whole number.
QString idOf(const QJsonValue &value)
{
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble() && std::abs(value.toDouble()) < 1e15
             && std::floor(value.toDouble()) == value.toDouble())
        text = QString::number(qint64(value.toDouble()));
    try {
        return assetControlId(text);
    } catch (const AssetControlException &) {
        invalid();
    }
}

QStringList textList(const QJsonValue &value)
{
    if (!value.isArray())
        invalid();
    QStringList texts;
    for (const QJsonValue &entry : value.toArray())
        texts.append(textOf(entry));
    return texts;
}

QStringList idList(const QJsonValue &value)
{
    if (!value.isArray())
        invalid();
    QStringList ids;
    for (const QJsonValue &entry : value.toArray())
        ids.append(idOf(entry));
    return ids;
}

QList<AssetControlCategory> categoriesOf(const QJsonValue &value)
{
    if (!value.isArray())
        invalid();
    QList<AssetControlCategory> categories;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            invalid();
        const QJsonObject category = entry.toObject();
        categories.append({idOf(category.value(QLatin1StringView("id"))),
                           textOf(category.value(QLatin1StringView("name")))});
    }
    return categories;
}

// Absent: nothing granted.
AssetControlCapabilities capabilitiesOf(const QJsonValue &value)
{
    AssetControlCapabilities capabilities;
    if (value.isUndefined() || value.isNull())
        return capabilities;
    if (!value.isObject())
        invalid();
    const QJsonValue move = value.toObject().value(QLatin1StringView("move"));
    if (!move.isUndefined() && !move.isBool())
        invalid();
    capabilities.move = move.toBool();
    return capabilities;
}

QString optionalTextOf(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() ? QString() : textOf(value);
}

// Absent: none offered.
QList<AssetControlSite> sitesOf(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        invalid();
    QList<AssetControlSite> sites;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            invalid();
        const QJsonObject site = entry.toObject();
        sites.append({idOf(site.value(QLatin1StringView("id"))),
                      optionalTextOf(site.value(QLatin1StringView("name"))),
                      optionalTextOf(site.value(QLatin1StringView("customer_name"))),
                      optionalTextOf(site.value(QLatin1StringView("client_name")))});
    }
    return sites;
}

[[noreturn]] void refuseAction(const char *message)
{
    throw AssetControlException(QString::fromLatin1(message));
}

// An action's path once it is exactly `page` with one "asset_id" query
// parameter holding an id, and nothing a browser would read differently.
QString actionPath(const QJsonValue &value, const QString &page)
{
    const char *wrongPath = "Invalid asset action path.";
    if (!value.isString())
        refuseAction(wrongPath);
    const QString text = value.toString();
    if (text.size() > 2048 || !text.startsWith(u'/') || text.startsWith(QLatin1StringView("//"))
        || text.contains(u'\\'))
        refuseAction(wrongPath);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty() || url.hasFragment()
        || url.path() != page || !url.hasQuery())
        refuseAction(wrongPath);
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != QLatin1StringView("asset_id"))
        refuseAction(wrongPath);
    const QString id = assetControlId(items.first().second);
    if (text != page + QStringLiteral("?asset_id=") + id)
        refuseAction(wrongPath);
    return text;
}

// The actions as sent: whoever uses one checks it with
// AssetControlAction::fromJson and tells the user what was wrong with it.
QList<AssetControlAction> actionsOf(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() > 32)
        invalid();
    QList<AssetControlAction> actions;
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        AssetControlAction action;
        for (auto [name, field] :
             {std::pair {"key", &action.key}, std::pair {"label", &action.label},
              std::pair {"path", &action.path}}) {
            const QJsonValue text = object.value(QLatin1StringView(name));
            if (!text.isString() || text.toString().size() > 2048)
                invalid();
            *field = text.toString();
        }
        actions.append(std::move(action));
    }
    return actions;
}

} // namespace

std::optional<QString> AssetControlAction::pagePath(const QString &key)
{
    if (key == u"web")
        return QStringLiteral("/asset-control-2/");
    if (key == u"map")
        return QStringLiteral("/map/");
    if (key == u"settings")
        return QStringLiteral("/asset_settings/");
    if (key == u"prestart")
        return QStringLiteral("/pre-start/");
    return std::nullopt;
}

AssetControlAction AssetControlAction::fromJson(const QJsonObject &json)
{
    const QJsonValue key = json.value(QLatin1StringView("key"));
    const std::optional<QString> page
        = key.isString() && key.toString().size() <= 64 ? pagePath(key.toString()) : std::nullopt;
    if (!page)
        refuseAction("Invalid asset action key.");
    AssetControlAction action;
    action.key = key.toString();
    action.path = actionPath(json.value(QLatin1StringView("path")), *page);
    const QJsonValue label = json.value(QLatin1StringView("label"));
    if (!label.isString() || label.toString().size() > 200)
        refuseAction("Invalid asset action label.");
    action.label = label.toString();
    return action;
}

QJsonObject AssetControlAction::toJson() const
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("path"), path}};
}

QString AssetControlAction::assetId() const
{
    return path.section(u'=', 1);
}

QString AssetControlSite::label() const
{
    QStringList parts;
    for (const QString &part : {clientName.trimmed(), customerName.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    parts.append(name.trimmed().isEmpty() ? QStringLiteral("Site #") + id : name.trimmed());
    return parts.join(QStringLiteral(" / "));
}

QString assetControlId(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (!pattern.match(value).hasMatch() || value.toLongLong() > 2147483647LL)
        throw AssetControlException(QStringLiteral("Invalid asset control identifier."));
    return value;
}

QString assetControlRevision(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_:.-]{1,2048}$"));
    if (!pattern.match(value).hasMatch())
        throw AssetControlException(QStringLiteral("Invalid asset revision."));
    return value;
}

AssetControlEditorData readAssetControlEditor(const QJsonObject &reply)
{
    AssetControlEditorData editor;
    editor.assetId = idOf(reply.value(QLatin1StringView("asset_id")));
    try {
        editor.revision = assetControlRevision(textOf(reply.value(QLatin1StringView("revision"))));
    } catch (const AssetControlException &) {
        invalid();
    }
    const QJsonValue fields = reply.value(QLatin1StringView("fields"));
    if (!fields.isObject())
        invalid();
    editor.fields = fields.toObject();
    editor.editableFields = textList(reply.value(QLatin1StringView("editable_fields")));
    editor.categories = categoriesOf(reply.value(QLatin1StringView("categories")));
    editor.capabilities = capabilitiesOf(reply.value(QLatin1StringView("capabilities")));
    return editor;
}

AssetControlBulkOptions readAssetControlBulkOptions(const QJsonObject &reply)
{
    AssetControlBulkOptions options;
    options.assetIds = idList(reply.value(QLatin1StringView("asset_ids")));
    options.categories = categoriesOf(reply.value(QLatin1StringView("categories")));
    options.editableFields = textList(reply.value(QLatin1StringView("editable_fields")));
    options.sites = sitesOf(reply.value(QLatin1StringView("sites")));
    options.capabilities = capabilitiesOf(reply.value(QLatin1StringView("capabilities")));
    return options;
}

AssetControlBulkResult readAssetControlBulkResult(const QJsonObject &reply)
{
    AssetControlBulkResult result;
    result.operation = textOf(reply.value(QLatin1StringView("operation")));
    result.appliedIds = idList(reply.value(QLatin1StringView("applied_ids")));
    const QJsonValue items = reply.value(QLatin1StringView("items"));
    if (!items.isArray())
        invalid();
    for (const QJsonValue &entry : items.toArray()) {
        if (!entry.isObject())
            invalid();
        const QJsonObject item = entry.toObject();
        AssetControlBulkResult::Item read;
        read.id = idOf(item.value(QLatin1StringView("id")));
        const QJsonValue categories = item.value(QLatin1StringView("categories"));
        if (!categories.isArray())
            invalid();
        for (const QJsonValue &category : categories.toArray())
            read.categoryIds.append(idOf(category.isObject()
                                             ? category.toObject().value(QLatin1StringView("id"))
                                             : category));
        const QJsonValue site = item.value(QLatin1StringView("site_id"));
        if (!site.isNull() && !site.isUndefined())
            read.siteId = idOf(site);
        result.items.append(std::move(read));
    }
    return result;
}

AssetControlDetail readAssetControlDetail(const QJsonObject &reply)
{
    const QJsonValue item = reply.value(QLatin1StringView("item"));
    if (!item.isObject())
        invalid();
    AssetControlDetail detail;
    detail.assetId = idOf(item.toObject().value(QLatin1StringView("id")));
    detail.actions = actionsOf(reply.value(QLatin1StringView("actions")));
    return detail;
}
