/*
 * Tests how assets are arranged into a tree of clients, customers and sites, and how the view
 * shows it. MapFleetTree is built from assets, client choices and a document that links sites to
 * customers and customers to clients; nodes are then looked up by path keys such as
 * client:1/customer:10/site:7. MapFleetTreeView turns such a tree into rows, so the view tests
 * mostly count rows to see which branches are open. Signals tell opening a branch apart from
 * choosing it.
 */
#include "app/fleet_panel/map_fleet_tree.h"
#include "app/fleet_panel/map_fleet_tree_view.h"
#include "app/platform_data/live_map_reply_json.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>

namespace {

// Takes the labels of the given nodes alone, without going down into their children.
QStringList labelsOf(const QList<std::shared_ptr<const MapFleetTreeNode>> &nodes)
{
    QStringList labels;
    for (const auto &node : nodes)
        labels.append(node->label);
    return labels;
}

// Every branch below `nodes` with its label and assets, in order.
QStringList branchesOf(const QList<std::shared_ptr<const MapFleetTreeNode>> &nodes)
{
    // Writes a branch as key=label:ids and puts it before its children, so comparing two lists
    // compares the shape, names, assets and order of two trees at once.
    QStringList branches;
    for (const auto &node : nodes) {
        branches.append(node->key + u'=' + node->label + u':' + node->assetIds.join(u','));
        branches.append(branchesOf(node->children));
    }
    return branches;
}

} // namespace

// Records decoded from the reply text read the members the tree places
// assets by without building their JSON, and must place them as records
// made from that JSON do, also after a merge that their text does not hold.
TEST(FleetTreeTest, RecordsDecodedFromTheReplyPlaceAssetsAsTheirJsonDoes)
{
    // The document leads from site 7 to customer 10 and on to client 1, so an asset that names
    // only its site can still be placed under a client.
    const QJsonObject document = parseObject(R"({
        "clients": {"1": {"name": "One"}},
        "customers": {"10": {"name": "Cust", "client_id": 1}},
        "sites": {"7": {"name": "Depot", "customer_id": 10}}})");
    // The records differ in what they leave out: 100 gives only a site id, 102 only a customer id
    // written as a string, and 103 a blank customer name.
    const QByteArray body = R"({
        "100": {"site_id": "7", "site_name": "Own depot", "customer_name": "Own cust"},
        "101": {"client_id": 2, "client_name": "Two", "customer_id": 20,
                "customer_name": "Twenty", "site_id": 8, "site_name": "Yard"},
        "102": {"customer_id": "10", "name": "x"},
        "103": {"client_id": 2, "customer_id": 20, "customer_name": " "}})";
    LiveMapResponse reply;
    reply.status = 200;
    reply.body = body;
    QList<LiveMapAsset> fromJson;
    // These records are rebuilt from JSON and serve as the reference for the ones decoded from
    // text.
    for (const LiveMapAsset &asset : detail::decodeFleetReply(reply))
        fromJson.append(LiveMapAsset::fromJson(asset.id(), asset.json()));
    // Decoded again: those records now hold their JSON.
    QList<LiveMapAsset> decoded = detail::decodeFleetReply(reply);
    ASSERT_EQ(decoded.size(), 4);

    const auto tree = [&document](const QList<LiveMapAsset> &assets) {
        return branchesOf(MapFleetTree(assets, {}, {}, document, std::nullopt).roots());
    };
    const QStringList expected = tree(fromJson);
    // Customer 20 is named by asset 101, since the blank name of 103 does not count. Checking one
    // branch in full also guards against two trees that are equal but wrong.
    EXPECT_TRUE(expected.contains(u"client:2/customer:20=Twenty:103,101"_qs))
        << expected.join(u'\n').toStdString();
    EXPECT_EQ(tree(decoded), expected);

    const QJsonObject patch = parseObject(R"({"customer_name": "Vingt", "client_name": "Deux"})");
    // Both lists come from the same reply, so index 1 is the same asset in each. The patch changes
    // the names but no ids, so the branch keeps its key and only its label turns into Vingt.
    decoded[1].mergeInPlace(patch);
    fromJson[1].mergeInPlace(patch);
    const QStringList merged = tree(fromJson);
    EXPECT_TRUE(merged.contains(u"client:2/customer:20=Vingt:103,101"_qs))
        << merged.join(u'\n').toStdString();
    EXPECT_EQ(tree(decoded), merged);
}

TEST(FleetTreeTest, PlacesAssetsThroughTheDocumentAndTheClientChoices)
{
    const QJsonObject document = parseObject(R"({
        "clients": {"1": {"name": "One"}},
        "customers": {"10": {"name": "Cust", "client_id": 1}},
        "sites": {"7": {"name": "Depot", "customer_id": 10}}})");
    // The ids come as strings and as numbers, one client id has a leading zero, and asset 100
    // appears twice. None of this may create extra branches or list an asset twice.
    const QList<LiveMapAsset> assets {
        assetFrom(R"({"site_id": "7"})", "100"),
        assetFrom(R"({"site_id": 7, "client_id": "01"})", "101"),
        assetFrom(R"({"site_id": 7})", "100"),
        assetFrom(R"({})", "102"),
    };
    const MapFleetTree tree(assets, {{u"1"_qs, u"Chosen"_qs}, {u"2"_qs, u" "_qs}}, {}, document,
                            u"1"_qs);
    // The document's name One wins over the name in the client choices, and a blank name falls
    // back to the client's number.
    EXPECT_EQ(labelsOf(tree.roots()), (QStringList {u"Client #2"_qs, u"One"_qs}));
    const MapFleetTreeNode *site = tree.nodeForKey(u"client:1/customer:10/site:7"_qs);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->label, u"Depot");
    EXPECT_EQ(site->assetIds, (QStringList {u"100"_qs, u"101"_qs}));
    const MapFleetTreeNode *one = tree.nodeForKey(u"client:1"_qs);
    // The third asset is 102. It names no client, site or customer and is placed under client 1,
    // the client passed as the last argument.
    EXPECT_EQ(one->assetIds.size(), 3);
    EXPECT_TRUE(one->isLoaded);
    EXPECT_NE(tree.nodeForKey(u"client:1/customer:none/site:none"_qs), nullptr);
    const MapFleetTreeNode *two = tree.nodeForKey(u"client:2"_qs);
    // Client 2 comes from the choices alone, so it has a branch but no assets and is not marked as
    // loaded.
    EXPECT_FALSE(two->isLoaded);
    EXPECT_TRUE(two->assetIds.isEmpty());

    // With no document and no current client, an asset without ids ends up in the "none" branches
    // at every level.
    const MapFleetTree bare({assetFrom("{}", "5")}, {}, {}, std::nullopt, std::nullopt);
    const MapFleetTreeNode *none = bare.nodeForKey(u"client:none/customer:none/site:none"_qs);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->label, u"No site");
    EXPECT_EQ(bare.roots()[0]->label, u"No client");

    const MapFleetTree sorted({assetFrom(R"({"client_id": 3, "client_name": "beta"})", "1"),
                               assetFrom(R"({"client_id": 2, "client_name": "alpha"})", "2"),
                               assetFrom(R"({"client_id": 1, "client_name": "Alpha"})", "3")},
                              {}, {}, std::nullopt, std::nullopt);
    // Names are compared without regard to case, so beta comes last. The two equal names are not
    // left in the order they were given: Alpha comes from the last asset.
    EXPECT_EQ(labelsOf(sorted.roots()), (QStringList {u"Alpha"_qs, u"alpha"_qs, u"beta"_qs}));
}

TEST(FleetTreeTest, ViewOpensBranchesAndRemembersThemPerMode)
{
    auto tree = std::make_shared<MapFleetTree>(
        QList<LiveMapAsset> {assetFrom(R"({"client_id": 1, "client_name": "One",
                                           "customer_id": 10, "customer_name": "Cust",
                                           "site_id": 7, "site_name": "Depot",
                                           "reference": "R-1"})",
                                       "100")},
        QList<LiveMapClient> {{u"1"_qs, u"One"_qs}, {u"2"_qs, u"Two"_qs}}, nullptr, std::nullopt,
        u"1"_qs);
    MapFleetTreeView view;
    view.resize(360, 300);
    // The function passed with the tree gives the text of the asset rows. It is used once a site
    // is open.
    view.setTree(tree, [](const LiveMapAsset &asset) { return asset.reference(); });
    // Clients open, customers and sites closed.
    EXPECT_EQ(view.model()->rowCount(), 3);
    QSignalSpy opened(&view, &MapFleetTreeView::clientOpened);
    QSignalSpy chosen(&view, &MapFleetTreeView::nodeChosen);
    // The rows are One, its customer Cust, and Two. Two is not loaded, so expanding it emits
    // clientOpened with its id, and its row offers "Load".
    view.pressExpand(2);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), u"2");
    EXPECT_TRUE(view.model()->item(2)->text().endsWith(u"Load"));
    view.activate(0);
    EXPECT_EQ(chosen.first().first().toString(), u"client:1");

    view.setSearching(true);
    // A search opens all branches: One, Cust, Depot, the asset and Two make 5 rows. Closing One
    // then leaves the two clients.
    EXPECT_EQ(view.model()->rowCount(), 5);
    view.pressExpand(0);
    EXPECT_EQ(view.model()->rowCount(), 2);
    // A branch closed during a search is closed for that search only; a new search starts with
    // everything open again.
    view.setSearching(false);
    view.setSearching(true);
    EXPECT_EQ(view.model()->rowCount(), 5);
    view.setSearching(false);
    view.show();
    saveScreenshot(&view, u"fleetpanel-tree"_qs);

    MapFleetTreeExpansion restored;
    restored.restore(view.expansion().saved());
    view.setTree(std::make_shared<MapFleetTree>(QList<LiveMapAsset> {}, QList<LiveMapClient> {},
                                                nullptr, std::nullopt, std::nullopt),
                 {});
    // An empty tree still gives one row, which holds the message. There is no asset to name, so no
    // label function is needed.
    EXPECT_EQ(view.model()->item(0)->text(), u"No assets match your filters.");
}

// The expand button is where the row draws its chevron, wherever the style
// puts the icon before it: a click there opens the branch, a click on the
// label chooses it.
TEST(FleetTreeTest, ClickOnABranchsChevronOpensItAndOnItsLabelChoosesIt)
{
    auto tree = std::make_shared<MapFleetTree>(
        QList<LiveMapAsset> {assetFrom(R"({"client_id": 1, "client_name": "One",
                                           "customer_id": 10, "customer_name": "Customer",
                                           "site_id": 7, "site_name": "Depot"})",
                                       "100")},
        QList<LiveMapClient> {}, nullptr, std::nullopt, u"1"_qs);
    MapFleetTreeView view;
    view.resize(360, 300);
    view.setTree(tree, [](const LiveMapAsset &asset) { return asset.id(); });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The two rows are the open client and its closed customer, which makes the customer row 1.
    ASSERT_EQ(view.model()->rowCount(), 2);
    QWidget *viewport = view.list()->viewport();
    const QRect row = view.list()->visualRect(view.model()->index(1, 0));

    // The chevron is the first black ink on the customer's line (its type
    // icon is in colour); a gap separates it from the label.
    const QImage line = viewport->grab(row).toImage();
    // Tells whether a pixel column holds near-black ink. The red, green and blue values must all
    // be below 90, so a coloured pixel with one strong channel does not count.
    const auto inked = [&](int x) {
        for (int y = 0; y < line.height(); ++y) {
            const QColor pixel = line.pixelColor(x, y);
            if (std::max({pixel.red(), pixel.green(), pixel.blue()}) < 90)
                return true;
        }
        return false;
    };
    // The scan goes right to the first inked column and then on to the last one before a gap. With
    // ink from 20 to 27, left is 20 and right is 27.
    int left = 0;
    while (left < line.width() && !inked(left))
        ++left;
    int right = left;
    while (right + 1 < line.width() && inked(right + 1))
        ++right;
    // If no ink was found, both ends equal the width and the test stops here instead of clicking
    // at a meaningless place.
    ASSERT_LT(right, line.width() / 2);

    QSignalSpy chosen(&view, &MapFleetTreeView::nodeChosen);
    // The image starts at the row's left edge, so that offset is added to get back to viewport
    // coordinates. Ink from 20 to 27 gives 23 plus the offset.
    const QPoint chevron(row.left() + (left + right) / 2, row.center().y());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, chevron);
    // The site now shows below the customer. The customer's own row has not moved, so the
    // chevron's position still holds for the next click.
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_TRUE(chosen.isEmpty());

    // The click 40 px to the right of the chevron is meant for the label. It chooses the customer
    // and leaves the branch open, so the row count stays at 3.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(chevron.x() + 40, chevron.y()));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), u"client:1/customer:10");
    EXPECT_EQ(view.model()->rowCount(), 3);
}
