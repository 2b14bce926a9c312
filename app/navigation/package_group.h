#pragma once

#include "app/navigation/navigation_app.h"

#include <QList>
#include <QString>

#include <optional>

class NavigationCatalog;

// The apps of one platform package, shown together under one group. The
// key only chooses the group's colour, never access or order.
struct PackageGroup
{
    // "group:" and the label, or "ungrouped:0" for the apps without one.
    QString id;
    std::optional<QString> label;
    // See resolveGroupKey().
    QString key;
    // In the catalogue's order.
    QList<NavigationApp> apps;

    friend bool operator==(const PackageGroup &, const PackageGroup &) = default;
};

// The catalogue's apps by group label (compared exactly), the groups in the
// order their labels first appear; all apps without a label share one group.
QList<PackageGroup> groupedApps(const NavigationCatalog &catalog);

// The key of a package from the platform's group key or, without one, from
// words of its label: "favourites", "telematics", "quil_mark", "workforce",
// "customer_hub", "scheduling", "corvessen_admin", "default", or any other
// key the platform gives, trimmed and lower-cased.
QString resolveGroupKey(const std::optional<QString> &groupKey,
                        const std::optional<QString> &label);
