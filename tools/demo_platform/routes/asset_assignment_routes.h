#pragma once

#include "tools/demo_platform/demo_response.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class DemoFleet;
class DemoState;

// The site half of the asset-control bulk edits the live map's site
// assignment uses, served through the fleet panel's asset-control routes.

// The sites the assets may all move to: the two depots of their client, or
// none when they belong to different clients.
QJsonArray demoAssignableSites(const DemoFleet &fleet, const QStringList &assetIds);

// Moves the checked assets to the body's "site_id" (one of their assignable
// sites, else 400), bumps their revisions and answers the bulk result.
DemoResponse demoMoveAssets(DemoState &state, const QStringList &assetIds, const QJsonObject &body);
