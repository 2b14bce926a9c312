/*
 * Turns one snapshot of screen state into the list of assets a map shows, together with the names,
 * sort order and tree narrowing that go with it. The list starts as either the fleet or the
 * deduplicated favourites, passes through the filters, is sorted if asked, and is then cut to the
 * active tree node. Names and client ids come from the asset's own record, the bootstrap, the
 * tools document and the category catalog, in an order that depends on the scope. The lookup
 * tables are filled lazily by const methods into mutable members, without locking. They are not
 * rebuilt afterwards, so inputs other than the fleet records stay fixed for the life of an object.
 * Context keys written as text let the tree and the dialogs notice that the scope they were opened
 * in has changed.
 */
#include "app/fleet_panel/map_fleet_scope.h"

#include "app/fleet_panel/map_fleet_asset_names.h"
#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_fleet_table_layout.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A text member that is not blank, as stored.
std::optional<QString> filledText(const QJsonValue &value)
{
    // Trimming only decides whether the text is blank: " Acme " comes back with its spaces, so a
    // caller that wants them gone trims the result itself.
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Unlike filledText(), an empty string counts as a name here; only an entry that is no object, or
// a name that is no string, gives none.
std::optional<QString> textName(const QJsonValue &entry)
{
    const QJsonValue name = entry.toObject().value(u"name");
    if (!entry.isObject() || !name.isString())
        return std::nullopt;
    return name.toString();
}

// A client id as a customer entry gives it: a positive integer, or a text
// of a platform id.
std::optional<QString> clientIdOf(const QJsonValue &value)
{
    // The number 42 and the text " 42 " both become "42", so ids from either form compare equal.
    // 0, -3 and "007" give none.
    if (detail::isJsonInteger(value) && value.toInteger() > 0)
        return QString::number(value.toInteger());
    static const QRegularExpression id(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (value.isString() && id.match(value.toString().trimmed()).hasMatch())
        return value.toString().trimmed();
    return std::nullopt;
}

// The id is made only for a set there is: without one, a fleet's every
// record would hold its id as a string of its own.
bool contains(const std::optional<QSet<QString>> &ids, const LiveMapAsset &asset)
{
    // No set lets every asset through, while a set that is present but empty lets none through.
    return !ids || ids->contains(asset.id());
}

} // namespace

MapFleetScope::MapFleetScope(MapFleetScopeInputs inputs)
    : m_inputs(std::move(inputs))
{ }

// The order of the tests is the precedence: with both the asset set and all clients on, the answer
// is assetSet.
MapFleetSource MapFleetScope::source() const
{
    if (m_inputs.assetSet)
        return MapFleetSource::assetSet;
    if (m_inputs.focusedAsset)
        return MapFleetSource::focusedAsset;
    if (m_inputs.searchClientId)
        return MapFleetSource::searchClient;
    if (m_inputs.allClients)
        return MapFleetSource::allClients;
    if (allClientFavourites())
        return MapFleetSource::favouritesAcrossClients;
    return MapFleetSource::normal;
}

bool MapFleetScope::accountFavouritesAvailable() const
{
    // The size test matters for ordinary users only; a superuser qualifies even with an empty
    // client list.
    return !m_inputs.focusedAsset && !m_inputs.assetSet && m_inputs.bootstrap
        && (m_inputs.bootstrap->superuser || m_inputs.bootstrap->clients.size() >= 2);
}

bool MapFleetScope::allClientFavourites() const
{
    return m_inputs.favouritesOnly && accountFavouritesAvailable();
}

bool MapFleetScope::canChooseClient() const
{
    return !m_inputs.focusedAsset && !m_inputs.assetSet && m_inputs.bootstrap
        && m_inputs.bootstrap->superuser;
}

// Returns a reference to the fleet input or to the favourites list cached here, so it must not be
// kept beyond this object or across replaceFleetRecords().
const QList<LiveMapAsset> &MapFleetScope::assets() const
{
    if (!allClientFavourites())
        return m_inputs.fleet;
    if (!m_favouriteAssets) {
        // One per asset id, where it was first seen, with the later record.
        QList<LiveMapAsset> assets;
        // Maps an asset id to its position in the new list. Entries A (old), B, A (new) give A at
        // 0 and B at 1; the third entry then overwrites position 0, leaving A (new), B.
        QHash<QString, qsizetype> at;
        for (const MapFavouriteAsset &entry : m_inputs.favourites) {
            const QString &id = entry.asset.id();
            if (at.contains(id)) {
                assets[at.value(id)] = entry.asset;
                continue;
            }
            at.insert(id, assets.size());
            assets.append(entry.asset);
        }
        m_favouriteAssets = assets;
    }
    return *m_favouriteAssets;
}

// The index stores positions and not records, which is what lets replaceFleetRecords() swap the
// records under it. If the fleet holds an id twice, the later position wins.
std::optional<LiveMapAsset> MapFleetScope::assetById(const QString &id) const
{
    if (!m_index) {
        QHash<QString, qsizetype> index;
        const QList<LiveMapAsset> &all = assets();
        for (qsizetype i = 0; i < all.size(); ++i)
            index.insert(all.at(i).id(), i);
        m_index = index;
    }
    const auto found = m_index->constFind(id);
    if (found == m_index->cend())
        return std::nullopt;
    return assets().at(*found);
}

const MapFavouriteAsset *MapFleetScope::favouriteEntry(const QString &assetId) const
{
    // Searches from the back so that, for an id listed twice, the entry found is the one whose
    // record assets() kept. The pointer leads into the favourites input and lives as long as this
    // object.
    const auto found = std::find_if(m_inputs.favourites.crbegin(), m_inputs.favourites.crend(),
                                    [&](const auto &entry) { return entry.asset.id() == assetId; });
    return found == m_inputs.favourites.crend() ? nullptr : &*found;
}

bool MapFleetScope::toolsMetadataIncluded() const
{
    // The tools document describes one client scope or all clients, so fleetMetadata() and
    // treeFor() leave it out for favourites across clients and for an asset set.
    return !allClientFavourites() && !m_inputs.assetSet;
}

QJsonObject MapFleetScope::toolsEntry(const char16_t *map, const QString &id) const
{
    if (!m_inputs.toolsMetadata)
        return {};
    // A missing map, a missing id or a value of another type turns into an empty object at each
    // step, so callers can read a member straight away and get an undefined value.
    return m_inputs.toolsMetadata->value(QStringView(map)).toObject().value(id).toObject();
}

// The asset's own customer comes first; otherwise its site leads to one through the tools
// document's "sites" map.
std::optional<QString> MapFleetScope::customerIdOf(const LiveMapAsset &asset) const
{
    if (const std::optional<QString> own
        = detail::jsonScalarText(mapFleetAssetOwnMembers(asset).customerId))
        return own;
    const std::optional<QString> site = asset.siteId();
    if (!site)
        return std::nullopt;
    return detail::jsonScalarText(toolsEntry(u"sites", *site).value(u"customer_id"));
}

// Falls back link by link. For an asset without a client at site 7, sites["7"].customer_id = 12
// and customers["12"].client_id = 3 give "3". A break anywhere in the chain gives none.
std::optional<QString> MapFleetScope::resolvedAssetClientId(const LiveMapAsset &asset) const
{
    if (const std::optional<QString> own = asset.clientId())
        return own;
    const std::optional<QString> customer = customerIdOf(asset);
    if (!customer)
        return std::nullopt;
    return clientIdOf(toolsEntry(u"customers", *customer).value(u"client_id"));
}

std::optional<QString> MapFleetScope::assetClient(const LiveMapAsset &asset) const
{
    if (allClientFavourites()) {
        // Here the client is the one the favourite was listed under. The record's own client id is
        // not consulted, even when the entry has none.
        const MapFavouriteAsset *entry = favouriteEntry(asset.id());
        return entry ? entry->clientId : std::nullopt;
    }
    // In a single-client scope every asset is taken to belong to the selected client, and the
    // result is none when no client is selected. Only mixed scopes need to resolve each asset.
    if (!m_inputs.assetSet && !m_inputs.allClients)
        return m_inputs.selectedClientId;
    return resolvedAssetClientId(asset);
}

QString MapFleetScope::assetClientName(const LiveMapAsset &asset) const
{
    if (allClientFavourites()) {
        const MapFavouriteAsset *entry = favouriteEntry(asset.id());
        if (entry && !entry->clientName.trimmed().isEmpty())
            return entry->clientName.trimmed();
        if (entry && entry->clientId)
            return QStringLiteral("Client #") + *entry->clientId;
        return QStringLiteral("No client");
    }
    if (const std::optional<QString> own
        = filledText(asset.memberValue(LiveMapAssetMembers::clientName)))
        return *own;
    // The selected client stands in for an asset whose own client cannot be resolved. The id is
    // then named from the bootstrap, next from the metadata's "clients", and last as "Client #5"
    // for id 5.
    std::optional<QString> id = resolvedAssetClientId(asset);
    if (!id)
        id = m_inputs.selectedClientId;
    if (!id)
        return QStringLiteral("No client");
    if (clientNames().contains(*id))
        return clientNames().value(*id);
    if (const std::optional<QString> name
        = textName(fleetMetadata().value(u"clients").toObject().value(*id)))
        return *name;
    return QStringLiteral("Client #") + *id;
}

// The metadata's site name wins over the name in the record, the reverse of how client and
// customer names are chosen. Across clients only the record's name is used.
QString MapFleetScope::siteName(const LiveMapAsset &asset) const
{
    const QString own = asset.siteName().value_or(QString());
    if (allClientFavourites())
        return own;
    const std::optional<QString> site = asset.siteId();
    const QJsonObject sites = fleetMetadata().value(u"sites").toObject();
    if (!site || !sites.contains(*site))
        return own;
    // A site entry without a name still leaves the asset's own name.
    const QJsonValue name = sites.value(*site).toObject().value(u"name");
    if (name.isUndefined() || name.isNull() || detail::jsonText(name).trimmed().isEmpty())
        return own;
    return detail::jsonText(name);
}

QString MapFleetScope::assetCustomerName(const LiveMapAsset &asset) const
{
    // The record's name is tried before the favourites test because it needs no tools document and
    // so holds in any scope.
    if (const std::optional<QString> own = filledText(mapFleetAssetOwnMembers(asset).customerName))
        return *own;
    if (allClientFavourites())
        return {};
    const std::optional<QString> customer = customerIdOf(asset);
    if (!customer)
        return {};
    const QJsonValue name = toolsEntry(u"customers", *customer).value(u"name");
    return name.isString() ? name.toString() : QString();
}

QString MapFleetScope::assetCategoryNames(const LiveMapAsset &asset) const
{
    // A filled category name on the record settles the matter; the category list is then not read
    // at all.
    if (const std::optional<QString> own = filledText(mapFleetAssetOwnMembers(asset).categoryName))
        return own->trimmed();
    const QJsonValue categories = mapFleetAssetOwnMembers(asset).categories;
    if (!categories.isArray())
        return {};
    const QJsonObject known = fleetMetadata().value(u"categories").toObject();
    QStringList names;
    for (const QJsonValue &element : categories.toArray()) {
        QString name;
        // A list element is either an object carrying its own name or a bare id to look up.
        if (element.isObject()) {
            const QJsonValue own = element.toObject().value(u"name");
            name = own.isUndefined() ? QString() : detail::jsonText(own);
        } else {
            const QString key = detail::jsonText(element);
            const std::optional<QString> listed = textName(known.value(key));
            // fleetMetadata() already merges the catalog in, so the catalog is asked again only
            // when the entry found has no text name, as when a tools entry without one replaced
            // the catalog's. An id unknown to both, say 9, reads "Category #9".
            name = listed ? *listed
                          : m_inputs.catalog.name(key).value_or(QStringLiteral("Category #") + key);
        }
        // Empty names are dropped so that the joined text has no stray commas.
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

const QHash<QString, QString> &MapFleetScope::clientNames() const
{
    // Without a bootstrap an empty map is cached, so lookups simply miss.
    if (!m_clientNames) {
        QHash<QString, QString> names;
        if (m_inputs.bootstrap) {
            for (const LiveMapClient &client : m_inputs.bootstrap->clients)
                names.insert(client.id, client.name);
        }
        m_clientNames = names;
    }
    return *m_clientNames;
}

const QJsonObject &MapFleetScope::fleetMetadata() const
{
    if (m_metadata)
        return *m_metadata;
    const bool included = toolsMetadataIncluded() && m_inputs.toolsMetadata;
    // When the tools document is left out, the result holds "categories" and nothing else, and
    // lookups of sites and clients find no entry.
    QJsonObject metadata = included ? *m_inputs.toolsMetadata : QJsonObject();
    QJsonObject categories;
    // Each listed id must have a name in the catalog, since the optional is dereferenced
    // unchecked.
    for (const QString &id : m_inputs.catalog.ids())
        categories.insert(id, QJsonObject {{QStringLiteral("name"), *m_inputs.catalog.name(id)}});
    const QJsonValue toolsCategories = metadata.value(u"categories");
    if (toolsCategories.isObject()) {
        const QJsonObject over = toolsCategories.toObject();
        // Tools entries go in after the catalog's and replace them whole: for an id in both, no
        // member of the catalog entry survives.
        for (auto it = over.begin(); it != over.end(); ++it)
            categories.insert(it.key(), it.value());
    }
    metadata.insert(QStringLiteral("categories"), categories);
    m_metadata = metadata;
    return *m_metadata;
}

bool MapFleetScope::matchesCategoryFilter(const LiveMapAsset &asset,
                                          const std::optional<QString> &categoryFilterKey) const
{
    return !categoryFilterKey || mapAssetMatchesCategoryGroup(asset, *categoryFilterKey);
}

// The filters are joined by "and", and the first one that fails ends the check.
bool MapFleetScope::passesFilters(const LiveMapAsset &asset, const MapFleetFilters &filters,
                                  const QStringList &terms, bool includeStatuses) const
{
    if (!matchesCategoryFilter(asset, filters.categoryFilterKey))
        return false;
    if (filters.searchFilter
        && !filters.searchFilter->matches(asset, fleetMetadata(), m_inputs.selectedClientId))
        return false;
    // When the account's favourites are available, assets() already holds nothing but favourites,
    // so the client scope's set is used only in the other case.
    const bool scopeFavourites = m_inputs.favouritesOnly && !accountFavouritesAvailable();
    if (scopeFavourites && !filters.scopeFavouriteIds.contains(asset.id()))
        return false;
    if (!filters.watchlistRules.isEmpty()) {
        const MapWatchlistFacts *facts
            = filters.watchlistFacts ? filters.watchlistFacts->factsFor(asset.id()) : nullptr;
        // Comparing with optional(true) makes an undecided result, one without a value, fail just
        // as false does.
        if (mapWatchlistMatches(filters.watchlistRules, facts, filters.watchlistNow)
            != std::optional(true))
            return false;
    }
    if (filters.selectedOnly && !filters.selectedAssetIds.contains(asset.id()))
        return false;
    if (includeStatuses && !mapAssetMatchesStatuses(asset, filters.statusFilters, filters.now))
        return false;
    if (!contains(filters.clusterAssetIds, asset) || !contains(filters.bucketAssetIds, asset))
        return false;
    if (!mapPowerFilterMatches(filters.powerFilter, asset))
        return false;
    // The four names are resolved only when there are search terms and all other filters have
    // passed, since each name may take several lookups.
    return terms.isEmpty()
        || asset.matchesSearchTerms(terms, {assetCategoryNames(asset)}, assetClientName(asset),
                                    assetCustomerName(asset), siteName(asset));
}

QList<LiveMapAsset> MapFleetScope::filteredCandidates(const MapFleetFilters &filters,
                                                      bool includeStatuses) const
{
    // The search text is split once for the pass and not once per asset.
    const QStringList terms = LiveMapAsset::searchTerms(filters.search);
    QList<LiveMapAsset> kept;
    for (const LiveMapAsset &asset : assets()) {
        if (passesFilters(asset, filters, terms, includeStatuses))
            kept.append(asset);
    }
    if (filters.ordered)
        orderCandidates(kept, filters);
    return kept;
}

void MapFleetScope::orderCandidates(QList<LiveMapAsset> &kept, const MapFleetFilters &filters) const
{
    if (filters.fleetTable) {
        sortFleetAssets(kept, filters.fleetSort, filters.fleetSortAscending, tableResolvers());
    } else if (filters.assetSort == MapAssetSort::site) {
        // Site names are resolved once per asset up front, as resolving them inside the comparison
        // would repeat the metadata lookups many times. The stable sort keeps assets with the same
        // site name in their previous order. Names compare by character code, so "Zoo" comes
        // before "alpha".
        QList<std::pair<QString, LiveMapAsset>> keyed;
        keyed.reserve(kept.size());
        for (const LiveMapAsset &asset : kept)
            keyed.append({siteName(asset), asset});
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        kept.clear();
        for (const auto &[name, asset] : keyed)
            kept.append(asset);
    } else {
        sortMapAssets(kept, filters.assetSort, filters.now);
    }
}

// The callbacks capture this object, so they must not be used after it is gone. Their order has to
// match the members of MapFleetResolvers: category, client, site.
MapFleetResolvers MapFleetScope::tableResolvers() const
{
    // Wraps each name in an optional that always holds a value: an empty name reaches the table as
    // an empty text and not as none.
    const auto named = [](auto name) {
        return [name](const LiveMapAsset &asset) { return std::optional(name(asset)); };
    };
    return {
        named([this](const LiveMapAsset &asset) { return assetCategoryNames(asset); }),
        named([this](const LiveMapAsset &asset) { return assetClientName(asset); }),
        named([this](const LiveMapAsset &asset) { return siteName(asset); }),
    };
}

bool MapFleetScope::candidatesHoldOverTime(const MapFleetFilters &filters)
{
    // Statuses age with the clock. The table's ages are read as it draws:
    // of its sorts, only the status one moves with the clock.
    if (!filters.statusFilters.isEmpty())
        return false;
    // Unordered candidates stay in source order, which the clock does not touch, so the sort
    // settings no longer matter.
    if (!filters.ordered)
        return true;
    // In table mode the list's own sort is ignored: a table sorted by "reference" holds even if
    // the list sort is status.
    if (filters.fleetTable)
        return filters.fleetSort != u"status";
    return filters.assetSort != MapAssetSort::status;
}

// A caller can put the newer record in the old one's place when this is true; false means that the
// order must be worked out again. It compares sort values only and does not check whether the
// newer record still passes the filters.
bool MapFleetScope::keepsOrderPlace(const LiveMapAsset &asset, const LiveMapAsset &updated,
                                    const MapFleetFilters &filters) const
{
    if (!filters.ordered)
        return true;
    // The table sorts by the column's value, then by id: a newer record
    // with the same value takes the same row.
    if (filters.fleetTable)
        return compareFleetAssets(asset, updated, filters.fleetSort, filters.fleetSortAscending,
                                  tableResolvers())
            == 0;
    switch (filters.assetSort) {
    case MapAssetSort::reference:
        return mapFleetAssetNamesReadAlike(asset, updated)
            || asset.reference() == updated.reference();
    case MapAssetSort::name:
        return mapFleetAssetNamesReadAlike(asset, updated) || asset.name() == updated.name();
    case MapAssetSort::updated:
        return asset.lastUpdated() == updated.lastUpdated();
    case MapAssetSort::site:
        return siteName(asset) == siteName(updated);
    // A status can change with time alone, so two records are not compared and the place counts as
    // lost.
    case MapAssetSort::status:
        break;
    }
    return false;
}

// The new list must hold the same ids in the same order, because the cached index keeps positions:
// with A and B swapped, assetById("A") would return B, and a shorter list could be read past its
// end. The cached favourites list comes from another input and is not affected.
void MapFleetScope::replaceFleetRecords(QList<LiveMapAsset> fleet)
{
    m_inputs.fleet = std::move(fleet);
}

// The tree is built from the filtered candidates, so a node none of whose assets pass the filters
// yields an empty list.
QList<LiveMapAsset> MapFleetScope::visible(const MapFleetFilters &filters,
                                           const MapTreeScope &tree) const
{
    return inTreeScope(filteredCandidates(filters), tree);
}

QList<LiveMapAsset> MapFleetScope::statusContext(const MapFleetFilters &filters,
                                                 const MapTreeScope &tree) const
{
    // Leaving the statuses out lets the counts cover assets that the status filter currently
    // hides.
    return inTreeScope(filteredCandidates(filters, false), tree);
}

QString MapFleetScope::treeContext() const
{
    // With namespace "ns", all clients on and no client selected this gives "ns|false|true|null".
    // categoryScopeKey() orders the same parts differently, so the two keys cannot stand in for
    // each other.
    return QStringList {m_inputs.accountNamespace, flagText(allClientFavourites()),
                        flagText(m_inputs.allClients),
                        m_inputs.selectedClientId.value_or(QStringLiteral("null"))}
        .join(u'|');
}

std::optional<QString> MapFleetScope::activeTreeNodeKey(const MapTreeScope &tree) const
{
    // A node chosen under another context is ignored here but not erased from the caller's scope,
    // so it applies again if that context returns.
    if (!tree.fleetTree || !tree.nodeKey || tree.nodeContext != treeContext())
        return std::nullopt;
    return tree.nodeKey;
}

QList<LiveMapAsset> MapFleetScope::inTreeScope(const QList<LiveMapAsset> &assets,
                                               const MapTreeScope &tree) const
{
    const std::optional<QString> key = activeTreeNodeKey(tree);
    if (!key)
        return assets;
    const MapFleetTree built = treeFor(assets);
    const MapFleetTreeNode *node = built.nodeForKey(*key);
    // An active node that the current tree lacks narrows the fleet to nothing; it does not fall
    // back to the whole list.
    if (!node)
        return {};
    // Membership is tested through a set while the loop runs over the given list, so the order of
    // the candidates is kept.
    const QSet<QString> ids(node->assetIds.cbegin(), node->assetIds.cend());
    QList<LiveMapAsset> kept;
    for (const LiveMapAsset &asset : assets) {
        if (ids.contains(asset.id()))
            kept.append(asset);
    }
    return kept;
}

MapFleetTree MapFleetScope::treeFor(const QList<LiveMapAsset> &assets) const
{
    const bool favourites = allClientFavourites();
    // A wide scope can mix clients: the tree then gets a function naming each asset's client, and
    // no selected client. Otherwise the function stays empty and the selected client is passed.
    const bool wide = favourites || m_inputs.assetSet || m_inputs.allClients;
    // canChooseClient() must be tested first, as it guarantees the bootstrap that the next line
    // dereferences.
    const QList<LiveMapClient> choices = canChooseClient() && !favourites && !m_inputs.allClients
        ? m_inputs.bootstrap->clients
        : QList<LiveMapClient> {};
    std::function<std::optional<QString>(const LiveMapAsset &)> clientName;
    if (wide)
        clientName = [this](const LiveMapAsset &asset) { return assetClientName(asset); };
    const std::optional<QJsonObject> document
        = toolsMetadataIncluded() ? m_inputs.toolsMetadata : std::nullopt;
    return MapFleetTree(assets, choices, clientName, document,
                        wide ? std::nullopt : m_inputs.selectedClientId);
}

MapTreeScopeChange MapFleetScope::treeScopeChange(const MapFleetTreeNode *node,
                                                  const MapTreeScope &tree,
                                                  const std::optional<QString> &selectedId,
                                                  const std::optional<QString> &followedId) const
{
    MapTreeScopeChange change;
    change.scope.fleetTree = tree.fleetTree;
    // With no active node the comparison is false for any key, so a first choice is never mistaken
    // for a repeated one. On clearing, the tree stays shown, and selection and following are left
    // alone.
    if (!node || node->key == activeTreeNodeKey(tree)) {
        change.cleared = true;
        return change;
    }
    change.scope.nodeKey = node->key;
    change.scope.nodeLabel = node->label;
    change.scope.nodeContext = treeContext();
    // Both flags need an id to act on: without a selected or followed asset they stay false.
    change.dropSelection = selectedId && !node->assetIds.contains(*selectedId);
    change.stopFollowing = followedId && !node->assetIds.contains(*followedId);
    return change;
}

QString MapFleetScope::categoryScopeKey() const
{
    return QStringList {m_inputs.accountNamespace,
                        m_inputs.selectedClientId.value_or(QStringLiteral("null")),
                        flagText(allClientFavourites()), flagText(m_inputs.allClients)}
        .join(u'|');
}

bool MapFleetScope::categoryContextCurrent(bool contextOpen, bool actionsAvailable,
                                           const std::optional<QString> &capturedKey,
                                           const QStringList &assetIds) const
{
    // A dialog that captured no key never matches, since an empty optional differs from any text.
    if (!contextOpen || !actionsAvailable || capturedKey != categoryScopeKey())
        return false;
    // An empty id list passes; otherwise a single asset gone from the source is enough to make the
    // dialog stale.
    return std::all_of(assetIds.cbegin(), assetIds.cend(),
                       [this](const QString &id) { return assetById(id).has_value(); });
}

bool MapFleetScope::shareContextCurrent(bool screenActive, bool controllerUsable,
                                        const std::optional<QString> &selectedId,
                                        const QString &assetId,
                                        const std::optional<QString> &clientId) const
{
    if (!screenActive || !controllerUsable || selectedId != assetId)
        return false;
    const std::optional<LiveMapAsset> asset = assetById(assetId);
    if (!asset)
        return false;
    // The client is worked out as the scope sees it now, with the record's own id as a fallback. A
    // dialog opened without a client still matches when both sides are none.
    std::optional<QString> client = assetClient(*asset);
    if (!client)
        client = asset->clientId();
    return client == clientId;
}

QString MapFleetScope::expectedToolsScope() const
{
    if (m_inputs.allClients)
        return QStringLiteral("all-clients");
    return m_inputs.selectedClientId.value_or(QStringLiteral("all"));
}

bool MapFleetScope::toolsScopeUnavailable(bool controllerError, bool sessionExpired) const
{
    // A failure alone does not block the user's ordinary fleet; it counts only for all clients, a
    // client found by search, or a single focused asset.
    const bool failed = controllerError || sessionExpired;
    if ((m_inputs.allClients || m_inputs.searchClientId) && failed)
        return true;
    if (!m_inputs.focusedAsset)
        return false;
    // A focused asset also needs a selected client and must be present in the assets at hand.
    return !m_inputs.selectedClientId || failed
        || !assetById(m_inputs.focusedAsset->assetId()).has_value();
}

QString MapFleetScope::mapScopeLabel(const std::optional<QString> &assetSetLabel,
                                     qsizetype assetSetSize) const
{
    // Three assets without a label of their own read "Asset Control · 3 assets".
    if (m_inputs.assetSet)
        return assetSetLabel.value_or(QStringLiteral("Asset Control")) + QStringLiteral(" · ")
            + QString::number(assetSetSize) + QStringLiteral(" assets");
    if (allClientFavourites())
        return QStringLiteral("Favourites · All clients");
    if (m_inputs.allClients)
        return QStringLiteral("All assets · All clients");
    if (m_inputs.selectedClientId && clientNames().contains(*m_inputs.selectedClientId))
        return clientNames().value(*m_inputs.selectedClientId);
    const qsizetype offered = m_inputs.bootstrap ? m_inputs.bootstrap->clients.size() : 0;
    // Past this test exactly one client is offered, so the bootstrap exists and its first client
    // can be read below.
    if (canChooseClient() || offered != 1)
        return QStringLiteral("Live Map");
    return m_inputs.bootstrap->clients.first().name;
}

std::optional<MapFleetSearchFilter>
MapFleetScope::initialSiteFilter(const std::optional<QString> &siteId,
                                 const std::optional<QString> &clientId)
{
    if (!siteId)
        return std::nullopt;
    // Site id 42 is passed on both as it stands and as the text "#42", as no site name is at hand
    // here.
    return MapFleetSearchFilter(QStringLiteral("site"), *siteId, QStringLiteral("#") + *siteId,
                                clientId);
}
