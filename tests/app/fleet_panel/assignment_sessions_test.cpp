/*
 * Checks category and site sessions from opening a selection to the bulk write, against the demo
 * platform's asset control. Opening works out what the selected assets have in common; saving a
 * site sends one bulk write and accepts the reply only if it confirms the move for the whole
 * selection. Once the move has been sent the session counts as committed, even if the reply was
 * rejected, and another save needs a new session. The tests set up the platform's side through the
 * fleet and the panel, then compare messages and recorded writes.
 */
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/fleet_panel/map_category_assignment.h"
#include "app/live_map/actions/map_site_assignment.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// The category and site sessions over the demo platform's asset control,
// as the manager of the first client.
class AssignmentSessionsTest : public FleetPlatformTest
{
protected:
    // The base set-up comes first, as the sign-in and the fleet rest on it. Tests index the assets
    // from 0 to 2, so the manager's client needs at least three; mid() would quietly return fewer.
    void SetUp() override
    {
        FleetPlatformTest::SetUp();
        m_api = signedInApi();
        assets = fleet().assetsOf({DemoFleet::kManagerClientId}).mid(0, 3);
    }

    static DemoFleetPanel &panel() { return demo().state().feature<DemoFleetPanel>(); }

    // The lambda is not a coroutine itself. It hands the slot by value to a static one, so the
    // running task does not depend on the closure.
    MapCategoryRepositoryFactory factory()
    {
        return [this] { return makeClient(session()); };
    }

    static QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>> makeClient(SessionSlot slot)
    {
        // The reader keeps a copy of the slot and looks into it whenever it is called, so a
        // session that changes later is noticed by a client that already exists.
        std::unique_ptr<MapCategoryEditingRepository> made
            = std::make_unique<NativeAssetControlApi>(
                std::make_unique<LiveMapApi>(demo().origin(),
                                             [slot] { return readSessionSlot(slot); }),
                QString::number(DemoPlatformFixture::kDemoManagerId));
        co_return made;
    }

    // An empty string means that the task succeeded, which lets a table of cases state success as
    // an empty message.
    template<typename T> static QString messageOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const AssetControlException &error) {
            return error.message();
        }
        return {};
    }

    // Sets the categories directly on the demo fleet, without a session. The order is kept: {3, 1}
    // becomes C3 and then C1, and the expected results depend on it.
    static void setCategories(const QString &assetId, const QList<int> &ids)
    {
        QJsonArray categories;
        for (int id : ids)
            categories.append(QJsonObject {{"id", id}, {"name", QStringLiteral("C%1").arg(id)}});
        fleet().updateAsset(assetId, {{"categories", categories}});
    }

    std::unique_ptr<LiveMapApi> m_api;
    QStringList assets;
};

TEST_F(AssignmentSessionsTest, TheCategoriesOfferedAreThoseEverySelectedAssetHasInTheFirstsOrder)
{
    struct Case
    {
        // One inner list for each asset, in the order of the selection.
        QList<QList<int>> assigned;
        QStringList common;
    };
    // In the first case only 2 is in all three lists. In the third, 5 is dropped because two
    // assets lack it, and the result is 3, 1 as on the first asset, not sorted. Assets without
    // categories have nothing in common, which is not an error.
    const QList<Case> cases {
        {{{1, 2}, {2, 3}, {2}}, {u"2"_qs}},
        {{{1}, {2}, {3}}, {}},
        {{{3, 1}, {1, 3}, {5, 3, 1}}, {u"3"_qs, u"1"_qs}},
        {{{}, {}, {}}, {}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 3; ++i)
            setCategories(assets[i], c.assigned[i]);
        auto session
            = awaitTask(MapCategoryAssignmentSession::open(assets, factory(), [] { return true; }));
        EXPECT_EQ(session->commonCategoryIds(), c.common) << c.common.join(u',').toStdString();
        // The choice of categories does not shrink with the common ones: it stays at five even
        // when nothing is shared.
        EXPECT_EQ(session->categories().size(), 5);
    }
}

TEST_F(AssignmentSessionsTest, ASiteMoveIsSentOnceAndAcceptedOnlyWhenItsResultMatches)
{
    auto session
        = awaitTask(MapSiteAssignmentSession::open(assets, factory(), [] { return true; }));
    // The first client's assets sit at its two depots.
    EXPECT_EQ(session->sites().size(), 2);
    // The three assets do not all sit at one site, so there is no current one. After the move
    // below, a new session reports 112.
    EXPECT_FALSE(session->currentSiteId());
    // "999" has a valid form but is not among the offered sites, while "012" already fails on its
    // leading zero. Neither refusal uses up the session, so the move to 112 still goes through.
    EXPECT_EQ(messageOf(session->replaceSite(u"999"_qs)),
              u"This site is unavailable for the selected assets.");
    EXPECT_EQ(messageOf(session->replaceSite(u"012"_qs)), u"Choose a valid site.");

    awaitTask(session->replaceSite(u"112"_qs));
    for (const QString &id : assets)
        EXPECT_EQ(fleet().asset(id).value("site_id").toInt(), 112);
    EXPECT_EQ(messageOf(session->replaceSite(u"111"_qs)),
              u"Reopen site assignment before saving again.");
    EXPECT_EQ(panel().bulkWrites.size(), 1);

    auto shared = awaitTask(MapSiteAssignmentSession::open(assets, factory(), [] { return true; }));
    EXPECT_EQ(shared->currentSiteId(), u"112"_qs);

    // A result that does not say what was asked is never taken as done.
    const QString first = assets[0];
    const QString second = assets[1];
    const QString third = assets[2];
    // Builds the reply row for one asset with the given site in both places that carry it: a
    // number in the snapshot and a string in the row. The stored asset is not touched.
    auto item = [](const QString &id, const QString &site) {
        QJsonObject row = demoAssetControlRow(demo().state(), id);
        QJsonObject snapshot = row.value("snapshot").toObject();
        snapshot.insert("site_id", site.toInt());
        row.insert("snapshot", snapshot);
        row.insert("site_id", site);
        return row;
    };
    // The envelope carries the same manager id that makeClient gives the client.
    auto reply = [](QJsonObject body) {
        return demoAssetControlEnvelope(DemoPlatformFixture::kDemoManagerId, std::move(body));
    };
    struct Case
    {
        QJsonObject reply;
        QString message;
    };
    // A partial or different application counts as a write not confirmed.
    const QString unconfirmed = u"The save could not be confirmed. Reload the asset before trying "
                                "again. Your changes have been kept."_qs;
    // Each case answers a move of all three assets to 111. The first puts the third asset at 112;
    // the second lists it as applied but has no row for it; the third leaves it out of both lists,
    // so the reply agrees with itself but not with the request. Only the last confirms the whole
    // move.
    const QList<Case> cases {
        {reply(
             {{"operation", "move"},
              {"applied_ids", QJsonArray {first, second, third}},
              {"items", QJsonArray {item(first, "111"), item(second, "111"), item(third, "112")}}}),
         unconfirmed},
        {reply({{"operation", "move"},
                {"applied_ids", QJsonArray {first, second, third}},
                {"items", QJsonArray {item(first, "111"), item(second, "111")}}}),
         unconfirmed},
        {reply({{"operation", "move"},
                {"applied_ids", QJsonArray {first, second}},
                {"items", QJsonArray {item(first, "111"), item(second, "111")}}}),
         unconfirmed},
        {reply(
             {{"operation", "move"},
              {"applied_ids", QJsonArray {first, second, third}},
              {"items", QJsonArray {item(first, "111"), item(second, "111"), item(third, "111")}}}),
         QString()},
    };
    for (const Case &c : cases) {
        // Replaces the reply of the previous case. A new session is opened each time, since the
        // one before is already committed.
        panel().cannedReplies.insert(DemoFleetPanel::kBulk, compactJson(c.reply));
        auto moving
            = awaitTask(MapSiteAssignmentSession::open(assets, factory(), [] { return true; }));
        EXPECT_EQ(messageOf(moving->replaceSite(u"111"_qs)), c.message);
        EXPECT_FALSE(moving->busy());
        // True for the unconfirmed cases too: the write was sent and may have taken effect, so
        // this session must not send it again.
        EXPECT_TRUE(moving->committed());
    }
}

TEST_F(AssignmentSessionsTest, SiteAssignmentRefusesWhatItMayNotDo)
{
    QStringList many;
    for (int i = 0; i < 101; ++i)
        many.append(QString::number(DemoFleet::kFirstAssetId + i));
    EXPECT_EQ(messageOf(MapSiteAssignmentSession::open(many, factory(), [] { return true; })),
              u"Choose between 1 and 100 distinct assets.");

    // One read-only asset among the three is enough to refuse the whole selection.
    panel().readOnlyAssets.insert(assets[1]);
    // Written out because the status is checked along with the message. ADD_FAILURE covers the
    // case where nothing is thrown.
    try {
        awaitTask(MapSiteAssignmentSession::open(assets, factory(), [] { return true; }));
        ADD_FAILURE() << "opened without the right to move";
    } catch (const AssetControlException &error) {
        EXPECT_EQ(error.message(), u"You do not have permission to assign these assets to a site.");
        EXPECT_EQ(error.statusCode(), 403);
    }
    panel().readOnlyAssets.clear();

    bool current = true;
    auto session = awaitTask(
        MapSiteAssignmentSession::open(assets, factory(), [&current] { return current; }));
    // Changing the guard after opening shows that replaceSite asks it again before it sends
    // anything.
    current = false;
    EXPECT_EQ(messageOf(session->replaceSite(u"111"_qs)),
              u"The fleet view changed. Reopen site assignment.");
    // With the guard true again, the next refusal can only come from closing, which may be done
    // twice.
    current = true;
    session->close();
    session->close();
    EXPECT_EQ(messageOf(session->replaceSite(u"111"_qs)),
              u"Site assignment was closed. Open it again to continue.");
    // None of the refusals in this test left a write on the platform.
    EXPECT_TRUE(panel().bulkWrites.isEmpty());
}

} // namespace
