#pragma once

#include "app/fleet_panel/collapsed_asset_groups.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_asset_grouping.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One row of the grouped fleet list.
struct FleetListRow
{
    enum class Kind { distanceError, empty, header, asset };

    // What a header row shows beside its key: held apart, as a fleet's
    // list is nearly all asset rows.
    struct Header
    {
        QString label;
        int count = 0;
        bool collapsed = false;
        // At least one of the group's assets has a map position.
        bool canFit = false;
        // A category group: its filter button is offered; `filtering` when
        // it is the category filter in force.
        bool categoryGroup = false;
        bool filtering = false;
        // The category id a dragged asset can be dropped on, when the
        // header is a drop target.
        std::optional<QString> dropCategoryId;
    };

    Kind kind = Kind::asset;
    // Header and asset rows: the group's key.
    QString groupKey;
    // Header rows.
    std::shared_ptr<const Header> header;
    // Asset rows.
    std::optional<LiveMapAsset> asset;
};

// What the grouped list is made from.
struct FleetListInputs
{
    MapAssetGrouping grouping = MapAssetGrouping::category;
    QJsonObject metadata;
    std::optional<LatLng> myLocation;
    bool locationError = false;
    // A category group key ("category:7") in force as the category filter.
    std::optional<QString> categoryFilter;
    // Native asset control is available: category headers take drops.
    bool categoryDrops = false;
};

// The rows of the grouped fleet list: headers (when grouped by category, or
// by distance with a known location) and the assets of the groups that are
// not collapsed; the distance error first, and one empty row for no assets.
class FleetListRows
{
public:
    FleetListRows() = delete;

    static bool showsHeaders(const FleetListInputs &inputs);
    static QList<FleetListRow> build(const QList<LiveMapAsset> &candidates,
                                     const FleetListInputs &inputs,
                                     const CollapsedAssetGroups &collapsed);
    // The assets in the order the list shows them, collapsed groups
    // included; an asset of several groups stands where it first shows.
    static QList<LiveMapAsset> assetOrder(const QList<LiveMapAsset> &candidates,
                                          const FleetListInputs &inputs);
    // The category id of a group key that can take drops: a positive
    // integer after "category:".
    static std::optional<QString> droppableCategoryId(const QString &groupKey);
};
