#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class DemoFleet;

// The fleet statistics tiles, made from the fixture fleet: every asset falls
// into one bucket of each tile by a fixed rule, so that the native tile, the
// web fragment and the bucket ids always agree.

// The titles the platform gives its tiles; empty for an unknown tile.
QString demoStatsTileTitle(const QString &tile);

// The one fleet status bucket the asset falls in ("moving", "parked",
// "not_reporting", ...): the map's tile and the dashboard's figures count
// by it.
QStringList demoFleetStatusBuckets(const QJsonObject &asset);

// The tile document of `tile` over `assetIds` (ids of the fleet, others
// ignored), as "/map-view/native-stats/" answers it.
QJsonObject demoNativeStatsTile(const DemoFleet &fleet, const QString &tile,
                                const QStringList &assetIds);

// The same tile as the HTML fragment of "/map-view/stats/tile/".
QString demoStatsTileFragment(const DemoFleet &fleet, const QString &tile,
                              const QStringList &assetIds);

// The ids of `assetIds` in one bucket of a tile, in fleet order.
QStringList demoStatsBucketIds(const DemoFleet &fleet, const QString &tile, const QString &metric,
                               const QStringList &assetIds);
