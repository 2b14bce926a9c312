#pragma once

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"

#include <QPointer>
#include <QString>

// Where every endpoint family on the live map api starts: a call on an api
// already closed fails as the closed api does.
inline void requireApi(const QPointer<LiveMapApi> &api)
{
    if (!api)
        throw LiveMapStateException(QStringLiteral("Live map API is closed."));
}

inline LiveMapQuery assetQuery(const QString &assetId)
{
    return {{QStringLiteral("asset_id"), assetId}};
}
