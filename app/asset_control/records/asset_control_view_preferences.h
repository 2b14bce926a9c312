#pragma once

#include "app/asset_control/records/asset_control_status.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The fleet table's optional columns, in the order of its column menu.
enum class AssetControlFleetColumn {
    allocation,
    state,
    meters,
    device,
    subscription,
    serial,
    categories,
};

const QList<AssetControlFleetColumn> &assetControlFleetColumns();
// "allocation", "state", ...: the names the saved view stores.
QString assetControlFleetColumnName(AssetControlFleetColumn column);
std::optional<AssetControlFleetColumn> assetControlFleetColumnNamed(const QString &name);
// "Allocation", "Tracker state", ...
QString assetControlFleetColumnLabel(AssetControlFleetColumn column);
// In logical pixels.
int assetControlFleetColumnWidth(AssetControlFleetColumn column);
// The sort key of the column's heading, or none.
std::optional<QString> assetControlFleetColumnSort(AssetControlFleetColumn column);
// `allocation`, `state`, `subscription`.
const QList<AssetControlFleetColumn> &assetControlDefaultFleetColumns();

// How the user last left the asset-control screen, per account.
struct AssetControlViewPreferences
{
    QString sort = QStringLiteral("reference");
    QString category = QStringLiteral("all");
    QString status = QStringLiteral("active");
    QString scopeType = QStringLiteral("all");
    std::optional<QString> scopeId;
    bool tableView = false;
    bool showInspector = true;
    bool hierarchyVisible = true;
    bool compactCards = false;
    bool compactTable = false;
    bool favouritesOnly = false;
    AssetControlHierarchyVisibility hierarchyVisibility;
    QList<AssetControlFleetColumn> tableColumns = assetControlDefaultFleetColumns();
    std::optional<double> hierarchyWidth;
    QString hierarchyMode = QStringLiteral("tree");
    std::optional<double> listSplit;
    std::optional<double> pageListWidth;

    // Throws AssetControlFormatException "Invalid saved Asset Control
    // view." for a value outside its rule.
    void validate() const;
    // The members in the order they are written.
    QList<QPair<QString, QJsonValue>> toJsonMembers() const;
    QJsonObject toJson() const;
    // Views saved before the lifecycle filter ("status" "all" without
    // "lifecycle_filter_version") open on active assets.
    static AssetControlViewPreferences fromJson(const QJsonObject &json);

    friend bool operator==(const AssetControlViewPreferences &, const AssetControlViewPreferences &)
        = default;
};
