/*
 * Turns synced items and queued changes from JSON into structs and back. Both fromJson methods
 * take the same path: the outer shape first, then the kind and key through
 * NativePreferenceRules::identity, then the value through checkedValue, and a failure at any step
 * leaves as an exception before a struct is returned. Writing has two forms, a byte text with a
 * fixed member order and a QJsonObject, and both give JSON null for a missing value.
 */
#include "app/map_preferences/native_preference_entry.h"

#include "app/map_preferences/native_preference_rules.h"
#include "app/map_preferences/native_preferences_exception.h"
#include "app/storage/ordered_json.h"

namespace {

// Equal size plus the presence of each listed key also rules out extra members, provided the list
// names no key twice. An object with "kind", "key" and "x" fails against "kind" and "key" on size
// alone, 3 against 2.
bool hasExactly(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    if (object.size() != qsizetype(keys.size()))
        return false;
    for (const char *key : keys) {
        if (!object.contains(QLatin1StringView(key)))
            return false;
    }
    return true;
}

QByteArray valueText(const std::optional<QJsonObject> &value)
{
    return value ? compactJson(*value) : QByteArrayLiteral("null");
}

// Null rather than a left-out member: both fromJson methods demand "value" even for a deleted
// item, so omitting it would make the output unreadable to them.
QJsonValue valueJson(const std::optional<QJsonObject> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The rules judge the raw JSON value, so a deleted item that still carries an object is refused
// rather than silently emptied. Past that check, the result is empty exactly when `deleted` is
// true.
std::optional<QJsonObject> checkedValue(const QString &kind, const QString &key, bool deleted,
                                        const QJsonValue &value, const QUrl &origin)
{
    NativePreferenceRules::validateValue(kind, key, deleted, value, origin);
    if (deleted)
        return std::nullopt;
    // QJsonObject shares nothing mutable: a copy is already a deep copy.
    return value.toObject();
}

} // namespace

NativePreferenceEntry NativePreferenceEntry::fromJson(const QJsonValue &json, const QUrl &origin)
{
    const QJsonObject object = json.toObject();
    // toObject() gives an empty object for other JSON types. The isBool() test matters because
    // toBool() reads a string or number as false, which would turn a malformed deletion into a
    // live item.
    if (!json.isObject() || !hasExactly(object, {"kind", "key", "revision", "deleted", "value"})
        || !object.value(u"deleted").isBool()
        || !NativePreferenceRules::isRevision(object.value(u"revision")))
        throw NativePreferencesFormatException(QStringLiteral("Invalid synced map preference."));
    // Called for its exception; the result is not needed. It also proves that kind and key are
    // strings, so the toString() calls below cannot turn another type into an empty text.
    NativePreferenceRules::identity(object.value(u"kind"), object.value(u"key"));
    NativePreferenceEntry entry;
    entry.kind = object.value(u"kind").toString();
    entry.key = object.value(u"key").toString();
    entry.revision = object.value(u"revision").toString();
    entry.deleted = object.value(u"deleted").toBool();
    entry.value
        = checkedValue(entry.kind, entry.key, entry.deleted, object.value(u"value"), origin);
    return entry;
}

QByteArray NativePreferenceEntry::toJsonText() const
{
    // The order is spelled out because a QJsonObject sorts its keys and would put "deleted" first.
    return orderedJsonObject({
        {QStringLiteral("kind"), compactJson(kind)},
        {QStringLiteral("key"), compactJson(key)},
        {QStringLiteral("revision"), compactJson(revision)},
        {QStringLiteral("deleted"),
         deleted ? QByteArrayLiteral("true") : QByteArrayLiteral("false")},
        {QStringLiteral("value"), valueText(value)},
    });
}

QJsonObject NativePreferenceEntry::toJson() const
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("key"), key},
            {QStringLiteral("revision"), revision},
            {QStringLiteral("deleted"), deleted},
            {QStringLiteral("value"), valueJson(value)}};
}

NativePreferenceOperation NativePreferenceOperation::fromJson(const QJsonValue &json,
                                                              const QUrl &origin)
{
    const QJsonObject object = json.toObject();
    // The id must be a UUID because other queued operations name it in their "after" link, which
    // is held to the same isUuid rule.
    if (!json.isObject()
        || !hasExactly(object, {"op_id", "kind", "key", "base_revision", "deleted", "value"})
        || !NativePreferenceRules::isUuid(object.value(u"op_id"))
        || !NativePreferenceRules::isRevision(object.value(u"base_revision"))
        || !object.value(u"deleted").isBool())
        throw NativePreferencesFormatException(QStringLiteral("Invalid map operation."));
    NativePreferenceRules::identity(object.value(u"kind"), object.value(u"key"));
    NativePreferenceOperation operation;
    operation.opId = object.value(u"op_id").toString();
    operation.kind = object.value(u"kind").toString();
    operation.key = object.value(u"key").toString();
    operation.baseRevision = object.value(u"base_revision").toString();
    operation.deleted = object.value(u"deleted").toBool();
    operation.value = checkedValue(operation.kind, operation.key, operation.deleted,
                                   object.value(u"value"), origin);
    return operation;
}

QByteArray NativePreferenceOperation::toJsonText() const
{
    return orderedJsonObject({
        {QStringLiteral("op_id"), compactJson(opId)},
        {QStringLiteral("kind"), compactJson(kind)},
        {QStringLiteral("key"), compactJson(key)},
        {QStringLiteral("base_revision"), compactJson(baseRevision)},
        {QStringLiteral("deleted"),
         deleted ? QByteArrayLiteral("true") : QByteArrayLiteral("false")},
        {QStringLiteral("value"), valueText(value)},
    });
}

QJsonObject NativePreferenceOperation::toJson() const
{
    return {{QStringLiteral("op_id"), opId},      {QStringLiteral("kind"), kind},
            {QStringLiteral("key"), key},         {QStringLiteral("base_revision"), baseRevision},
            {QStringLiteral("deleted"), deleted}, {QStringLiteral("value"), valueJson(value)}};
}
