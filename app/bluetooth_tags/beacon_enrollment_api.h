#pragma once

#include "app/platform_data/live_map_api.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The tag enrolment service: the platform's onboarding options (the sites,
// whether a site may create assets, a site's assets matching a search) and
// the enrolment itself. Each operation returns the reply object.
struct BeaconEnrollmentApi
{
    std::function<QCoro::Task<QJsonObject>(LiveMapQuery query)> options;
    std::function<QCoro::Task<QJsonObject>(QJsonObject body)> enroll;

    // The live map's: through `api` in the client scope `clientId` (none:
    // no client scope), query and body as given.
    static BeaconEnrollmentApi forMap(QPointer<LiveMapApi> api, std::optional<QString> clientId);
};

// A typed tag MAC address as the platform takes it: 12 hexadecimal digits,
// or six pairs joined by ":" or by "-" (one kind), trimmed, upper case and
// without separators. None for anything else.
std::optional<QString> normalizedBeaconMac(const QString &text);

// An asset's "reference" and "name" (each when a non-empty text, a
// duplicate dropped) joined by " · ".
QString beaconAssetLabel(const QJsonObject &asset);
