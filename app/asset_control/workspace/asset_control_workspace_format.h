#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/platform_data/live_map_status.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the workspace's cards and headers write and colour, without widgets.

// The status colour roles of the asset-control views.
enum class AssetControlTone {
    good,
    warning,
    alarm,
    neutral,
};

AssetControlTone assetControlLiveTone(std::optional<LiveMapStatus> status);
AssetControlTone assetControlSubscriptionTone(AssetControlStatus status);

// An asset's operating state as a card shows it: its text and tone.
struct AssetControlOperation
{
    QString text;
    AssetControlTone tone = AssetControlTone::neutral;
    // The tracker's last report, when there is one.
    std::optional<QDateTime> lastReport;
};
AssetControlOperation assetControlOperation(const AssetControlAsset &asset, const QDateTime &now);
// The ring around the photo: a tone only for an active asset that has
// reported and whose live state means something.
std::optional<AssetControlTone> assetControlRingTone(const AssetControlAsset &asset,
                                                     const QDateTime &now);
// The card's place line: customer and site joined by " · ", else "No site
// allocated".
QString assetControlPlaceLine(const AssetControlAsset &asset);

// "50 of 132 loaded · more available", "7 loaded".
QString assetControlLoadedCount(qsizetype loaded, std::optional<qint64> total, bool more);
// The freshness line: "Updating…", "Not updated yet", "Updated just now"
// under a minute, else "Updated " and the age.
QString assetControlFreshness(bool busy, const std::optional<QDateTime> &refreshedAt,
                              const QDateTime &now);

// The scopes above `scope` among `nodes`, from "All assets" down to its
// parent: the current scope is no crumb. A chain of parents that loops
// ends at the first repeated scope.
QList<AssetControlScope> assetControlBreadcrumbs(const QList<AssetControlScope> &nodes,
                                                 const AssetControlScope &scope);

// One active filter under "Filtered by": its kind ("favourites", "search",
// "category", "status") and its label.
struct AssetControlFilterChip
{
    QString kind;
    QString label;

    friend bool operator==(const AssetControlFilterChip &, const AssetControlFilterChip &)
        = default;
};
// The chips in order; `categories` names a chosen category.
QList<AssetControlFilterChip>
assetControlFilterChips(bool favouritesOnly, const QString &query, const QString &category,
                        const std::optional<AssetControlCategories> &categories,
                        AssetControlStatus status);
// "Clear all" is worth a press once it clears two things: two chips, or a
// chip and a chosen scope.
bool assetControlClearAllShown(qsizetype chips, const AssetControlScope &scope);

// What an empty list says and offers: its title, message and icon, and the
// ways out in their order ("favourites", "search", "category", "status",
// "scope"), each only while its filter holds.
struct AssetControlEmptyState
{
    QString title;
    QString message;
    QString icon;
    QStringList actions;
};
AssetControlEmptyState assetControlEmptyState(const QString &query, bool favouritesOnly,
                                              const QString &category, AssetControlStatus status,
                                              const AssetControlScope &scope);
