#include "app/asset_control/records/asset_control_records.h"

#include <QJsonArray>
#include <QRegularExpression>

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

} // namespace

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
