/*
 * Checks how map assets are split into titled sections, by distance from an origin or by category.
 * The distance tests build up from the text and band id of a plain number, through the
 * great-circle distance between two positions, to the full grouping that joins them. The category
 * tests cover section order and titles drawn from metadata, then whether an asset belongs to a
 * group known by its id. Small helpers place an asset at a chosen distance or give it categories,
 * so the expected sections can be written out by hand.
 */
#include "app/platform_data/map_asset_grouping.h"
#include "tests/app/platform_data/shape_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Qt::StringLiterals;
using shape_test::assetAt;
using shape_test::idsOf;

namespace {

// In metres. The distance test allows a difference of 1e-6 m, so the tested code has to use this
// same radius.
constexpr double kMeanRadius = 6371008.8;
const LatLng kGroupingOrigin {-33.86, 151.2};

// An asset `meters` due north of kGroupingOrigin: along a meridian the sphere's
// distance is the arc itself.
LiveMapAsset assetNorth(const QString &id, double meters)
{
    // Arc over radius gives the angle in radians, then degrees: 10 m is about 0.00009 degrees. The
    // farthest asset used, 2000 km, moves about 18 degrees north and so stays a valid latitude.
    const double degrees = meters / kMeanRadius * 180 / std::numbers::pi;
    return assetAt(id, kGroupingOrigin.latitude + degrees, kGroupingOrigin.longitude);
}

// The position is the same for each asset, so the category list is what tells them apart. An empty
// list makes an asset without a category.
LiveMapAsset assetIn(const QString &id, const QJsonArray &categories)
{
    return assetAt(id, 1, 1, {{u"categories"_s, categories}});
}

} // namespace

// Matching is case-sensitive, and an unknown, empty or missing name falls back to category.
// "Distance" therefore gives category, not distance.
TEST(MapAssetGroupingTest, FromWireMatchesNamesExactly)
{
    const std::pair<std::optional<QString>, MapAssetGrouping> cases[] = {
        {u"category"_s, MapAssetGrouping::category}, {u"distance"_s, MapAssetGrouping::distance},
        {u"none"_s, MapAssetGrouping::none},         {u"Distance"_s, MapAssetGrouping::category},
        {u""_s, MapAssetGrouping::category},         {std::nullopt, MapAssetGrouping::category},
    };
    for (const auto &[text, grouping] : cases)
        EXPECT_EQ(mapAssetGroupingFromWire(text), grouping)
            << text.value_or(u"<none>"_s).toStdString();
    EXPECT_EQ(mapAssetGroupingName(MapAssetGrouping::distance), u"distance"_s);
}

TEST(MapAssetGroupingTest, DistanceTextsAndGroupIds)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The unit is chosen before rounding: 999.6 stays in metres and reads "1000 m", while 1000
    // reads "1 km". Kilometres show a decimal where there is one to show, so 1549 becomes "1.5
    // km". Negative, infinite and NaN distances read as a dash.
    const std::pair<double, const char16_t *> texts[] = {
        {0, u"0 m"},     {999.4, u"999 m"},     {999.6, u"1000 m"},        {0.5, u"1 m"},
        {1000, u"1 km"}, {1549, u"1.5 km"},     {999999.9, u"1000 km"},    {2500000, u"2500 km"},
        {-1, u"\u2014"}, {infinity, u"\u2014"}, {std::nan(""), u"\u2014"},
    };
    for (const auto &[meters, text] : texts)
        EXPECT_EQ(formatMapAssetDistance(meters), QString::fromUtf16(text)) << meters;

    // A band holds its lower limit but not its upper one: 49.9 is in band 0 and 50 in band 1. Band
    // 15 has no upper limit. A missing, negative, infinite or NaN distance goes to the no-position
    // group.
    const std::pair<std::optional<double>, const char16_t *> groups[] = {
        {0, u"distance:0"},
        {49.9, u"distance:0"},
        {50, u"distance:1"},
        {999.99, u"distance:6"},
        {1000, u"distance:7"},
        {999999, u"distance:14"},
        {1000000, u"distance:15"},
        {2e6, u"distance:15"},
        {std::nullopt, u"distance:no-position"},
        {-0.1, u"distance:no-position"},
        {infinity, u"distance:no-position"},
        {std::nan(""), u"distance:no-position"},
    };
    // A missing distance prints as -99 when a case fails.
    for (const auto &[meters, id] : groups)
        EXPECT_EQ(mapAssetDistanceGroupId(meters), QString::fromUtf16(id)) << meters.value_or(-99);
}

TEST(MapAssetGroupingTest, DistanceIsTheGreatCircleOnTheMeanSphere)
{
    // About 111,195 m, the length of one degree along any great circle of this sphere.
    const double oneDegree = kMeanRadius * std::numbers::pi / 180;
    const LiveMapAsset east = assetAt(u"1"_s, 0, 1);
    // From -179.5 to 179.5 is one degree over the antimeridian; subtracting longitudes without
    // wrapping would make it 359.
    const LiveMapAsset acrossAntimeridian = assetAt(u"2"_s, 0, -179.5);
    EXPECT_NEAR(*mapAssetDistanceMeters(east, LatLng {0, 0}), oneDegree, 1e-6);
    EXPECT_NEAR(*mapAssetDistanceMeters(acrossAntimeridian, LatLng {0, 179.5}), oneDegree, 1e-6);
    // Pole to pole: half the circumference.
    EXPECT_NEAR(*mapAssetDistanceMeters(assetAt(u"3"_s, -90, 0), LatLng {90, 0}),
                kMeanRadius * std::numbers::pi, 1e-6);

    // No distance comes back without an origin, with an origin latitude past 90 or longitude past
    // 180, or for an asset lacking a latitude.
    EXPECT_FALSE(mapAssetDistanceMeters(east, std::nullopt));
    EXPECT_FALSE(mapAssetDistanceMeters(east, LatLng {91, 0}));
    EXPECT_FALSE(mapAssetDistanceMeters(east, LatLng {0, 180.5}));
    EXPECT_FALSE(mapAssetDistanceMeters(assetAt(u"4"_s, std::nullopt, 1), LatLng {0, 0}));
}

TEST(MapAssetGroupingTest, DistanceGroupsFollowTheBandsNearestFirst)
{
    // One asset inside each band, listed far to near, and two without a
    // position around them.
    const double inBand[] = {25,   75,   150,   250,   350,    450,    750,    1500,
                             3500, 7500, 30000, 75000, 175000, 375000, 750000, 2000000};
    QList<LiveMapAsset> assets {assetAt(u"lost-1"_s, std::nullopt, std::nullopt)};
    // Added from band 15 down to band 0, so the ascending order expected below cannot come from
    // the input order.
    for (int band = 15; band >= 0; --band)
        assets.append(assetNorth(u"band-%1"_s.arg(band), inBand[band]));
    // Coordinates 0, 0 on an asset count as no position, so this one joins lost-1 and is not
    // placed by its distance from the origin.
    assets.append(assetAt(u"lost-2"_s, 0, 0));
    // Within a band: nearest first, equal distances in input order.
    assets.append(assetNorth(u"near-b"_s, 10));
    // At the same 10 m as near-b but added after it, so a tie broken by id would swap the two.
    assets.append(assetNorth(u"near-a"_s, 10));
    // Just under the 50 m limit, so it stays in band 0 and comes last there, behind band-0 at 25
    // m.
    assets.append(assetNorth(u"nearest"_s, 49.9));

    const QList<MapAssetGroup> groups
        = groupMapAssets(assets, MapAssetGrouping::distance, {}, kGroupingOrigin);

    const QStringList titles {
        u"Under 50 m"_s, u"50–100 m"_s,       u"100–200 m"_s,  u"200–300 m"_s,  u"300–400 m"_s,
        u"400–500 m"_s,  u"500 m–1 km"_s,     u"1–2 km"_s,     u"2–5 km"_s,     u"5–10 km"_s,
        u"10–50 km"_s,   u"50–100 km"_s,      u"100–250 km"_s, u"250–500 km"_s, u"500–1000 km"_s,
        u"1000 km+"_s,   u"No GPS position"_s};
    // Stops the test on a wrong count, before the fixed indexes below could run past the list.
    ASSERT_EQ(groups.size(), titles.size());
    for (int band = 0; band < 16; ++band) {
        EXPECT_EQ(groups[band].id, u"distance:%1"_s.arg(band));
        EXPECT_EQ(groups[band].title, titles[band]);
    }
    // By distance these are 10, 10, 25 and 49.9 m.
    EXPECT_EQ(idsOf(groups[0].assets),
              (QStringList {u"near-b"_s, u"near-a"_s, u"band-0"_s, u"nearest"_s}));
    EXPECT_EQ(idsOf(groups[15].assets), QStringList {u"band-15"_s});
    EXPECT_EQ(groups[16].id, u"distance:no-position"_s);
    // Both keep their input order, in the last section, though lost-1 was the very first asset
    // given.
    EXPECT_EQ(idsOf(groups[16].assets), (QStringList {u"lost-1"_s, u"lost-2"_s}));
}

TEST(MapAssetGroupingTest, WithoutAValidOriginOrGroupingOneSectionKeepsTheOrder)
{
    // The far asset comes first, so sorting by distance in any of the cases would show.
    const QList<LiveMapAsset> assets {assetNorth(u"far"_s, 5000), assetNorth(u"near"_s, 5)};
    // A missing origin, one out of range and one with NaN each turn distance grouping into the
    // same single section that none gives, even when none is handed a valid origin.
    const std::pair<MapAssetGrouping, std::optional<LatLng>> cases[] = {
        {MapAssetGrouping::distance, std::nullopt},
        {MapAssetGrouping::distance, LatLng {91, 0}},
        {MapAssetGrouping::distance, LatLng {std::nan(""), 0}},
        {MapAssetGrouping::none, kGroupingOrigin},
    };
    for (const auto &[grouping, origin] : cases) {
        const QList<MapAssetGroup> groups = groupMapAssets(assets, grouping, {}, origin);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].id, u"assets"_s);
        EXPECT_EQ(groups[0].title, u"Assets"_s);
        EXPECT_EQ(idsOf(groups[0].assets), (QStringList {u"far"_s, u"near"_s}));
    }
    // No assets gives no sections, not one empty section.
    EXPECT_TRUE(groupMapAssets({}, MapAssetGrouping::none, {}).isEmpty());
}

TEST(MapAssetGroupingTest, CategoryGroupsAreTitledSortedAndUncategorisedLast)
{
    // Keys are read as numbers, so "0x0A" names category 10. Names are trimmed; a blank name or
    // one that is not text leaves the title as "Category #" and the number.
    const QJsonObject metadata = shape_test::parse(R"({"categories": {
        "3": {"name": "  utes "},
        "0x0A": {"name": "Trucks"},
        "12": {"name": "trucks"},
        "5": {"name": "   "},
        "6": {"name": 6},
        "-1": {"name": "Negative"}
    }})");
    // Asset a is in two categories and so appears in two sections. Category 7 has no metadata, and
    // c gives its category as text, which must land in the same group as the number 10.
    const QList<LiveMapAsset> assets {
        assetIn(u"a"_s, {7, 3}), assetIn(u"b"_s, {}),      assetIn(u"c"_s, {u"10"_s}),
        assetIn(u"d"_s, {3}),    assetIn(u"e"_s, {12, 5}), assetIn(u"f"_s, {6}),
    };

    // The uncategorised section is placed last by rule and not by title: in lower case
    // "uncategorised" would sort before "utes".
    const QList<MapAssetGroup> groups
        = groupMapAssets(assets, MapAssetGrouping::category, metadata);

    struct Expected
    {
        QString id;
        QString title;
        QStringList assets;
    };
    // Titles compare in lower case, then ids as text: "10" before "12".
    const QList<Expected> expected {
        {u"category:5"_s, u"Category #5"_s, {u"e"_s}},
        {u"category:6"_s, u"Category #6"_s, {u"f"_s}},
        {u"category:7"_s, u"Category #7"_s, {u"a"_s}},
        {u"category:10"_s, u"Trucks"_s, {u"c"_s}},
        {u"category:12"_s, u"trucks"_s, {u"e"_s}},
        {u"category:3"_s, u"utes"_s, {u"a"_s, u"d"_s}},
        {u"category:uncategorised"_s, u"Uncategorised"_s, {u"b"_s}},
    };
    ASSERT_EQ(groups.size(), expected.size());
    for (qsizetype at = 0; at < groups.size(); ++at) {
        EXPECT_EQ(groups[at].id, expected[at].id);
        EXPECT_EQ(groups[at].title, expected[at].title);
        EXPECT_EQ(idsOf(groups[at].assets), expected[at].assets) << groups[at].id.toStdString();
    }
}

// The part after "category:" is read as a number, so 0x07 and a 3 with spaces around it both
// match. An empty number, another prefix or no prefix matches nothing, and "uncategorised" accepts
// an asset with an empty category list but not one that has categories.
TEST(MapAssetGroupingTest, CategoryGroupMembership)
{
    const LiveMapAsset inTwo = assetIn(u"a"_s, {7, 3});
    const LiveMapAsset inNone = assetIn(u"b"_s, {});
    const std::tuple<const LiveMapAsset *, QString, bool> cases[] = {
        {&inTwo, u"category:7"_s, true},
        {&inTwo, u"category:0x07"_s, true},
        {&inTwo, u"category: 3 "_s, true},
        {&inTwo, u"category:4"_s, false},
        {&inTwo, u"category:"_s, false},
        {&inTwo, u"category:uncategorised"_s, false},
        {&inNone, u"category:uncategorised"_s, true},
        {&inTwo, u"distance:0"_s, false},
        {&inTwo, u"7"_s, false},
    };
    for (const auto &[asset, groupId, matches] : cases)
        EXPECT_EQ(mapAssetMatchesCategoryGroup(*asset, groupId), matches) << groupId.toStdString();
}
