#pragma once

#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QUrlQuery>

// The alert statistics of one demo alert, derived from the alerts of the
// same notification: every figure counts the same events, so the sums agree.
struct DemoStatisticsInput
{
    const DemoHubAlert *alert = nullptr;
    // The alerts the request may see, newest first.
    QList<const DemoHubAlert *> visible;
    QUrlQuery query;
    QString websiteUserId;
    QDateTime now;
    // Alert ids to their occurrence.
    std::function<QDateTime(const DemoHubAlert &)> occurrence;
    std::function<QJsonObject(const DemoHubAlert &)> item;
};

QJsonObject demoAlertStatistics(const DemoNativeHub &hub, const DemoStatisticsInput &input);
// The notification an alert belongs to.
int demoAlertNotification(const DemoHubAlert &alert);
