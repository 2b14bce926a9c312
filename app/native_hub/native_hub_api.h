#pragma once

#include "app/native_hub/native_search_result.h"
#include "app/platform_data/live_map_context.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class LiveMapApi;

// The notifications hub's endpoints on the live map's platform client, for
// one signed-in website user: every reply must name that user.
class NativeHubApi
{
public:
    static const QString kSearchPath;

    NativeHubApi(LiveMapApi &api, QString websiteUserId);

    // The account search: up to 30 assets, clients, customers and sites
    // matching `query`. A platform that refuses the type list (HTTP 400) is
    // asked once more without it. Failures are the client's
    // LiveMapExceptions, or a format error for a malformed reply.
    QCoro::Task<NativeSearchPage> search(QString query, LiveMapContext context = {});

private:
    QPointer<LiveMapApi> m_api;
    QString m_websiteUserId;
};
