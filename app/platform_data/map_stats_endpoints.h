#pragma once

#include "app/platform_data/live_map_api.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

// The fleet statistics tiles of the live map, through a LiveMapApi and its
// request frame. They fail as the frame fails, with
// LiveMapArgumentException "ids" for an unusable id set (before any request),
// or with the messages below.

// The native tile document of `tile` for `ids`, as the platform sent it.
// A tile this client does not know fails with "This fleet statistic is not
// available." (403). Platforms without the endpoint answer 404.
QCoro::Task<QJsonObject> fetchNativeMapStatsTile(LiveMapApi &api, QString tile, QSet<QString> ids,
                                                 bool refresh, LiveMapContext context = {});

// The same document read from the HTML fragment of the platform's own map
// page, for platforms without the native endpoint. Only tiles the map page
// offers are asked for; a fragment that cannot be read fails with "Could not
// load this fleet statistic.".
QCoro::Task<QJsonObject> fetchWebMapStatsTile(LiveMapApi &api, QString tile, QSet<QString> ids,
                                              bool refresh, LiveMapContext context = {});

// The asset ids behind one bucket the map page offers ({"tile", "metric",
// "ids"}, as the platform sent it); any other pair fails with "This fleet
// filter is not available." (403).
QCoro::Task<QJsonObject> resolveWebMapStatsBucket(LiveMapApi &api, QString tile, QString metric,
                                                  LiveMapContext context = {});
