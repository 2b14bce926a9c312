/*
 * Turns JSON, or member values already split out by a reader, into checked actions and back. Both
 * input forms end in fromValues, so they meet the same rules. The list functions add a limit of
 * four and require each action to carry exactly its owner's ids, and the notification reader
 * accepts only certain web pages. A failed check throws, so a caller gets a complete result or
 * none.
 */
#include "app/native_hub/native_hub_action.h"

#include "app/native_hub/native_hub_json.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace NativeHubJson;

namespace {

const QString kInvalid = u"Invalid native action."_s;

NativeHubAction::Kind kindOf(const QJsonValue &value)
{
    // Names are matched exactly, and an unknown one ends in fail(), which throws; that is why no
    // return follows it.
    const QString kind = text(value, 10);
    if (kind == u"map"_s)
        return NativeHubAction::Kind::map;
    if (kind == u"history"_s)
        return NativeHubAction::Kind::history;
    if (kind == u"prestart"_s)
        return NativeHubAction::Kind::prestart;
    if (kind == u"web"_s)
        return NativeHubAction::Kind::web;
    fail(kInvalid);
}

} // namespace

QJsonValue *NativeHubActionValues::slot(QByteArrayView key)
{
    // The pointer leads into this object and is valid only as long as it lives. A repeated key
    // gets the same slot, so a later value overwrites the earlier one, and other keys give null,
    // which the caller must test.
    if (key == "kind")
        return &kind;
    if (key == "asset_id")
        return &assetId;
    if (key == "client_id")
        return &clientId;
    if (key == "path")
        return &path;
    return nullptr;
}

NativeHubAction NativeHubAction::fromJson(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    NativeHubActionValues values;
    // A missing key yields Undefined, the same value an unfilled slot holds.
    values.kind = json.value("kind"_L1);
    values.assetId = json.value("asset_id"_L1);
    values.clientId = json.value("client_id"_L1);
    values.path = json.value("path"_L1);
    return fromValues(values);
}

QJsonObject NativeHubAction::toJson() const
{
    // Indexed by the enum's value, so the order must follow Kind: map is 0, history 1, prestart 2
    // and web 3. Ids and paths that are not set are left out rather than written as null.
    static const QString kKinds[] = {u"map"_s, u"history"_s, u"prestart"_s, u"web"_s};
    QJsonObject json {{u"kind"_s, kKinds[int(m_kind)]}};
    if (m_assetId)
        json.insert(u"asset_id"_s, *m_assetId);
    if (m_clientId)
        json.insert(u"client_id"_s, *m_clientId);
    if (m_path)
        json.insert(u"path"_s, *m_path);
    return json;
}

NativeHubAction NativeHubAction::fromValues(const NativeHubActionValues &values)
{
    NativeHubAction action;
    action.m_kind = kindOf(values.kind);
    action.m_assetId = optionalIdentifier(values.assetId);
    action.m_clientId = optionalIdentifier(values.clientId);
    // A client id alone does not satisfy history or prestart, but it is enough for a map. A web
    // action needs neither id.
    const bool needsAsset = action.m_kind == Kind::history || action.m_kind == Kind::prestart;
    if (needsAsset && !action.m_assetId)
        fail(kInvalid);
    if (action.m_kind == Kind::map && !action.m_assetId && !action.m_clientId)
        fail(kInvalid);
    // The namespace is spelled out because the class's own path() hides the reader here. A map
    // action with a valid asset but also a path is refused, not trimmed.
    if (action.m_kind == Kind::web)
        action.m_path = NativeHubJson::path(values.path);
    else if (!isAbsent(values.path))
        fail(kInvalid);
    return action;
}

namespace {

void checkScope(const NativeHubAction &action, const std::optional<QString> &assetId,
                const std::optional<QString> &clientId)
{
    // The optionals are compared whole: an owner without a client refuses an action that names
    // one, and an owner with a client refuses an action that names none.
    if (action.assetId() != assetId || action.clientId() != clientId)
        fail(u"Native action scope differs from its result."_s);
}

} // namespace

QList<NativeHubAction> nativeScopedActions(const QJsonValue &value,
                                           const std::optional<QString> &assetId,
                                           const std::optional<QString> &clientId)
{
    // Only a missing member means no actions; a JSON null goes on to list().
    if (value.isUndefined())
        return {};
    QList<NativeHubAction> actions;
    for (const QJsonValue &item : list(value, 4)) {
        NativeHubAction action = NativeHubAction::fromJson(item);
        checkScope(action, assetId, clientId);
        actions.append(std::move(action));
    }
    return actions;
}

QList<NativeHubAction> nativeScopedActions(const NativeHubActionRows &actions,
                                           const std::optional<QString> &assetId,
                                           const std::optional<QString> &clientId)
{
    // A reader that met no list leaves its value in other, and the overload above then judges it.
    // Its default, Undefined, gives an empty result.
    if (!actions.list)
        return nativeScopedActions(actions.other, assetId, clientId);
    // Refused as list() refuses a longer list.
    if (actions.rows.size() > 4)
        list(QJsonValue(QJsonValue::Undefined), 4);
    QList<NativeHubAction> read;
    for (const auto &row : actions.rows) {
        // A row that holds no split values must hold the JSON value, so the std::get below cannot
        // throw.
        const auto *values = std::get_if<NativeHubActionValues>(&row);
        NativeHubAction action = values ? NativeHubAction::fromValues(*values)
                                        : NativeHubAction::fromJson(std::get<QJsonValue>(row));
        checkScope(action, assetId, clientId);
        read.append(std::move(action));
    }
    return read;
}

NativeHubAction nativeNotificationAction(const QJsonValue &value)
{
    static const QStringList sources {u"/messaging/inbox/"_s, u"/service-reminders/"_s,
                                      u"/service-schedule/"_s, u"/inductions/"_s, u"/issues/"_s};
    NativeHubAction action = NativeHubAction::fromJson(value);
    // The kind is tested first because only a web action is sure to have a path to dereference.
    // Sources are compared as whole strings, not as prefixes.
    if (action.kind() != NativeHubAction::Kind::web || action.assetId() || action.clientId()
        || !sources.contains(pathPart(*action.path())))
        fail(u"Invalid native notification action."_s);
    return action;
}
