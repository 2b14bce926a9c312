/*
 * Runs the asset control client, and the category editing session on top of it, against a demo
 * platform. A write carries the revision that was read earlier, and the tests follow it from
 * loading to saving, where an outdated one ends in status 409. The platform's answers are steered
 * through the panel's state: read-only assets, forced failures, canned replies and changed
 * revisions. Its bulkWrites list shows which writes got through, so a refusal is checked by both
 * its exception and that count.
 */
#include "app/asset_control/native_asset_control_api.h"
#include "app/fleet_panel/map_category_assignment.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

class AssetControlClientTest : public FleetPlatformTest
{
protected:
    static DemoFleetPanel &panel() { return demo().state().feature<DemoFleetPanel>(); }

    std::unique_ptr<NativeAssetControlApi> client()
    {
        return std::make_unique<NativeAssetControlApi>(signedInApi());
    }

    // Awaits the task and returns a copy of the exception it threw. A task that succeeds yields an
    // exception reading "(no failure)", so a missing failure shows up as a mismatch in the
    // caller's check.
    template<typename T> static AssetControlException failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const AssetControlException &error) {
            return error;
        }
        return AssetControlException(u"(no failure)"_qs);
    }

    // The first asset of the manager's own client. The one below belongs to client 13, and the
    // signed-in manager gets a 403 for it. Both need a client with at least one asset, as they
    // take element 0 without a check.
    static QString managerAsset() { return fleet().assetsOf({DemoFleet::kManagerClientId})[0]; }
    static QString otherAsset() { return fleet().assetsOf({u"13"_qs})[0]; }
};

TEST_F(AssetControlClientTest, EditsCategoriesInBulkAtTheExpectedRevision)
{
    auto api = client();
    const AssetControlEditorData editor = awaitTask(api->loadEditor(managerAsset()));
    EXPECT_EQ(editor.assetId, managerAsset());
    EXPECT_EQ(editor.revision, u"r1");
    EXPECT_TRUE(editor.editableFields.contains(u"category_ids"));
    EXPECT_EQ(editor.categories.size(), 5);

    // Pairs the asset with the revision just read. The same list is used for both writes below,
    // which is what makes the second one outdated.
    const QList<AssetControlRevision> revisions {{managerAsset(), editor.revision}};
    const AssetControlBulkOptions options = awaitTask(api->loadBulkOptions(revisions));
    EXPECT_EQ(options.assetIds, QStringList {managerAsset()});
    const AssetControlBulkResult result = awaitTask(api->bulkMutate(
        revisions, u"edit"_qs, {{u"category_ids"_qs, QJsonArray {u"2"_qs, u"4"_qs}}}));
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items[0].categoryIds, (QStringList {u"2"_qs, u"4"_qs}));
    EXPECT_EQ(fleet().asset(managerAsset()).value("categories").toArray().size(), 2);

    // The same write again holds a stale revision.
    const AssetControlException stale = failureOf(
        api->bulkMutate(revisions, u"edit"_qs, {{u"category_ids"_qs, QJsonArray {u"2"_qs}}}));
    // The first write moved the asset on from r1, so this one is a conflict and leaves the count
    // of writes at 1.
    EXPECT_TRUE(stale.conflict());
    EXPECT_EQ(stale.statusCode(), 409);
    EXPECT_EQ(panel().bulkWrites.size(), 1);
}

TEST_F(AssetControlClientTest, RefusalsAndFailuresKeepTheirMeaning)
{
    auto api = client();
    // Two kinds of refusal: another client's asset fails on permission, while "012" fails on its
    // form, as an identifier may not have a leading zero.
    EXPECT_EQ(failureOf(api->loadEditor(otherAsset())).statusCode(), 403);
    EXPECT_EQ(failureOf(api->loadEditor(u"012"_qs)).message(),
              u"Invalid asset control identifier.");

    // A read-only asset can still be loaded, only without category_ids among its editable fields.
    // That gives the write below a current revision, so its 403 is about permission and not about
    // a conflict.
    panel().readOnlyAssets.insert(managerAsset());
    const AssetControlEditorData editor = awaitTask(api->loadEditor(managerAsset()));
    EXPECT_FALSE(editor.editableFields.contains(u"category_ids"));
    const AssetControlException denied = failureOf(api->bulkMutate(
        {{managerAsset(), editor.revision}}, u"edit"_qs, {{u"category_ids"_qs, QJsonArray {}}}));
    EXPECT_EQ(denied.statusCode(), 403);
    EXPECT_TRUE(panel().bulkWrites.isEmpty());

    panel().failures.insert(DemoFleetPanel::kBulkOptions, 500);
    EXPECT_EQ(failureOf(api->loadBulkOptions({{managerAsset(), editor.revision}})).statusCode(),
              500);
    // The forced 500 is removed first, so that only the canned reply shapes the next answer.
    panel().failures.clear();
    // This reply is well formed but names asset 1 and not the asset asked for, so the client has
    // to compare the reply with its request.
    panel().cannedReplies.insert(
        DemoFleetPanel::kBulkOptions,
        R"({"asset_ids": ["1"], "categories": [], "editable_fields": []})");
    EXPECT_EQ(failureOf(api->loadBulkOptions({{managerAsset(), editor.revision}})).message(),
              u"The bulk asset selection differs.");
    // Here asset_ids is a string where a list belongs, so the reply is rejected for its shape
    // before the selection matters.
    panel().cannedReplies.insert(DemoFleetPanel::kBulkOptions, R"({"asset_ids": "1"})");
    EXPECT_EQ(failureOf(api->loadBulkOptions({{managerAsset(), editor.revision}})).message(),
              u"The server returned invalid asset data. Refresh and try again.");

    *session() = demo().signIn().key;
    // The slot now holds the key of another sign-in, while the client was made under the earlier
    // one. That counts as a changed account; the emptied slot below counts as an expired session.
    const AssetControlException changed = failureOf(api->loadEditor(managerAsset()));
    EXPECT_TRUE(changed.accountChanged());
    *session() = std::nullopt;
    EXPECT_TRUE(failureOf(api->verifySession()).sessionExpired());
}

class CategoryAssignmentTest : public AssetControlClientTest
{
protected:
    // The returned lambda is a coroutine that reaches the fixture through its closure. QCoro tasks
    // start at once and client() is called before any suspension, so the captured pointer is read
    // while the closure still exists. Keep any co_await after that call.
    MapCategoryRepositoryFactory factory()
    {
        return [this]() -> QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>> {
            std::unique_ptr<MapCategoryEditingRepository> made = client();
            co_return made;
        };
    }

    // For a task that succeeds the text is "(no failure)", not an empty string.
    template<typename T> static QString messageOf(QCoro::Task<T> task)
    {
        return failureOf(std::move(task)).message();
    }
};

TEST_F(CategoryAssignmentTest, ReplacesCategoriesOnceAndRefusesASecondSave)
{
    const QStringList assets = fleet().assetsOf({DemoFleet::kManagerClientId}).mid(0, 3);
    // Declared before the sessions whose guard refers to it, so it outlives them.
    bool current = true;
    auto session = awaitTask(
        MapCategoryAssignmentSession::open(assets, factory(), [&current] { return current; }));
    EXPECT_EQ(session->categories().size(), 5);
    EXPECT_TRUE(session->commonCategoryIds().isEmpty());

    const AssetControlBulkResult result = awaitTask(session->replaceCategories({u"1"_qs, u"5"_qs}));
    EXPECT_EQ(result.appliedIds.size(), 3);
    EXPECT_TRUE(session->committed());
    // A successful save uses the session up. The next call is refused even with an empty list, and
    // no second write is recorded.
    EXPECT_EQ(messageOf(session->replaceCategories({})),
              u"Reload category editing before saving again.");
    // The three assets went out in one bulk write, hence 1 and not 3.
    EXPECT_EQ(panel().bulkWrites.size(), 1);

    auto emptied
        = awaitTask(MapCategoryAssignmentSession::open(assets, factory(), [] { return true; }));
    // The new session reads back what the first one stored: all three assets hold 1 and 5, so both
    // are common. Replacing them with an empty list is a valid save that clears the categories.
    EXPECT_EQ(emptied->commonCategoryIds(), (QStringList {u"1"_qs, u"5"_qs}));
    awaitTask(emptied->replaceCategories({}));
    EXPECT_TRUE(fleet().asset(assets[0]).value("categories").toArray().isEmpty());

    auto stale = awaitTask(
        MapCategoryAssignmentSession::open(assets, factory(), [&current] { return current; }));
    // The guard was true on opening and turns false afterwards, so the refusal shows that it is
    // asked again when saving.
    current = false;
    EXPECT_EQ(messageOf(stale->replaceCategories({})),
              u"The fleet view changed. Open category editing again.");
    // Set back to true so that only the closing can explain the next refusal. The second close()
    // checks that repeating it does no harm.
    current = true;
    stale->close();
    stale->close();
    EXPECT_EQ(messageOf(stale->replaceCategories({})),
              u"Category editing was closed. Open it again to continue.");
}

TEST_F(CategoryAssignmentTest, RefusesBadSelectionsPermissionsAndStaleRevisions)
{
    // Ids 1001 to 1101 make 101 distinct assets, one over the limit.
    QStringList many;
    for (int i = 0; i < 101; ++i)
        many.append(QString::number(1001 + i));
    EXPECT_EQ(messageOf(MapCategoryAssignmentSession::open(many, factory(), [] { return true; })),
              u"Choose between 1 and 100 distinct assets.");
    // Two entries are within the range, but they are the same asset, so the selection is not
    // distinct.
    EXPECT_EQ(messageOf(MapCategoryAssignmentSession::open({managerAsset(), managerAsset()},
                                                           factory(), [] { return true; })),
              u"Choose between 1 and 100 distinct assets.");
    // Both selections were turned down without a request to the map being counted.
    EXPECT_EQ(fleet().requestCounts.value(u"/map/"_qs), 0);

    panel().readOnlyAssets.insert(managerAsset());
    const AssetControlException denied = failureOf(
        MapCategoryAssignmentSession::open({managerAsset()}, factory(), [] { return true; }));
    EXPECT_EQ(denied.statusCode(), 403);
    panel().readOnlyAssets.clear();

    // Someone else saves first: the write meets a stale revision.
    auto session = awaitTask(
        MapCategoryAssignmentSession::open({managerAsset()}, factory(), [] { return true; }));
    // The session keeps the revision it read on opening, so changing the platform's copy now makes
    // its save outdated.
    panel().revisions[managerAsset()] = 7;
    const AssetControlException conflict = failureOf(session->replaceCategories({u"2"_qs}));
    EXPECT_EQ(conflict.statusCode(), 409);
    // A failed save must also release the busy state.
    EXPECT_FALSE(session->busy());

    auto two = awaitTask(MapCategoryAssignmentSession::open(
        fleet().assetsOf({DemoFleet::kManagerClientId}).mid(0, 2), factory(), [] { return true; }));
    // addCategory works on a single asset, while replaceCategories takes several but only ids
    // among the offered categories, and 99 is not one. The first refusal does not use up the
    // session, so the second call still gets its own message.
    EXPECT_EQ(messageOf(two->addCategory(u"2"_qs)), u"Drag one asset at a time to add a category.");
    EXPECT_EQ(messageOf(two->replaceCategories({u"99"_qs})),
              u"A selected category is unavailable for these assets.");
}
