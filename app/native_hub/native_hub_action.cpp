#include "app/native_hub/native_hub_action.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_platform_id.h"

#include <QJsonObject>

namespace NativeSearchJson {

void malformed()
{
    throw LiveMapFormatException(QStringLiteral("The search reply could not be read."));
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<QString> optionalId(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    std::optional<QString> id = mapPlatformId(value);
    if (!id)
        malformed();
    return id;
}

} // namespace NativeSearchJson

namespace {

using NativeSearchJson::malformed;
using NativeSearchJson::optionalId;

constexpr qsizetype kMaxPath = 2000;

// A path on the platform itself: never another host ("//host/...") and
// never text a browser would read differently.
bool isPlatformPath(const QString &path)
{
    if (path.size() > kMaxPath || !path.startsWith(u'/') || path.startsWith(QStringLiteral("//")))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7f || c == u'\\')
            return false;
    }
    return true;
}

} // namespace

NativeHubAction NativeHubAction::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        malformed();
    const QJsonObject object = value.toObject();
    const QString kind = object.value(QStringLiteral("kind")).toString();
    NativeHubAction action;
    if (kind == QStringLiteral("map"))
        action.m_kind = Kind::map;
    else if (kind == QStringLiteral("history"))
        action.m_kind = Kind::history;
    else if (kind == QStringLiteral("prestart"))
        action.m_kind = Kind::prestart;
    else if (kind == QStringLiteral("web"))
        action.m_kind = Kind::web;
    else
        malformed();
    action.m_assetId = optionalId(object.value(QStringLiteral("asset_id")));
    action.m_clientId = optionalId(object.value(QStringLiteral("client_id")));
    if ((action.m_kind == Kind::history || action.m_kind == Kind::prestart) && !action.m_assetId)
        malformed();
    if (action.m_kind == Kind::web) {
        const QJsonValue path = object.value(QStringLiteral("path"));
        if (!path.isString() || !isPlatformPath(path.toString()))
            malformed();
        action.m_path = path.toString();
    }
    return action;
}
