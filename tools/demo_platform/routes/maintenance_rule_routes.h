#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>

class DemoState;
class Router;

// The rules side of "/native-maintenance/", in front of the general
// maintenance routes: rule writes checked as the editor checks them, with
// the "schedule", "last_service" and "early_points" of a plain computation
// of the demo's own, "complete_early", new guides made on save, meters per
// asset (one meter, two, or no meter kinds) and timelines from the same
// computation. Call after registerMaintenanceRoutes().
void registerMaintenanceRuleRoutes(Router &router, DemoState &state);

// What the asset's meter reads now for a basis of `kind` ("hours" or
// "km"), as its meters answer; the same figure where it has none reported,
// so that a rule, its service and the meter agree.
double demoMaintenanceReading(const QString &assetId, const QString &kind);

// Tests reach these through DemoState::feature<DemoMaintenanceRules>().
struct DemoMaintenanceRules
{
    // The meters of these assets fail, or wait this long.
    QSet<QString> failingMeters;
    QHash<QString, std::chrono::milliseconds> stalledMeters;
    // The timeline fails.
    bool failingTimeline = false;
    // "set_active" and "clone" of these rules fail with 422.
    QSet<QString> failingRules;
    // The rules made or enriched already, by client.
    QSet<QString> prepared;
};
