#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/map_asset_sort.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QDateTime kSortNow
    = QDateTime::fromString(QStringLiteral("2024-05-01T12:00:00Z"), Qt::ISODate);

// Texts where packed keys could part from lowering and comparing in full:
// beyond sixteen and thirty-two units, equal but for case, outside ASCII
// (lowering to more units, packing as 255), with a zero unit, empty.
const QStringList kTexts {
    QString(),
    QStringLiteral(" "),
    QStringLiteral("a"),
    QStringLiteral("A"),
    QStringLiteral("ALPHA"),
    QStringLiteral("alpha"),
    QStringLiteral("CAT 320 Excavato"),
    QStringLiteral("CAT 320 Excavator"),
    QStringLiteral("CAT 320 Excavator #12"),
    QStringLiteral("cat 320 excavator #3"),
    QStringLiteral("CAT 320 EXCAVATOR #3"),
    QStringLiteral("CAT 320 Excavator Ä"),
    QStringLiteral("CAT 320 Excavator z"),
    QStringLiteral("CAT 320 Excavator ä"),
    QStringLiteral("CAT 320 Excavator with a long tail #1"),
    QStringLiteral("CAT 320 Excavator with a long tail #2"),
    QStringLiteral("CAT 320 Excavator with a long tail"),
    QStringLiteral("Éclair"),
    QStringLiteral("éclair"),
    QStringLiteral("İstanbul"),
    QStringLiteral("istanbul"),
    QString::fromUtf16(u"\u00ffacht"),
    QString::fromUtf16(u"\u00ffacht and more than sixteen"),
    QString::fromUtf16(u"\u0100"),
    QString::fromUtf16(u"\u0100b"),
    QStringLiteral("Ünimog Ü 320 Excavator #1"),
    QStringLiteral("ünimog ü 320 excavator #2"),
    QString::fromUtf16(u"a\u0000b"),
    QString::fromUtf16(u"a\u0000b and more than sixteen"),
    QString::fromUtf16(u"\U0001F600 digger"),
    QStringLiteral("Straße"),
    QStringLiteral("STRASSE"),
};

// The rule the sorts keep: the key text lower-cased (as written, for
// sites), compared by code units, then the ids, stable.
QString ruleText(MapAssetSort sort, const LiveMapAsset &asset)
{
    switch (sort) {
    case MapAssetSort::reference:
        return asset.reference().toLower();
    case MapAssetSort::name:
        return asset.name().toLower();
    default:
        return asset.siteName().value_or(asset.siteId().value_or(QString()));
    }
}

int ruleCompare(MapAssetSort sort, const LiveMapAsset &a, const LiveMapAsset &b)
{
    const int byText = QString::compare(ruleText(sort, a), ruleText(sort, b), Qt::CaseSensitive);
    const int order = byText != 0 ? byText : QString::compare(a.id(), b.id(), Qt::CaseSensitive);
    return (order > 0) - (order < 0);
}

QStringList sortedIds(const QList<LiveMapAsset> &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    return ids;
}

QStringList sortedIds(QList<LiveMapAsset> assets, MapAssetSort sort)
{
    sortMapAssets(assets, sort, kSortNow);
    return sortedIds(assets);
}

// Every text under every member the sort reads, some of them twice, so
// that ties go to the ids; "1" and "10" apart from "2".
QJsonObject fleetReplyOfTexts()
{
    QJsonObject reply;
    int id = 0;
    const auto add = [&](QJsonObject asset) { reply.insert(QString::number(++id), asset); };
    for (int round = 0; round < 2; ++round) {
        for (const QString &text : kTexts) {
            add({{"name", text}, {"reference", text}, {"site_name", text}});
            add({{"asset_name", text}, {"asset_reference", text}});
        }
    }
    add({{"site_id", 12}});
    add({{"site_id", "CAT 320 Excavator #12"}});
    add({});
    return reply;
}

} // namespace

TEST(MapAssetSortTest, TextOrdersKeepTheRuleOfLowerCasedTextsThenIds)
{
    const QJsonObject reply = fleetReplyOfTexts();
    LiveMapResponse response;
    response.status = 200;
    response.body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    QList<LiveMapAsset> fromJson;
    for (auto it = reply.begin(); it != reply.end(); ++it)
        fromJson.append(LiveMapAsset::fromJson(it.key(), it->toObject()));
    // Decoded records keep their texts as parts of the reply until read.
    for (const QList<LiveMapAsset> &fleet : {fromJson, detail::decodeFleetReply(response)}) {
        for (MapAssetSort sort :
             {MapAssetSort::reference, MapAssetSort::name, MapAssetSort::site}) {
            QList<LiveMapAsset> expected = fleet;
            std::stable_sort(expected.begin(), expected.end(),
                             [sort](const LiveMapAsset &a, const LiveMapAsset &b) {
                                 return ruleCompare(sort, a, b) < 0;
                             });
            EXPECT_EQ(sortedIds(fleet, sort), sortedIds(expected)) << int(sort);
            for (const LiveMapAsset &a : fleet) {
                for (const LiveMapAsset &b : fleet) {
                    ASSERT_EQ(compareMapAssets(sort, a, b, kSortNow), ruleCompare(sort, a, b))
                        << int(sort) << " " << a.id().toStdString() << " " << b.id().toStdString();
                }
            }
        }
    }
}

TEST(MapAssetSortTest, KeysFollowMergesOfTheMembersTheyRead)
{
    const auto make = [](const char *id, QJsonObject json) {
        return LiveMapAsset::fromJson(QString::fromLatin1(id), json);
    };
    QList<LiveMapAsset> fleet {
        make("1", {{"name", "Bravo"}, {"reference", "B-1"}, {"site_id", 5}}),
        make("2", {{"name", "Charlie"}, {"reference", "C-1"}, {"site_name", "North"}}),
        make("3", {{"asset_name", "Alpha"}, {"reference", "A-1"}, {"site_name", "South"}}),
    };
    // Each sort leaves its keys with the records for the next.
    sortedIds(fleet, MapAssetSort::name);
    fleet[0].mergeInPlace({{"name", "Delta"}});
    fleet[2].mergeInPlace({{"asset_name", "Echo"}});
    EXPECT_EQ(sortedIds(fleet, MapAssetSort::name), (QStringList {"2", "1", "3"}));

    sortedIds(fleet, MapAssetSort::reference);
    fleet[1].mergeLiveUpdateInPlace(QJsonObject {{"reference", "Z-1"}});
    EXPECT_EQ(sortedIds(fleet, MapAssetSort::reference), (QStringList {"3", "1", "2"}));

    sortedIds(fleet, MapAssetSort::site);
    // A copy made before the merges keeps the keys of what it holds.
    const LiveMapAsset before = fleet[0];
    fleet[0].mergeInPlace({{"site_id", 7}});
    fleet[1].mergeInPlace({{"site_name", "West"}});
    fleet.append(before);
    sortMapAssets(fleet, MapAssetSort::site, kSortNow);
    // Site ids "5" and "7", then "South" and "West".
    EXPECT_TRUE(fleet[0].sharesDataWith(before));
    EXPECT_EQ(sortedIds(fleet), (QStringList {"1", "1", "3", "2"}));
    EXPECT_GT(compareMapAssets(MapAssetSort::site, fleet[1], before, kSortNow), 0);
}
