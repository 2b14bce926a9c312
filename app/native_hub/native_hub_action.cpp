#include "app/native_hub/native_hub_action.h"

#include "app/native_hub/native_hub_json.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace NativeHubJson;

namespace {

const QString kInvalid = u"Invalid native action."_s;

NativeHubAction::Kind kindOf(const QJsonValue &value)
{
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

NativeHubAction NativeHubAction::fromJson(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    NativeHubAction action;
    action.m_kind = kindOf(json.value("kind"_L1));
    action.m_assetId = optionalIdentifier(json.value("asset_id"_L1));
    action.m_clientId = optionalIdentifier(json.value("client_id"_L1));
    const bool needsAsset = action.m_kind == Kind::history || action.m_kind == Kind::prestart;
    if (needsAsset && !action.m_assetId)
        fail(kInvalid);
    if (action.m_kind == Kind::map && !action.m_assetId && !action.m_clientId)
        fail(kInvalid);
    const QJsonValue path = json.value("path"_L1);
    if (action.m_kind == Kind::web)
        action.m_path = NativeHubJson::path(path);
    else if (!isAbsent(path))
        fail(kInvalid);
    return action;
}

QList<NativeHubAction> nativeScopedActions(const QJsonValue &value,
                                           const std::optional<QString> &assetId,
                                           const std::optional<QString> &clientId)
{
    if (value.isUndefined())
        return {};
    QList<NativeHubAction> actions;
    for (const QJsonValue &item : list(value, 4)) {
        NativeHubAction action = NativeHubAction::fromJson(item);
        if (action.assetId() != assetId || action.clientId() != clientId)
            fail(u"Native action scope differs from its result."_s);
        actions.append(std::move(action));
    }
    return actions;
}

NativeHubAction nativeNotificationAction(const QJsonValue &value)
{
    static const QStringList sources {u"/messaging/inbox/"_s, u"/service-reminders/"_s,
                                      u"/service-schedule/"_s, u"/inductions/"_s, u"/issues/"_s};
    NativeHubAction action = NativeHubAction::fromJson(value);
    if (action.kind() != NativeHubAction::Kind::web || action.assetId() || action.clientId()
        || !sources.contains(pathPart(*action.path())))
        fail(u"Invalid native notification action."_s);
    return action;
}
