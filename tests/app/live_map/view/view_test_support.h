#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace view_test {

inline QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// An asset with the members of `json` (text of an object).
inline LiveMapAsset asset(const char *id, const char *json = "{}")
{
    return LiveMapAsset::fromJson(QString::fromLatin1(id), parse(json));
}

inline QStringList idsOf(const QList<LiveMapAsset> &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    return ids;
}

} // namespace view_test
