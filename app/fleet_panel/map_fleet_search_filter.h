#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What a fleet search hit becomes: a client, customer, site, asset or
// category by id, optionally scoped to one client. The fleet metadata it
// reads is the object the live map assembles: "clients", "customers",
// "sites" and "categories", each from id to an object with "name".
struct MapFleetLocalEntity;
struct MapFleetAssetFacts;
struct NativeSearchResult;

class MapFleetSearchFilter
{
public:
    MapFleetSearchFilter(QString type, QString id, QString label,
                         std::optional<QString> clientId = std::nullopt);
    // A hit of the account search: its type, id, title and client.
    static MapFleetSearchFilter fromResult(const NativeSearchResult &hit);
    // An asset row among the search results: the asset, titled as its row
    // (its reference, else its name), in its own client.
    static MapFleetSearchFilter ofAsset(const LiveMapAsset &asset);

    const QString &type() const { return m_type; }
    const QString &id() const { return m_id; }
    const QString &label() const { return m_label; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    // "site-42".
    QString key() const;
    // "Client", "Customer", "Site", "Asset", "Category", else "Filter".
    QString typeLabel() const;

    // Whether the filter keeps `asset`; `clientInForce` is the client the
    // map shows, used when neither the asset nor its customer names one.
    bool matches(const LiveMapAsset &asset, const QJsonObject &metadata,
                 const std::optional<QString> &clientInForce) const;

    bool operator==(const MapFleetSearchFilter &other) const = default;

    // At most 5 clients, then at most 5 customers, then at most 5 sites
    // whose names hold every word of the query (two characters at least),
    // best first.
    static QList<MapFleetLocalEntity>
    matchingHierarchy(const QJsonObject &metadata, const QString &query,
                      const std::optional<QString> &scopedClientId);
    // Every category whose name or description holds every word of the query.
    static QList<MapFleetSearchFilter> matchingCategories(const QJsonObject &metadata,
                                                          const QString &query);

private:
    enum class Kind { client, customer, site, asset, category, other };

    // The metadata's links as numbers (site -> customer, customer ->
    // client), made once for the metadata the filter is given: looking
    // them up in the JSON for each of thousands of assets costs a chosen
    // filter far more than the rest of its work. No part of the filter's
    // value.
    struct MetadataLinks
    {
        QJsonObject metadata;
        QHash<int, int> customerOfSite;
        QHash<int, int> clientOfCustomer;
    };
    class LinksMemo
    {
    public:
        const MetadataLinks &linksOf(const QJsonObject &metadata) const;
        bool operator==(const LinksMemo &) const { return true; }

    private:
        mutable std::shared_ptr<const MetadataLinks> m_links;
    };

    bool categoryMatches(const MapFleetAssetFacts &facts) const;
    // The asset's client, else its customer's, else the client in force.
    static int clientNumber(const MapFleetAssetFacts &facts, int customer,
                            const MetadataLinks &links,
                            const std::optional<QString> &clientInForce);

    QString m_type;
    QString m_id;
    QString m_label;
    std::optional<QString> m_clientId;
    // Read once from the texts above, for matching thousands of assets.
    Kind m_kind = Kind::other;
    // Platform ids as numbers; 0 where the text is none.
    int m_idNumber = 0;
    int m_clientIdNumber = 0;
    LinksMemo m_links;
};

// A hit of the local search: a client, customer or site, with a line that
// places it (a customer's client, a site's customer and client).
struct MapFleetLocalEntity
{
    MapFleetSearchFilter filter;
    QString detail;
};

// The loaded fleet tallied once, so that each search row can say how many
// loaded assets it would keep.
class MapFleetSearchAssetCounts
{
public:
    MapFleetSearchAssetCounts(const QList<LiveMapAsset> &assets, bool allClients,
                              const QStringList &permittedClientIds, const QJsonObject &metadata,
                              bool metadataPending, const std::optional<QString> &scopedClientId);

    // None when the number cannot be known.
    std::optional<int> countFor(const MapFleetSearchFilter &filter) const;

private:
    // Ids are platform ids as numbers; 0 is an unknown client.
    using Tally = QHash<int, int>;

    std::optional<int> countHierarchy(const QHash<int, Tally> &tallies, const QString &id,
                                      const std::optional<QString> &clientId,
                                      bool unresolved = false) const;
    bool permits(const std::optional<QString> &clientId) const;

    bool m_allClients = false;
    bool m_metadataPending = false;
    QSet<int> m_permitted;
    Tally m_clients;
    QHash<int, Tally> m_customers;
    QHash<int, Tally> m_sites;
    Tally m_categories;
    QHash<int, Tally> m_categoryClients;
    bool m_hasSites = false;
    bool m_hasCustomers = false;
    bool m_siteWithoutCustomer = false;
    bool m_unresolvedClient = false;
};
