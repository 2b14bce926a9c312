/*
 * Turns asset records and filter state into the words, tones and lists the workspace draws,
 * keeping nothing between calls. A card's state runs from the asset's snapshot through
 * LiveMapAsset to an effective status and on to a tone; the operation text and the photo ring both
 * take that path with the caller's `now`. In the filter functions the category "all" means no
 * category filter, while the chips take the active status as the resting one and the empty state
 * takes all as the widest.
 */
#include "app/asset_control/workspace/asset_control_workspace_format.h"

#include "app/asset_control/records/asset_control_formatters.h"
#include "app/platform_data/live_map_asset.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

AssetControlTone assetControlLiveTone(std::optional<LiveMapStatus> status)
{
    if (!status)
        return AssetControlTone::neutral;
    switch (*status) {
    case LiveMapStatus::preStartFailed:
    case LiveMapStatus::preStartBreach:
    case LiveMapStatus::immobilised:
        return AssetControlTone::alarm;
    case LiveMapStatus::noComms24Hours:
    case LiveMapStatus::noComms72Hours:
    case LiveMapStatus::serviceDue:
    case LiveMapStatus::serviceOverdue:
        return AssetControlTone::warning;
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
    case LiveMapStatus::preStartedInUse:
        return AssetControlTone::good;
    // Catches LiveMapStatus::unknown with whatever else has no case above, so a status added later
    // comes out neutral here without a compiler warning.
    default:
        return AssetControlTone::neutral;
    }
}

AssetControlTone assetControlSubscriptionTone(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::deactivated:
        return AssetControlTone::alarm;
    case AssetControlStatus::activationReady:
        return AssetControlTone::warning;
    case AssetControlStatus::active:
        return AssetControlTone::good;
    // A filter choice rather than a state of one asset, so it ends as neutral. Leaving out default
    // lets a compiler that checks enum switches report a status with no case.
    case AssetControlStatus::all:
        break;
    }
    return AssetControlTone::neutral;
}

// The tone follows the live status even where the text does not: a deactivated asset last seen
// immobilised reads "Last known state" in the alarm tone. The first rule that fits gives the text,
// so the subscription comes before a missing report, and that before an unknown status.
AssetControlOperation assetControlOperation(const AssetControlAsset &asset, const QDateTime &now)
{
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    const LiveMapStatus status = live.effectiveStatus(now);
    AssetControlOperation operation;
    operation.tone = assetControlLiveTone(status);
    operation.lastReport = live.lastUpdated();
    if (asset.status != AssetControlStatus::active)
        operation.text = QStringLiteral("Last known state");
    else if (!operation.lastReport)
        operation.text = QStringLiteral("No tracker report");
    else if (status == LiveMapStatus::unknown)
        operation.text = QStringLiteral("Tracker status unavailable");
    else
        operation.text = liveMapStatusLabel(status);
    return operation;
}

std::optional<AssetControlTone> assetControlRingTone(const AssetControlAsset &asset,
                                                     const QDateTime &now)
{
    if (asset.status != AssetControlStatus::active)
        return std::nullopt;
    // Takes the same path as assetControlOperation, so ring and text agree on the tone for the
    // same `now`.
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    if (!live.lastUpdated())
        return std::nullopt;
    const AssetControlTone tone = assetControlLiveTone(live.effectiveStatus(now));
    if (tone == AssetControlTone::neutral)
        return std::nullopt;
    return tone;
}

QString assetControlPlaceLine(const AssetControlAsset &asset)
{
    QStringList parts;
    for (const QString &part : {asset.customerName, asset.siteName})
        if (!part.isEmpty())
            parts.append(part);
    if (parts.isEmpty())
        return QStringLiteral("No site allocated");
    return parts.join(QStringLiteral(" · "));
}

namespace {

QString statusLabel(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::all:
        return QStringLiteral("All assets");
    case AssetControlStatus::active:
        return QStringLiteral("Active");
    case AssetControlStatus::activationReady:
        return QStringLiteral("Activation ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("Deactivated");
    }
    return {};
}

} // namespace

QString assetControlLoadedCount(qsizetype loaded, std::optional<qint64> total, bool more)
{
    QString text = QString::number(loaded);
    // Tests the optional and not the number, so a known total of 0 is still written: "0 of 0
    // loaded".
    if (total)
        text += QStringLiteral(" of ") + QString::number(*total);
    text += QStringLiteral(" loaded");
    if (more)
        text += QStringLiteral(" · more available");
    return text;
}

QString assetControlFreshness(bool busy, const std::optional<QDateTime> &refreshedAt,
                              const QDateTime &now)
{
    if (busy)
        return QStringLiteral("Updating…");
    if (!refreshedAt)
        return QStringLiteral("Not updated yet");
    // 59,999 ms still counts as just now and 60,000 ms gets an age. A refresh time later than
    // `now` gives a negative span and so also reads as just now.
    if (refreshedAt->msecsTo(now) >= 60'000)
        return QStringLiteral("Updated ") + assetControlAgo(*refreshedAt, now);
    return QStringLiteral("Updated just now");
}

// For a site S under customer C under client L the chain grows from S to C, S and then L, C, S;
// dropping S and putting the root in front gives All, L, C.
QList<AssetControlScope> assetControlBreadcrumbs(const QList<AssetControlScope> &nodes,
                                                 const AssetControlScope &scope)
{
    const auto find = [&nodes](const QString &type, const std::optional<QString> &id) {
        return std::find_if(nodes.begin(), nodes.end(), [&](const AssetControlScope &node) {
            return node.type == type && node.id == id;
        });
    };
    // Starts from the scope as given, so one that is not among the nodes has no parents to follow
    // and ends with the root crumb alone.
    QList<AssetControlScope> chain {scope};
    const auto current = find(scope.type, scope.id);
    if (current != nodes.end()) {
        chain = {*current};
        QSet<QString> seen {current->key()};
        AssetControlScope at = *current;
        while (at.parentType && at.parentId) {
            const auto parent = find(*at.parentType, at.parentId);
            // A parent missing from the nodes ends the climb as a loop does; the crumbs found so
            // far are kept.
            if (parent == nodes.end() || seen.contains(parent->key()))
                break;
            seen.insert(parent->key());
            chain.prepend(*parent);
            at = *parent;
        }
    }
    // Parents are only ever put in front, so the last entry is still the current scope and the
    // list is never empty here.
    chain.removeLast();
    chain.prepend(AssetControlScope::all());
    return chain;
}

QList<AssetControlFilterChip>
assetControlFilterChips(bool favouritesOnly, const QString &query, const QString &category,
                        const std::optional<AssetControlCategories> &categories,
                        AssetControlStatus status)
{
    QList<AssetControlFilterChip> chips;
    if (favouritesOnly)
        chips.append({QStringLiteral("favourites"), QStringLiteral("Favourites")});
    if (!query.trimmed().isEmpty())
        chips.append({QStringLiteral("search"),
                      QStringLiteral("Search: “") + query.trimmed() + QStringLiteral("”")});
    if (category != u"all") {
        // Stands in until the categories are loaded, and stays when none of them has the chosen
        // id.
        QString name = QStringLiteral("Selected category");
        if (category == u"uncategorised")
            name = QStringLiteral("Uncategorised");
        else if (categories)
            for (const AssetControlCategory &each : categories->items)
                if (each.id == category)
                    name = each.name;
        chips.append({QStringLiteral("category"), QStringLiteral("Category: ") + name});
    }
    // Active is the resting status and gets no chip, so choosing all does: "Status: All assets".
    if (status != AssetControlStatus::active)
        chips.append({QStringLiteral("status"), QStringLiteral("Status: ") + statusLabel(status)});
    return chips;
}

bool assetControlClearAllShown(qsizetype chips, const AssetControlScope &scope)
{
    // One chip within a site counts 1 + 1 and shows the button; one chip under all assets counts 1
    // and does not.
    return chips + (scope.type == u"all" ? 0 : 1) >= 2;
}

AssetControlEmptyState assetControlEmptyState(const QString &query, bool favouritesOnly,
                                              const QString &category, AssetControlStatus status,
                                              const AssetControlScope &scope)
{
    const QString search = query.trimmed();
    AssetControlEmptyState state;
    if (!search.isEmpty()) {
        state.title = QStringLiteral("No matching assets");
        state.message = QStringLiteral("Nothing matches “") + search
            + QStringLiteral("” here. Check the spelling or search by reference, name, serial or "
                             "category.");
        state.icon = QStringLiteral("search_off");
    } else if (favouritesOnly) {
        state.title = QStringLiteral("No favourites in this view");
        state.message = QStringLiteral(
            "Star assets here or in Live Map, or widen the filters to see your saved favourites.");
        state.icon = QStringLiteral("inventory_2");
    } else {
        state.title = QStringLiteral("No assets in this view");
        state.message
            = QStringLiteral("Try another client, customer or site, or widen the filters.");
        state.icon = QStringLiteral("inventory_2");
    }
    // The ways out are gathered apart from the title: a search among favourites is titled "No
    // matching assets" but offers both "favourites" and "search".
    if (favouritesOnly)
        state.actions.append(QStringLiteral("favourites"));
    if (!search.isEmpty())
        state.actions.append(QStringLiteral("search"));
    if (category != u"all")
        state.actions.append(QStringLiteral("category"));
    // Active counts as a filter here, unlike in the chips, since all would still widen the list.
    if (status != AssetControlStatus::all)
        state.actions.append(QStringLiteral("status"));
    if (scope.type != u"all" || scope.id)
        state.actions.append(QStringLiteral("scope"));
    return state;
}
