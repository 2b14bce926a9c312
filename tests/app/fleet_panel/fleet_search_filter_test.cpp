/*
 * Checks how a fleet search query becomes filters, and which assets those filters keep and count.
 * One metadata literal links sites to customers and customers to clients, and the tests follow
 * those links from both ends: text search over names, then matching single assets, then counting a
 * whole list. Matching and counting have to agree, above all where an asset's client is unknown.
 * The last test feeds several metadata objects to the same filter, so their order matters there.
 */
#include "app/fleet_panel/map_fleet_search_filter.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"

#include <gtest/gtest.h>

namespace {

// The odd entries are deliberate: ids such as "007", "abc" and 2147483648, ids given as number and
// as string, customers without a client, and a category whose name is a number. Expected lists and
// counts below depend on them, so an added name may change several tests.
const char *kMetadata = R"({
    "clients": {"7": {"name": "Northam"}, "8": {"name": "Southern North"}, "0": {"name": "Zero"},
                "007": {"name": "Bond"}, "abc": {"name": "Letters"}},
    "customers": {"70": {"name": "North Depot", "client_id": 7}, "71": {"name": "depot"},
                  "72": {"name": "Depot", "client_id": "7"}, "73": {"name": "Depot"},
                  "2147483648": {"name": "Depot big"}},
    "sites": {"700": {"name": "Depot North", "customer_id": 70}, "701": {"name": "Yard"}},
    "categories": {"5": {"name": "Plant", "description": "Earthmoving gear"},
                   "6": {"name": 12}, "9": {"name": "Trailers"}}
})";

// Flattens a hit to key:label:client:detail, with "-" for a missing client, so one comparison
// covers order and content.
QStringList labels(const QList<MapFleetLocalEntity> &entities)
{
    QStringList texts;
    for (const MapFleetLocalEntity &entity : entities)
        texts.append(entity.filter.key() + u':' + entity.filter.label() + u':'
                     + entity.filter.clientId().value_or(u"-"_qs) + u':' + entity.detail);
    return texts;
}

} // namespace

TEST(FleetSearchFilterTest, LocalSearchRanksAndPlacesHits)
{
    const QJsonObject metadata = parseObject(kMetadata);
    // Trimmed, the query is one letter, which finds nothing although "n" occurs in several names.
    EXPECT_TRUE(MapFleetSearchFilter::matchingHierarchy(metadata, u" n "_qs, {}).isEmpty());
    // The site is found although its name has the two words the other way round. Its detail climbs
    // the links: site 700 to customer 70 to client 7.
    EXPECT_EQ(labels(MapFleetSearchFilter::matchingHierarchy(metadata, u"north depot"_qs, {})),
              (QStringList {u"customer-70:North Depot:7:Northam"_qs,
                            u"site-700:Depot North:7:North Depot · Northam"_qs}));
    // Case is ignored. "Northam" begins with the query and so precedes "Southern North", yet both
    // clients precede the customer "North Depot", which begins with it too. Only the first two
    // hits are compared, as customers and sites follow.
    EXPECT_EQ(labels(MapFleetSearchFilter::matchingHierarchy(metadata, u"NOR"_qs, {})).mid(0, 2),
              (QStringList {u"client-7:Northam:7:"_qs, u"client-8:Southern North:8:"_qs}));
    // Equal names: upper case first, then by id; a customer without a client
    // takes the scope.
    EXPECT_EQ(labels(MapFleetSearchFilter::matchingHierarchy(metadata, u"depot"_qs, u"9"_qs)),
              (QStringList {u"customer-72:Depot:7:Northam"_qs, u"customer-73:Depot:9:"_qs,
                            u"customer-71:depot:9:"_qs, u"customer-70:North Depot:7:Northam"_qs,
                            u"site-700:Depot North:7:North Depot · Northam"_qs}));
    // Only client "007" has this name, and a key with leading zeros does not count as an id.
    EXPECT_TRUE(MapFleetSearchFilter::matchingHierarchy(metadata, u"bond"_qs, {}).isEmpty());

    // The name is "Plant"; the hit comes from the description "Earthmoving gear".
    const auto categories = MapFleetSearchFilter::matchingCategories(metadata, u"earth"_qs);
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].key(), u"category-5");
    // Category 6 has the number 12 as its name, not a string, so it cannot be found by text.
    EXPECT_TRUE(MapFleetSearchFilter::matchingCategories(metadata, u"12"_qs).isEmpty());
}

TEST(FleetSearchFilterTest, FiltersAndCountsPlaceAssetsTheSameWay)
{
    const QJsonObject metadata = parseObject(kMetadata);
    // Asset 1 is listed twice and names category 5 twice, so a count that did not merge duplicates
    // would come out too high. Asset 3 has a site without a customer, hence no client that can be
    // traced.
    const QList<LiveMapAsset> assets {
        assetFrom(R"({"site_id": 700, "categories": [5, {"id": 5}]})", "1"),
        assetFrom(R"({"site_id": "700", "client_id": 7})", "2"),
        assetFrom(R"({"site_id": 701, "categories": [{"id": "9"}]})", "3"),
        assetFrom(R"({"site_id": 700, "categories": [5, {"id": 5}]})", "1"),
        assetFrom(R"({"customer_id": 73, "client_id": "007"})", "4"),
    };
    const MapFleetSearchFilter site(u"site"_qs, u"701"_qs, u"Yard"_qs, u"7"_qs);
    const MapFleetSearchFilter category(u"category"_qs, u"9"_qs, u"Trailers"_qs, u"7"_qs);
    // The site filter keeps an asset whose client is unknown; the category
    // filter scoped to a client does not.
    EXPECT_TRUE(site.matches(assets[2], metadata, std::nullopt));
    EXPECT_FALSE(category.matches(assets[2], metadata, std::nullopt));
    EXPECT_TRUE(category.matches(assets[2], metadata, u"7"_qs));
    // Asset 1 names no client; it is reached through site 700 and customer 70.
    EXPECT_TRUE(MapFleetSearchFilter(u"client"_qs, u"7"_qs, {}).matches(assets[0], metadata, {}));
    EXPECT_TRUE(MapFleetSearchFilter(u"asset"_qs, u"4"_qs, {}).matches(assets[4], metadata, {}));
    EXPECT_EQ(site.typeLabel(), u"Site");

    const MapFleetSearchAssetCounts counts(assets, false, {u"7"_qs}, metadata, false, std::nullopt);
    // Assets 1 and 2 count, the repeated asset 1 once. Asset 3 has no known client and asset 4
    // only the unusable "007".
    EXPECT_EQ(counts.countFor({u"client"_qs, u"7"_qs, {}}), 2);
    // A client filter scoped to a different client is a contradiction, so the answer is a known
    // zero.
    EXPECT_EQ(counts.countFor({u"client"_qs, u"7"_qs, {}, u"8"_qs}), 0);
    // Client 8 is not among the client ids handed to the counts, so its number is unknown, which
    // must stay distinct from zero.
    EXPECT_EQ(counts.countFor({u"client"_qs, u"8"_qs, {}}), std::nullopt);
    EXPECT_EQ(counts.countFor({u"site"_qs, u"700"_qs, {}, u"7"_qs}), 2);
    // Asset 3 counts although its client is unknown, just as the site filter kept it above.
    EXPECT_EQ(counts.countFor({u"site"_qs, u"701"_qs, {}, u"7"_qs}), 1);
    EXPECT_EQ(counts.countFor({u"category"_qs, u"5"_qs, {}}), 1);
    // Asset 3 carries category 9, but its unknown client does not satisfy the scope, as in the
    // category match above.
    EXPECT_EQ(counts.countFor({u"category"_qs, u"9"_qs, {}, u"7"_qs}), 0);
    // A filter for a single asset gets no count at all.
    EXPECT_EQ(counts.countFor({u"asset"_qs, u"1"_qs, {}}), std::nullopt);
    // "007" is no id: asset 4's client comes from nowhere, since customer
    // 73 names none, so the clients are no longer known.
    EXPECT_EQ(counts.countFor({u"customer"_qs, u"73"_qs, {}, u"7"_qs}), 1);

    // Pending metadata with a customer but no client: client counts are unknown.
    const MapFleetSearchAssetCounts pending({assetFrom(R"({"customer_id": 70})", "9"),
                                             assetFrom(R"({"site_id": 1, "client_id": 7})", "8")},
                                            false, {u"7"_qs}, {}, true, std::nullopt);
    // Asset 9 names customer 70, which the empty metadata cannot trace to a client. It might
    // belong to client 7, so answering 1 for asset 8 alone could be too low.
    EXPECT_EQ(pending.countFor({u"client"_qs, u"7"_qs, {}}), std::nullopt);
    EXPECT_EQ(pending.countFor({u"category"_qs, u"5"_qs, {}, u"7"_qs}), std::nullopt);
    // Asset 8 states both its site and its client, so this count needs no metadata.
    EXPECT_EQ(pending.countFor({u"site"_qs, u"1"_qs, {}, u"7"_qs}), 1);
}

TEST(FleetSearchFilterTest, FiltersPlaceAssetsThroughTheirLinks)
{
    const QJsonObject metadata = parseObject(kMetadata);
    // "x9" is not an id and must not be read as category 9; the "no category" case relies on it.
    const LiveMapAsset viaSite = assetFrom(R"({"site_id": 700, "categories": ["5", "x9"]})", "1");
    const LiveMapAsset ownClient = assetFrom(R"({"customer_id": 71, "client_id": 8})", "2");
    const LiveMapAsset placeless = assetFrom(R"({"categories": [9]})", "3");
    struct Case
    {
        const char *name;
        MapFleetSearchFilter filter;
        // Held by reference, so the three assets above must outlive the table.
        const LiveMapAsset &asset;
        // The client used when neither the asset nor its links name one; empty means none is in
        // force.
        std::optional<QString> clientInForce;
        bool kept;
    };
    // A client is sought in the asset first, then through its links, then in the client in force.
    // Ids must be in plain form: filter "0700" does not match site 700, and "07" in force is not
    // client 7. A scope excludes an asset whose client is known to differ: site 700 leads to
    // client 7, so scope 8 drops it.
    const Case cases[] {
        {"customer through the site", {u"customer"_qs, u"70"_qs, {}}, viaSite, {}, true},
        {"client through site and customer", {u"client"_qs, u"7"_qs, {}}, viaSite, {}, true},
        {"the asset's own client first", {u"client"_qs, u"8"_qs, {}}, ownClient, u"7"_qs, true},
        {"the client in force last", {u"client"_qs, u"7"_qs, {}}, placeless, u"7"_qs, true},
        {"a client in force that is no id",
         {u"client"_qs, u"7"_qs, {}},
         placeless,
         u"07"_qs,
         false},
        {"an id that is no platform id", {u"site"_qs, u"0700"_qs, {}}, viaSite, {}, false},
        {"one of the categories", {u"category"_qs, u"5"_qs, {}}, viaSite, {}, true},
        {"no category", {u"category"_qs, u"9"_qs, {}}, viaSite, {}, false},
        {"a category of another client",
         {u"category"_qs, u"9"_qs, {}, u"8"_qs},
         placeless,
         u"7"_qs,
         false},
        {"a category of the client in force",
         {u"category"_qs, u"9"_qs, {}, u"7"_qs},
         placeless,
         u"7"_qs,
         true},
        {"a site scoped to another client",
         {u"site"_qs, u"700"_qs, {}, u"8"_qs},
         viaSite,
         {},
         false},
        {"an unknown type", {u"fleet"_qs, u"1"_qs, {}}, viaSite, {}, false},
    };
    for (const Case &each : cases)
        EXPECT_EQ(each.filter.matches(each.asset, metadata, each.clientInForce), each.kept)
            << each.name;
}

TEST(FleetSearchFilterTest, OneFilterFollowsTheMetadataItIsGiven)
{
    // The filter keeps the links of the last metadata it read: other
    // metadata, or the same changed, must be read again.
    QJsonObject metadata = parseObject(kMetadata);
    // Site 700 now hangs on customer 71, which belongs to client 8, so both filters must reverse
    // their answers.
    const QJsonObject moved = parseObject(R"({
        "customers": {"71": {"name": "depot", "client_id": 8}},
        "sites": {"700": {"name": "Depot North", "customer_id": 71}}
    })");
    const LiveMapAsset viaSite = assetFrom(R"({"site_id": 700})", "1");
    const MapFleetSearchFilter customer(u"customer"_qs, u"70"_qs, {});
    const MapFleetSearchFilter client(u"client"_qs, u"8"_qs, {});
    EXPECT_TRUE(customer.matches(viaSite, metadata, {}));
    EXPECT_FALSE(client.matches(viaSite, metadata, {}));
    EXPECT_FALSE(customer.matches(viaSite, moved, {}));
    EXPECT_TRUE(client.matches(viaSite, moved, {}));
    // Going back to the first metadata must also be noticed, not just the first change.
    EXPECT_TRUE(customer.matches(viaSite, metadata, {}));

    // Changes the same object in place, so recognising the metadata by its address would not be
    // enough.
    metadata.insert(u"sites"_qs, moved.value(u"sites"_qs));
    EXPECT_FALSE(customer.matches(viaSite, metadata, {}));
    // Copied after the filter has read metadata: equality with a fresh filter shows that the links
    // it keeps are not part of its value.
    const MapFleetSearchFilter copy = customer;
    EXPECT_EQ(copy, MapFleetSearchFilter(u"customer"_qs, u"70"_qs, {}));
    EXPECT_TRUE(copy.matches(viaSite, parseObject(kMetadata), {}));
}
