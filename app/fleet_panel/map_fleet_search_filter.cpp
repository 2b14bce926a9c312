/*
 * Builds filters from search hits, assets and metadata names, tests assets against them, and
 * tallies the loaded assets so that a filter's count can be looked up without another pass.
 * Matching and tallying place an asset the same way: its own ids first, then site to customer and
 * customer to client through the metadata, then a fallback client given by the caller. Ids are
 * handled as ints in which 0 stands for none or unknown. The tally is a snapshot taken in the
 * constructor of MapFleetSearchAssetCounts, so changed assets, metadata or scope need a new
 * object.
 */
#include "app/fleet_panel/map_fleet_search_filter.h"

#include "app/fleet_panel/map_fleet_asset_names.h"
#include "app/native_hub/native_search_result.h"
#include "app/platform_data/map_fleet_asset_facts.h"
#include "app/platform_data/map_platform_id.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QLatin1StringView kClients("clients");
const QLatin1StringView kCustomers("customers");
const QLatin1StringView kSites("sites");
const QLatin1StringView kCategories("categories");

// A platform id as a number; 0 for none.
int numberOf(const std::optional<QString> &id)
{
    return id && isMapPlatformId(*id) ? id->toInt() : 0;
}

// Names are lowered before they are compared too, so the search ignores case.
QString normalQuery(const QString &query)
{
    return query.trimmed().toLower();
}

QStringList wordsOf(const QString &normal)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return normal.split(space, Qt::SkipEmptyParts);
}

// Words may stand anywhere and in any order: "north dep" is found in "depot north". An empty word
// list would match everything, which is why both searches turn away queries under two characters
// first.
bool holdsEvery(const QString &haystack, const QStringList &words)
{
    return std::all_of(words.begin(), words.end(),
                       [&haystack](const QString &word) { return haystack.contains(word); });
}

// `rank` is 0 for a name equal to the query, 1 for one that starts with it and 2 for the rest.
// `lowered` is kept so that sorting need not lower the names again.
struct RankedHit
{
    int rank;
    QString lowered;
    MapFleetLocalEntity entity;
};

bool hitBefore(const RankedHit &a, const RankedHit &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.lowered != b.lowered)
        return a.lowered < b.lowered;
    if (a.entity.filter.label() != b.entity.filter.label())
        return a.entity.filter.label() < b.entity.filter.label();
    // Ids settle equal labels, as numbers so that 9 comes before 10. Without this last step
    // std::sort, which is not stable, could order such hits either way.
    return a.entity.filter.id().toLongLong() < b.entity.filter.id().toLongLong();
}

QString joinPresent(const QString &first, const QString &second)
{
    // The separator appears only between two present parts, so a lone customer or client reads
    // without a stray dot.
    QStringList parts;
    if (!first.isEmpty())
        parts.append(first);
    if (!second.isEmpty())
        parts.append(second);
    return parts.join(QStringLiteral(" · "));
}

// The metadata's links as numbers: site -> customer, customer -> client.
QHash<int, int> numberLinks(const QJsonValue &container, QLatin1StringView member)
{
    QHash<int, int> links;
    // A value that is no object turns into an empty one, so absent metadata gives an empty table
    // and its lookups return 0.
    const QJsonObject entries = container.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Entries with an unusable key, value or target are left out, and a later lookup gives 0
        // for them just as for an id that is not listed.
        if (!isMapPlatformId(it.key()) || !it.value().isObject())
            continue;
        if (const std::optional<QString> target
            = mapPlatformId(it.value().toObject().value(member)))
            links.insert(it.key().toInt(), target->toInt());
    }
    return links;
}

} // namespace

MapFleetSearchFilter::MapFleetSearchFilter(QString type, QString id, QString label,
                                           std::optional<QString> clientId)
    : m_type(std::move(type))
    , m_id(std::move(id))
    , m_label(std::move(label))
    , m_clientId(std::move(clientId))
{
    static const QHash<QString, Kind> kinds {
        {QStringLiteral("client"), Kind::client},     {QStringLiteral("customer"), Kind::customer},
        {QStringLiteral("site"), Kind::site},         {QStringLiteral("asset"), Kind::asset},
        {QStringLiteral("category"), Kind::category},
    };
    // The derived fields read the members, because the parameters have been moved from by now. A
    // type outside the table becomes Kind::other, which matches no asset.
    m_kind = kinds.value(m_type, Kind::other);
    m_idNumber = isMapPlatformId(m_id) ? m_id.toInt() : 0;
    m_clientIdNumber = m_clientId && isMapPlatformId(*m_clientId) ? m_clientId->toInt() : 0;
}

MapFleetSearchFilter MapFleetSearchFilter::fromResult(const NativeSearchResult &hit)
{
    return MapFleetSearchFilter(hit.type, hit.id, hit.title, hit.clientId);
}

MapFleetSearchFilter MapFleetSearchFilter::ofAsset(const LiveMapAsset &asset)
{
    const MapFleetAssetNames &names = mapFleetAssetNames(asset);
    const QString reference = names.reference.trimmed();
    // The id is the asset's own text, which `matches` compares as it stands, so an asset filter
    // works even when that id is no platform id.
    return MapFleetSearchFilter(QStringLiteral("asset"), asset.id(),
                                reference.isEmpty() ? names.name.trimmed() : reference,
                                mapFleetAssetFacts(asset).clientId);
}

QString MapFleetSearchFilter::key() const
{
    // Label and client are left out, so filters that differ only in those share a key.
    return m_type + u'-' + m_id;
}

QString MapFleetSearchFilter::typeLabel() const
{
    if (m_type == u"client")
        return QStringLiteral("Client");
    if (m_type == u"customer")
        return QStringLiteral("Customer");
    if (m_type == u"site")
        return QStringLiteral("Site");
    if (m_type == u"asset")
        return QStringLiteral("Asset");
    if (m_type == u"category")
        return QStringLiteral("Category");
    return QStringLiteral("Filter");
}

bool MapFleetSearchFilter::matches(const LiveMapAsset &asset, const QJsonObject &metadata,
                                   const std::optional<QString> &clientInForce) const
{
    // Every id an asset is placed under is a platform id, so the texts
    // compare as their numbers do, and an id that is no platform id
    // matches nothing. The metadata is read only where the asset's own
    // ids leave a gap and the answer depends on it.
    if (m_kind == Kind::asset && !m_clientId)
        return asset.id() == m_id;
    const MapFleetAssetFacts &facts = mapFleetAssetFacts(asset);
    if (m_kind == Kind::site && !m_clientId)
        return m_idNumber && facts.siteNo == m_idNumber;
    if (m_kind == Kind::category && !m_clientId)
        return categoryMatches(facts);
    const MetadataLinks &links = m_links.linksOf(metadata);
    // An asset on site 42 that names no customer gets customer 7 if the metadata links 42 to 7,
    // and 0 if the site has no link.
    const int customer
        = facts.customerNo ? facts.customerNo : links.customerOfSite.value(facts.siteNo);
    // Stays 0 for a customer filter without a client of its own; the client test below is then
    // skipped as well.
    int client = 0;
    if (m_clientId || m_kind == Kind::client)
        client = clientNumber(facts, customer, links, clientInForce);
    // Only a known, different client rules the asset out. With a filter for client 5, an asset of
    // client 9 stops here, while one whose client is unknown goes on to the test of its kind.
    if (m_clientId && client && client != m_clientIdNumber)
        return false;
    switch (m_kind) {
    case Kind::client:
        return m_idNumber && client == m_idNumber;
    case Kind::customer:
        return m_idNumber && customer == m_idNumber;
    case Kind::site:
        return m_idNumber && facts.siteNo == m_idNumber;
    case Kind::asset:
        return asset.id() == m_id;
    case Kind::category:
        // Categories are stricter than the other kinds: an asset of unknown client is dropped too.
        // The tally agrees, as m_categoryClients leaves unknown clients out while countHierarchy
        // adds them in.
        if (m_clientId && (!client || client != m_clientIdNumber))
            return false;
        return categoryMatches(facts);
    case Kind::other:
        break;
    }
    return false;
}

bool MapFleetSearchFilter::categoryMatches(const MapFleetAssetFacts &facts) const
{
    // The numbers rule out most assets; an id whose number matches is
    // still compared as text.
    if (m_idNumber && !facts.categoryNos.contains(m_idNumber))
        return false;
    // An id that is no platform id skips the quick test above and is decided by this text
    // comparison alone.
    return facts.categoryIds.contains(m_id);
}

// Rebuilds the link tables when the metadata differs from that of the last call. The returned
// reference holds until the next rebuild in this memo. Although const, a call may replace m_links,
// so one filter must not be matched from several threads without a lock.
const MapFleetSearchFilter::MetadataLinks &
MapFleetSearchFilter::LinksMemo::linksOf(const QJsonObject &metadata) const
{
    // Callers pass the same object for every asset, which compares at once.
    if (m_links && m_links->metadata == metadata)
        return *m_links;
    // The tables are never changed once made. Copies of a filter share them, and a rebuild in one
    // copy leaves the tables of the others in place.
    m_links = std::make_shared<const MetadataLinks>(MetadataLinks {
        metadata,
        numberLinks(metadata.value(kSites), QLatin1StringView("customer_id")),
        numberLinks(metadata.value(kCustomers), QLatin1StringView("client_id")),
    });
    return *m_links;
}

int MapFleetSearchFilter::clientNumber(const MapFleetAssetFacts &facts, int customer,
                                       const MetadataLinks &links,
                                       const std::optional<QString> &clientInForce)
{
    if (facts.clientNo)
        return facts.clientNo;
    // A customer's link outranks the client in force: customer 7 linked to client 3 gives 3 even
    // while the map shows client 5.
    if (const int linked = links.clientOfCustomer.value(customer))
        return linked;
    return clientInForce ? numberOf(mapPlatformId(*clientInForce)) : 0;
}

QList<MapFleetLocalEntity>
MapFleetSearchFilter::matchingHierarchy(const QJsonObject &metadata, const QString &query,
                                        const std::optional<QString> &scopedClientId)
{
    const QString q = normalQuery(query);
    // Counted after trimming, so " a " has one character and finds nothing.
    if (q.size() < 2)
        return {};
    const QStringList words = wordsOf(q);
    // The scope only supplies a client where the metadata names none. It does not remove hits that
    // belong to other clients.
    const std::optional<QString> scope
        = scopedClientId ? mapPlatformId(*scopedClientId) : std::nullopt;
    const QJsonValue clients = metadata.value(kClients);
    const QJsonValue customers = metadata.value(kCustomers);

    // (client id, detail) of a hit.
    using Describe = std::function<std::pair<std::optional<QString>, QString>(const QString &,
                                                                              const QJsonObject &)>;
    // Scans one container, ranks its hits and cuts them to five. Working on one type at a time
    // keeps many matching clients from crowding out customers and sites.
    const auto collect = [&](const QString &type, const QJsonValue &container,
                             const Describe &describe) {
        QList<RankedHit> hits;
        if (!container.isObject())
            return hits;
        const QJsonObject entries = container.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const std::optional<QString> id = mapPlatformId(it.key());
            if (!id || !it.value().isObject())
                continue;
            const QJsonObject value = it.value().toObject();
            const QString name = mapMetadataName(value);
            if (name.isEmpty())
                continue;
            const QString lowered = name.toLower();
            if (!holdsEvery(lowered, words))
                continue;
            const auto [clientId, detail] = describe(*id, value);
            // Rank looks at the whole query, not at its words. For "north dep", the name "north
            // dep" gets 0, "north depot" 1 and "depot north" 2.
            const int rank = lowered == q ? 0 : (lowered.startsWith(q) ? 1 : 2);
            hits.append({rank, lowered, {MapFleetSearchFilter(type, *id, name, clientId), detail}});
        }
        std::sort(hits.begin(), hits.end(), hitBefore);
        // The cut has to follow the sort, or it would keep the first five by key instead of the
        // best five.
        if (hits.size() > 5)
            hits.erase(hits.begin() + 5, hits.end());
        return hits;
    };
    // An unknown client gives an empty name, which leaves it out of the detail line.
    const auto clientName = [&clients](const std::optional<QString> &id) {
        const std::optional<QJsonObject> client = mapMetadataEntry(clients, id);
        return client ? mapMetadataName(*client) : QString();
    };

    // A client hit carries its own id as its client as well, which countFor accepts because the
    // two are equal.
    QList<RankedHit> all
        = collect(QStringLiteral("client"), clients, [](const QString &id, const QJsonObject &) {
              return std::pair(std::optional(id), QString());
          });
    all += collect(QStringLiteral("customer"), customers,
                   [&](const QString &, const QJsonObject &value) {
                       std::optional<QString> clientId
                           = mapPlatformId(value.value(QLatin1StringView("client_id")));
                       if (!clientId)
                           clientId = scope;
                       return std::pair(clientId, clientName(clientId));
                   });
    all += collect(
        QStringLiteral("site"), metadata.value(kSites),
        [&](const QString &, const QJsonObject &value) {
            // A site names only its customer, so its client is reached through the customer's
            // entry.
            const std::optional<QJsonObject> customer = mapMetadataEntry(
                customers, mapPlatformId(value.value(QLatin1StringView("customer_id"))));
            std::optional<QString> clientId;
            if (customer)
                clientId = mapPlatformId(customer->value(QLatin1StringView("client_id")));
            // A site without a customer entry still takes the scope as its client, but its detail
            // stays empty because the client's name is shown only beside a customer.
            if (!clientId)
                clientId = scope;
            return std::pair(clientId,
                             joinPresent(customer ? mapMetadataName(*customer) : QString(),
                                         customer ? clientName(clientId) : QString()));
        });
    QList<MapFleetLocalEntity> entities;
    for (RankedHit &hit : all)
        entities.append(std::move(hit.entity));
    return entities;
}

QList<MapFleetSearchFilter> MapFleetSearchFilter::matchingCategories(const QJsonObject &metadata,
                                                                     const QString &query)
{
    const QString q = normalQuery(query);
    const QJsonValue categories = metadata.value(kCategories);
    if (q.size() < 2 || !categories.isObject())
        return {};
    const QStringList words = wordsOf(q);
    QList<RankedHit> hits;
    const QJsonObject entries = categories.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::optional<QString> id = mapPlatformId(it.key());
        if (!id || !it.value().isObject())
            continue;
        const QJsonObject value = it.value().toObject();
        const QJsonValue name = value.value(QLatin1StringView("name"));
        if (!name.isString() || name.toString().trimmed().isEmpty())
            continue;
        const QJsonValue description = value.value(QLatin1StringView("description"));
        // The space keeps a query word from matching across the end of the name and the start of
        // the description.
        const QString haystack = (name.toString() + u' '
                                  + (description.isString() ? description.toString() : QString()))
                                     .toLower();
        if (!holdsEvery(haystack, words))
            continue;
        const QString label = name.toString().trimmed();
        // Every category gets rank 0, so the order is by label and then id. Unlike the hierarchy
        // search, this list is not cut.
        hits.append({0,
                     label.toLower(),
                     {MapFleetSearchFilter(QStringLiteral("category"), *id, label), {}}});
    }
    std::sort(hits.begin(), hits.end(), hitBefore);
    QList<MapFleetSearchFilter> filters;
    for (const RankedHit &hit : hits)
        filters.append(hit.entity.filter);
    return filters;
}

namespace {

// Each asset's facts, found in a pass of their own: each lies a few
// pointers away from its record, and a pass that only follows those
// pointers has many records' memory read at once, where a pass that also
// tallies would wait for each record in turn.
std::vector<const MapFleetAssetFacts *> factsOf(const QList<LiveMapAsset> &assets)
{
    // Entry i belongs to assets[i]; repeatedAssets and the tally loop rely on the two lists
    // staying in step.
    std::vector<const MapFleetAssetFacts *> facts;
    facts.reserve(std::size_t(assets.size()));
    for (const LiveMapAsset &asset : assets)
        facts.push_back(&mapFleetAssetFacts(asset));
    return facts;
}

// Asks for what the tally of the asset at `index` reads, in two steps:
// the facts of the asset far ahead, the category list of a nearer one
// (whose facts have arrived by then).
void prefetchFacts(const std::vector<const MapFleetAssetFacts *> &facts, std::size_t index)
{
    constexpr std::size_t kFar = 16;
    constexpr std::size_t kNear = 8;
    // At index 0 this asks for the facts of asset 16; at index 8 the second step asks for that
    // asset's category list. The bounds tests matter because both steps read the pointer list
    // itself, while the prefetches are hints that do not affect the tally.
    if (index + kFar < facts.size()) {
        __builtin_prefetch(&facts[index + kFar]->siteNo);
        __builtin_prefetch(&facts[index + kFar]->assetNo);
    }
    // Finding the list's address reads the facts themselves, so asking for it as early as the
    // facts would bring back the wait.
    if (index + kNear < facts.size())
        __builtin_prefetch(facts[index + kNear]->categoryNos.constData());
}

// Which assets repeat one listed before them (by platform id, else by
// asset id): only the first of each is counted.
std::vector<bool> repeatedAssets(const QList<LiveMapAsset> &assets,
                                 const std::vector<const MapFleetAssetFacts *> &facts)
{
    std::vector<bool> repeated(facts.size(), false);
    std::vector<std::pair<int, std::size_t>> numbered;
    numbered.reserve(facts.size());
    QSet<QString> others;
    for (std::size_t index = 0; index < facts.size(); ++index) {
        // Assets with a number are set aside and compared after sorting; only those without one go
        // through the set of texts.
        if (const int number = facts[index]->assetNo) {
            numbered.push_back({number, index});
            continue;
        }
        const QString &id = assets[qsizetype(index)].id();
        repeated[index] = others.contains(id);
        others.insert(id);
    }
    // Pairs sort by number and then index, so the earliest asset of each number comes first and
    // stays unmarked. Numbers 7, 9, 7 sort to (7,0), (7,2), (9,1), and index 2 is marked.
    std::sort(numbered.begin(), numbered.end());
    for (std::size_t at = 1; at < numbered.size(); ++at) {
        if (numbered[at].first == numbered[at - 1].first)
            repeated[numbered[at].second] = true;
    }
    return repeated;
}

// How many counted assets have each (key, client) pair, in a flat table:
// a fleet has few distinct pairs, each seen by thousands of assets, and a
// hash table of hash tables updated for every asset costs the tally more
// than reading the assets.
class PairCounts
{
public:
    void add(int key, int client)
    {
        // Keeping at least half the slots empty guarantees that the probe below ends. With 16
        // slots, the first call that finds 8 pairs stored doubles the table, even if its own pair
        // is already there.
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        // Key 42 and client 5 become 42 * 2^32 + 5. Going through quint32 keeps a negative client
        // from spreading its sign bits over the key.
        const quint64 packed = (quint64(quint32(key)) << 32) | quint32(client);
        std::size_t at = slotOf(packed);
        // A count of 0 marks a free slot, so no key or client value has to be reserved for that.
        // The mask wraps the probe round and needs a power of two as table size.
        while (m_slots[at].count && m_slots[at].packed != packed)
            at = (at + 1) & (m_slots.size() - 1);
        if (!m_slots[at].count) {
            m_slots[at].packed = packed;
            ++m_used;
        }
        ++m_slots[at].count;
    }

    // Calls `take(key, client, count)` once for each pair.
    template<class Take> void forEach(Take take) const
    {
        for (const Slot &slot : m_slots) {
            if (slot.count)
                take(int(quint32(slot.packed >> 32)), int(quint32(slot.packed)), slot.count);
        }
    }

private:
    struct Slot
    {
        quint64 packed = 0;
        int count = 0;
    };

    std::size_t slotOf(quint64 packed) const
    {
        // Takes the top m_bits bits of the product, so with 4 bits the slot is 0 to 15. That is in
        // range only while the table has exactly 2^m_bits slots.
        return std::size_t((packed * 0x9E3779B97F4A7C15ULL) >> (64 - m_bits));
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(m_slots.size() * 2));
        // Must rise together with the doubled table and before the slotOf calls below, which would
        // otherwise reach only its first half.
        ++m_bits;
        m_used = 0;
        for (const Slot &slot : old) {
            if (!slot.count)
                continue;
            std::size_t at = slotOf(slot.packed);
            // Stored pairs are distinct, so each one can take the first free slot without
            // comparing pairs.
            while (m_slots[at].count)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
            ++m_used;
        }
    }

    std::vector<Slot> m_slots = std::vector<Slot>(16);
    // Has to fit the 16 slots above, as 2^4 = 16.
    int m_bits = 4;
    std::size_t m_used = 0;
};

} // namespace

MapFleetSearchAssetCounts::MapFleetSearchAssetCounts(
    const QList<LiveMapAsset> &assets, bool allClients, const QStringList &permittedClientIds,
    const QJsonObject &metadata, bool metadataPending, const std::optional<QString> &scopedClientId)
    : m_allClients(allClients)
    , m_metadataPending(metadataPending)
{
    const int scope = numberOf(scopedClientId);
    // A usable scope replaces the permitted list: the scoped client is then the only one
    // permitted.
    if (scope) {
        m_permitted.insert(scope);
    } else {
        for (const QString &id : permittedClientIds) {
            if (isMapPlatformId(id))
                m_permitted.insert(id.toInt());
        }
    }
    m_hasSites = metadata.value(kSites).isObject();
    m_hasCustomers = metadata.value(kCustomers).isObject();
    // Going from a site to its client passes through the customers, so either missing table leaves
    // that path open.
    const bool sitesMissing = metadataPending || !m_hasSites || !m_hasCustomers;
    const bool customersMissing = metadataPending || !m_hasCustomers;
    const QHash<int, int> customerOfSite
        = numberLinks(metadata.value(kSites), QLatin1StringView("customer_id"));
    const QHash<int, int> clientOfCustomer
        = numberLinks(metadata.value(kCustomers), QLatin1StringView("client_id"));

    const std::vector<const MapFleetAssetFacts *> allFacts = factsOf(assets);
    const std::vector<bool> repeated = repeatedAssets(assets, allFacts);
    PairCounts clients;
    PairCounts customers;
    PairCounts sites;
    PairCounts categories;
    for (qsizetype index = 0; index < assets.size(); ++index) {
        prefetchFacts(allFacts, std::size_t(index));
        if (repeated[std::size_t(index)])
            continue;
        const MapFleetAssetFacts &facts = *allFacts[std::size_t(index)];
        const int site = facts.siteNo;
        int customer = facts.customerNo;
        if (!customer && site)
            customer = customerOfSite.value(site);
        int client = facts.clientNo;
        if (!client && customer)
            client = clientOfCustomer.value(customer);
        // Comes after the asset's own ids and the links, so the scope never overrides a client
        // they give.
        if (!client)
            client = scope;
        if (site && !customer)
            m_siteWithoutCustomer = true;
        // An asset without a client counts as unresolved only if metadata still missing could name
        // one. On site 42 with the sites not loaded it is unresolved; with complete metadata and
        // no link, or with neither site nor customer, it simply has no client.
        if (client)
            clients.add(client, 0);
        else if ((!customer && site && sitesMissing) || (customer && customersMissing))
            m_unresolvedClient = true;
        // Client may be 0 here. Such assets are kept under key 0, where countHierarchy finds them.
        if (customer)
            customers.add(customer, client);
        if (site)
            sites.add(site, client);
        // An asset in several categories is counted in each of them.
        for (const int category : facts.categoryNos)
            categories.add(category, client);
    }
    clients.forEach([&](int client, int, int count) {
        // Without a scope, the clients found among the loaded assets are permitted in addition to
        // the listed ones.
        if (!scope && !allClients)
            m_permitted.insert(client);
        m_clients[client] += count;
    });
    customers.forEach(
        [&](int customer, int client, int count) { m_customers[customer][client] += count; });
    sites.forEach([&](int site, int client, int count) { m_sites[site][client] += count; });
    categories.forEach([&](int category, int client, int count) {
        // If category 3 has 4 assets of client 5 and 2 of unknown client, its total is 6 and its
        // tally for client 5 is 4.
        m_categories[category] += count;
        if (client)
            m_categoryClients[category][client] += count;
    });
}

bool MapFleetSearchAssetCounts::permits(const std::optional<QString> &clientId) const
{
    return numberOf(clientId) && m_permitted.contains(numberOf(clientId));
}

// None and 0 are different answers: 0 says that no loaded asset would be kept, none that the
// number is not known.
std::optional<int> MapFleetSearchAssetCounts::countFor(const MapFleetSearchFilter &filter) const
{
    const QString &type = filter.type();
    const int id = numberOf(filter.id());
    if (type == u"client") {
        // No asset has two clients, so a client filter scoped to another client keeps nothing.
        if (filter.clientId() && *filter.clientId() != filter.id())
            return 0;
        if (!m_allClients && !m_permitted.contains(id))
            return std::nullopt;
        // One unresolved asset is enough to withhold the number, since it might belong to this
        // very client.
        if (m_unresolvedClient)
            return std::nullopt;
        return m_clients.value(id);
    }
    // While site links may still arrive, an asset with a site but no customer could turn out to be
    // this customer's, so the count is withheld. Site counts below need no such test, as the site
    // is read from the asset itself.
    if (type == u"customer")
        return countHierarchy(m_customers, filter.id(), filter.clientId(),
                              m_siteWithoutCustomer && (m_metadataPending || !m_hasSites));
    if (type == u"site")
        return countHierarchy(m_sites, filter.id(), filter.clientId());
    if (type == u"category") {
        // The total over all clients does not depend on any asset's client, so unresolved ones do
        // no harm here.
        if (!filter.clientId())
            return m_categories.value(id);
        if (!m_allClients && !permits(filter.clientId()))
            return std::nullopt;
        if (m_unresolvedClient)
            return std::nullopt;
        return m_categoryClients.value(id).value(numberOf(filter.clientId()));
    }
    return std::nullopt;
}

std::optional<int> MapFleetSearchAssetCounts::countHierarchy(const QHash<int, Tally> &tallies,
                                                             const QString &id,
                                                             const std::optional<QString> &clientId,
                                                             bool unresolved) const
{
    // Unless all clients are allowed, a filter without a usable client gets no number, just like
    // one for a client that is not permitted.
    if (!m_allClients && !permits(clientId))
        return std::nullopt;
    if (unresolved)
        return std::nullopt;
    const auto tally = tallies.constFind(numberOf(id));
    if (tally == tallies.constEnd())
        return 0;
    const int client = numberOf(clientId);
    int sum = 0;
    for (auto it = tally->begin(); it != tally->end(); ++it) {
        // With a tally of 2 for client 0, 3 for client 5 and 1 for client 9, a filter for client 5
        // gives 5 and one without a client gives 6. Unknown clients are included because `matches`
        // keeps them for customers and sites.
        if (!client || it.key() == 0 || it.key() == client)
            sum += it.value();
    }
    return sum;
}
