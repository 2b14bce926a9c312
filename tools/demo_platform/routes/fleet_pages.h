#pragma once

#include <QString>
#include <QUrlQuery>

#include <optional>

class DemoState;
struct DemoAccount;

// The content of a page that only the platform's navigation leads to
// (geofences, breaches, work orders, reports, billing, the service
// schedule, an asset's details and a notification rule), drawn from the fixture fleet the map and
// the dashboard show; none for a path without one of its own.
std::optional<QString> demoFleetPageContent(DemoState &state, const DemoAccount &account,
                                            const QString &path, const QUrlQuery &query);
