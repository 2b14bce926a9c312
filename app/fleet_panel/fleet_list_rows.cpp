/*
 * Flattens the grouped fleet into list rows, and separately into a plain asset order. Both build()
 * and assetOrder() group with the same inputs and apply the category filter alike, so their
 * sequences agree. They differ in that build() leaves out the assets of collapsed groups and may
 * repeat an asset under several groups, while assetOrder() ignores collapsing and lists each asset
 * once.
 */
#include "app/fleet_panel/fleet_list_rows.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kCategoryPrefix = QStringLiteral("category:");

FleetListRow rowOf(FleetListRow::Kind kind, const QString &groupKey = {})
{
    FleetListRow row;
    row.kind = kind;
    row.groupKey = groupKey;
    return row;
}

} // namespace

bool FleetListRows::showsHeaders(const FleetListInputs &inputs)
{
    // Distance grouping without a known location gets no headers, and therefore no collapsing
    // either.
    return inputs.grouping == MapAssetGrouping::category
        || (inputs.grouping == MapAssetGrouping::distance && inputs.myLocation.has_value());
}

std::optional<QString> FleetListRows::droppableCategoryId(const QString &groupKey)
{
    // A leading zero or any non-digit fails the match: "category:7" gives "7", while "category:0",
    // "category:07" and "category:none" give nothing. The static keeps the pattern compiled
    // between calls.
    static const QRegularExpression positive(QStringLiteral("^[1-9]\\d*$"));
    if (!groupKey.startsWith(kCategoryPrefix))
        return std::nullopt;
    const QString id = groupKey.mid(kCategoryPrefix.size());
    if (!positive.match(id).hasMatch())
        return std::nullopt;
    return id;
}

QList<FleetListRow> FleetListRows::build(const QList<LiveMapAsset> &candidates,
                                         const FleetListInputs &inputs,
                                         const CollapsedAssetGroups &collapsed)
{
    QList<FleetListRow> rows;
    // This row comes before the empty check, so a fleet without assets can show both the error and
    // the empty row.
    if (inputs.grouping == MapAssetGrouping::distance && inputs.locationError)
        rows.append(rowOf(FleetListRow::Kind::distanceError));
    if (candidates.isEmpty()) {
        rows.append(rowOf(FleetListRow::Kind::empty));
        return rows;
    }
    const bool headers = showsHeaders(inputs);
    const QList<MapAssetGroup> groups
        = groupMapAssets(candidates, inputs.grouping, inputs.metadata, inputs.myLocation);
    // The filter holds under category grouping alone; with another grouping a filter still set is
    // ignored.
    const bool onlyFilterGroup
        = inputs.grouping == MapAssetGrouping::category && inputs.categoryFilter.has_value();
    // Thousands of rows: grown once, and each moved into place.
    qsizetype size = rows.size();
    // An upper bound with one header per group: groups of 3 and 2 assets reserve 7 rows.
    // Collapsed, filtered or headerless groups use fewer.
    for (const MapAssetGroup &group : groups)
        size += group.assets.size() + 1;
    rows.reserve(size);
    for (const MapAssetGroup &group : groups) {
        if (onlyFilterGroup && group.id != *inputs.categoryFilter)
            continue;
        // Without headers there is nothing to reopen a group with, so a remembered collapse must
        // not hide its assets.
        const bool isCollapsed = headers && collapsed.contains(group.id);
        if (headers) {
            // The count and `canFit` cover the whole group, so a collapsed header still tells what
            // it holds.
            FleetListRow::Header header {
                .label = group.title,
                .count = int(group.assets.size()),
                .collapsed = isCollapsed,
                .canFit = std::any_of(group.assets.begin(), group.assets.end(),
                                      [](const LiveMapAsset &a) { return a.hasMapPosition(); }),
                .categoryGroup = group.id.startsWith(kCategoryPrefix),
            };
            // Comparing with an unset filter is false, so no header is marked then.
            header.filtering = header.categoryGroup && inputs.categoryFilter == group.id;
            if (inputs.categoryDrops)
                header.dropCategoryId = droppableCategoryId(group.id);
            FleetListRow row = rowOf(FleetListRow::Kind::header, group.id);
            // Copies of the row share this one header, which is const so that no copy can change
            // it for the others.
            row.header = std::make_shared<const FleetListRow::Header>(std::move(header));
            rows.append(std::move(row));
        }
        // The header row is already in place; a collapsed group loses just its asset rows.
        if (isCollapsed)
            continue;
        for (const LiveMapAsset &asset : group.assets) {
            FleetListRow row = rowOf(FleetListRow::Kind::asset, group.id);
            row.asset = asset;
            rows.append(std::move(row));
        }
    }
    return rows;
}

QList<LiveMapAsset> FleetListRows::assetOrder(const QList<LiveMapAsset> &candidates,
                                              const FleetListInputs &inputs)
{
    const QList<MapAssetGroup> groups
        = groupMapAssets(candidates, inputs.grouping, inputs.metadata, inputs.myLocation);
    const bool onlyFilterGroup
        = inputs.grouping == MapAssetGrouping::category && inputs.categoryFilter.has_value();
    QList<LiveMapAsset> order;
    order.reserve(candidates.size());
    QSet<QByteArray> seen;
    seen.reserve(candidates.size());
    for (const MapAssetGroup &group : groups) {
        if (onlyFilterGroup && group.id != *inputs.categoryFilter)
            continue;
        for (const LiveMapAsset &asset : group.assets) {
            // The first group to hold an asset decides its place: groups A, B and C, A give the
            // order A, B, C. The key is moved into the set after the lookup, and is not used
            // again.
            if (QByteArray key = asset.idKey(); !seen.contains(key)) {
                seen.insert(std::move(key));
                order.append(asset);
            }
        }
    }
    return order;
}
