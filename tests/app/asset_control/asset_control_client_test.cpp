/*
 * Drives the asset-control client against a demo platform and checks what its callers get back,
 * data and errors alike. The tests steer the platform through control(), which sets failures,
 * delays and odd replies and counts the requests for each route, and they change the signed-in
 * session through session(). Good answers are taken with awaitTask and refusals with failureOf,
 * whose exception is then checked for its message and flags. Where a revision is needed, the
 * editor is loaded first, before any route is set to fail.
 */
#include "tests/app/asset_control/asset_control_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace std::chrono_literals;

namespace {

// Expected for a save that ends in a 500. The platform may have stored the change before it
// failed, so the text asks for a reload and not for a plain second try.
const QString kUnconfirmed = QStringLiteral(
    "The save could not be confirmed. Reload the asset before trying again. Your changes have "
    "been kept.");
// Expected where a reply arrives but cannot be the answer to the request.
const QString kInvalid
    = QStringLiteral("The server returned invalid asset data. Refresh and try again.");

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class AssetControlClientTest : public AssetControlPlatformTest
{
};

TEST_F(AssetControlClientTest, BootstrapsWithTheEnvelopeItsCapabilitiesAndScopeCounts)
{
    auto api = client();
    const AssetControlBootstrap bootstrap = awaitTask(api->bootstrap());
    EXPECT_TRUE(bootstrap.features.management);
    EXPECT_TRUE(bootstrap.features.hierarchyVisibility);
    EXPECT_EQ(bootstrap.features.bulkLimit, 100);
    // Asked of the client and not of the reply: it keeps what the bootstrap said about the
    // platform.
    EXPECT_TRUE(api->hierarchyVisibilitySupported());
    ASSERT_TRUE(bootstrap.assetCounts);
    // The manager sees two clients of 100 assets each.
    EXPECT_EQ(bootstrap.assetCounts->of(AssetControlStatus::all), 200);
    // Keys have the form type:id. The closed client and the deactivated customer must be found
    // here first, or their absence from the narrowed list would prove nothing.
    QStringList keys;
    for (const AssetControlScope &scope : bootstrap.scopes)
        keys.append(scope.key());
    EXPECT_TRUE(keys.contains(u"client:14")) << "the closed client";
    EXPECT_TRUE(keys.contains(u"customer:1102")) << "the deactivated customer";

    // Hiding closed clients and deactivated customers and sites.
    const AssetControlHierarchyVisibility open({QStringLiteral("0"), QStringLiteral("3")}, false,
                                               false);
    const AssetControlBootstrap narrowed = awaitTask(api->bootstrap(open));
    QStringList shown;
    for (const AssetControlScope &scope : narrowed.scopes)
        shown.append(scope.key());
    EXPECT_FALSE(shown.contains(u"client:14"));
    EXPECT_FALSE(shown.contains(u"customer:1102"));
    EXPECT_FALSE(shown.contains(u"site:113")) << "under the hidden customer";
    EXPECT_FALSE(shown.contains(u"site:114"));
    // One site has to stay, so an empty list cannot pass the checks above.
    EXPECT_TRUE(shown.contains(u"site:111"));
}

TEST_F(AssetControlClientTest, RefusesAnEnvelopeOfAnotherVersionOrAccount)
{
    auto api = client();
    // An envelope of version 2 is reported as a need for an update, not as bad data.
    control().envelopeVersion = 2;
    const AssetControlException version = failureOf(api->bootstrap());
    EXPECT_EQ(version.message(), u"A server update is required to use native Asset Control.");
    EXPECT_TRUE(version.updateRequired());

    // The version is set back first, so that the account is the one thing wrong with the next
    // envelope.
    control().envelopeVersion = 1;
    control().envelopeUser = QStringLiteral("1");
    // A detail request and not a bootstrap, as its envelope is checked for the user too. Another
    // account also counts as an expired session, so both flags are set.
    const AssetControlException other = failureOf(api->detail(managerAsset(), {}));
    EXPECT_EQ(other.message(), u"Your account changed. Reopen Asset Control.");
    EXPECT_TRUE(other.sessionExpired());
    EXPECT_TRUE(other.accountChanged());
}

// The rows of the request wrapper's table, through the routes' failure
// switch: a status for a read, a named read and a write.
TEST_F(AssetControlClientTest, MapsStatusesByWhetherTheRequestReadsOrWrites)
{
    auto api = client();
    // Loaded while nothing fails, since its revision goes into the save and bulk rows.
    const AssetControlEditorData editor = awaitTask(api->loadEditor(managerAsset()));
    struct Case
    {
        QString route;
        int status;
        bool write;
        QString message;
        bool updateRequired = false;
        bool conflict = false;
    };
    // The same status reads differently by route. A 404 asks for a server update on the summary
    // and bulk routes, says on the detail route that the asset is gone, and on the list that the
    // scope is gone. A 500 is a failed load on a read, but on a save it leaves open whether the
    // change was stored.
    const QList<Case> cases {
        {DemoAssetControl::kSummary, 404, false,
         u"A server update is required to use native Asset Control."_qs, true},
        {DemoAssetControl::kAssetDetail, 404, false, u"This asset is no longer available."_qs},
        {DemoAssetControl::kAssets, 404, false,
         u"This client, customer or site is no longer available. Refresh and choose another scope."_qs},
        {DemoAssetControl::kAssets, 400, false,
         u"Check the Asset Control search and try again."_qs},
        {DemoAssetControl::kAssets, 403, false,
         u"You do not have permission to view these assets."_qs},
        {DemoAssetControl::kAssets, 500, false,
         u"Could not load Asset Control. Check your connection and try again."_qs},
        {DemoAssetControl::kAssets, 405, false,
         u"A server update is required to use native Asset Control."_qs, true},
        {DemoAssetControl::kAssetEditor, 409, true,
         u"These asset details changed. Reload the latest details before saving again."_qs, false,
         true},
        {DemoAssetControl::kAssetEditor, 422, true,
         u"Check the asset details and try again. Your changes have been kept."_qs},
        {DemoAssetControl::kAssetEditor, 403, true,
         u"You do not have permission for this asset action. Your changes have been kept."_qs},
        {DemoAssetControl::kAssetEditor, 500, true, kUnconfirmed},
        {DemoAssetControl::kBulk, 404, true,
         u"A server update is required to use native Asset Control."_qs, true},
    };
    for (const Case &c : cases) {
        // Replaces the whole table, so the failure of the row before is gone and one route fails
        // at a time.
        control().failures = {{c.route, c.status}};
        AssetControlException error(QString {});
        // The route picks the call. A route not named in these branches falls through to the save,
        // so a row for a new route needs a branch of its own.
        if (c.route == DemoAssetControl::kSummary)
            error = failureOf(
                api->summary(u"all"_qs, {}, AssetControlScope::all(), AssetControlStatus::active));
        else if (c.route == DemoAssetControl::kAssetDetail)
            error = failureOf(api->detail(managerAsset(), {}));
        else if (c.route == DemoAssetControl::kAssets)
            error = failureOf(api->list(std::nullopt, managerClient(), AssetControlStatus::active));
        else if (c.route == DemoAssetControl::kBulk)
            error = failureOf(api->bulkMutate({{managerAsset(), editor.revision}}, u"activate"_qs));
        else
            error = failureOf(
                api->saveEditor(managerAsset(), editor.revision, {{u"name"_qs, u"Digger"_qs}}));
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.route).arg(c.status).toStdString());
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.updateRequired(), c.updateRequired);
        EXPECT_EQ(error.conflict(), c.conflict);
        EXPECT_EQ(error.statusCode(), c.status);
        // None of these statuses may pass for the end of the session, not even a 403.
        EXPECT_FALSE(error.sessionExpired());
    }
}

TEST_F(AssetControlClientTest, ASessionChangeWinsOverTheReplyAndOverFailures)
{
    auto api = client();
    // Lets the client learn which account is signed in before the session changes under it.
    awaitTask(api->verifyAccount());
    control().stalls.insert(DemoAssetControl::kAssetDetail, 300ms);
    auto detail = api->detail(managerAsset(), {});
    // The session changes after 100 ms while the reply is held for 300 ms, so the detail comes
    // back under another session. The reply itself is no failure, yet it must not be handed over.
    QTimer::singleShot(100ms, [this] { *session() = demo().signIn().key; });
    const AssetControlException changed = failureOf(std::move(detail));
    EXPECT_TRUE(changed.sessionExpired());
    EXPECT_TRUE(changed.accountChanged());

    *session() = std::nullopt;
    // With no session at all there is no other account to speak of: the session counts as expired,
    // but accountChanged stays false.
    const AssetControlException gone = failureOf(api->verifyAccount());
    EXPECT_EQ(gone.message(), u"Your session changed or expired. Reopen Asset Control.");
    EXPECT_TRUE(gone.sessionExpired());
    EXPECT_FALSE(gone.accountChanged());
}

TEST_F(AssetControlClientTest, ListsPagesAndRefusesPagesThatCannotBeTheAnswer)
{
    auto api = client();
    // Of the 100 assets 40 fit on the page, so there must be a cursor for the rest. The counts
    // cover the whole scope and not the page, hence 100 below.
    const AssetControlPage first
        = awaitTask(api->listFiltered(u"all"_qs, std::nullopt, {}, managerClient(), u"-name"_qs,
                                      AssetControlStatus::all, {}, 40));
    EXPECT_EQ(first.items.size(), 40);
    ASSERT_TRUE(first.nextCursor);
    EXPECT_EQ(first.counts.of(AssetControlStatus::all), 100);
    // The minus in -name sorts downwards. Case is ignored, and neighbours with equal names are
    // allowed.
    EXPECT_GE(first.items[0].name.toLower(), first.items[1].name.toLower());
    const AssetControlPage second
        = awaitTask(api->listFiltered(u"all"_qs, first.nextCursor, {}, managerClient(), u"-name"_qs,
                                      AssetControlStatus::all, {}, 40));
    EXPECT_NE(second.items[0].id, first.items[0].id);

    const AssetControlPage deactivated
        = awaitTask(api->list(std::nullopt, managerClient(), AssetControlStatus::deactivated));
    EXPECT_EQ(deactivated.items.size(), 10);

    // A page that names the cursor it was asked with as its next one would lead a caller round the
    // same page for ever, so the client refuses it as invalid.
    control().repeatCursor = true;
    EXPECT_EQ(
        failureOf(api->list(first.nextCursor, managerClient(), AssetControlStatus::all, {}, 40))
            .message(),
        kInvalid);

    struct Argument
    {
        int pageSize;
        QString search;
        QString message;
    };
    const QString search = u"The Asset Control search is invalid or too long."_qs;
    // The page sizes lie just outside 1 to 100. One search is a character over the limit of 120,
    // the other is short but holds a tab.
    for (const Argument &c : QList<Argument> {
             {0, {}, u"Must be between 1 and 100."_qs},
             {101, {}, u"Must be between 1 and 100."_qs},
             {50, QString(121, u'x'), search},
             {50, u"dig\tger"_qs, search},
         })
        EXPECT_EQ(failureOf(api->list(std::nullopt, AssetControlScope::all(),
                                      AssetControlStatus::all, {}, c.pageSize, c.search))
                      .message(),
                  c.message);
    // 120 characters inside blanks are sent trimmed.
    const AssetControlPage padded
        = awaitTask(api->list(std::nullopt, AssetControlScope::all(), AssetControlStatus::all, {},
                              1, u"  "_qs + QString(120, u'x') + u"  "_qs));
    // 124 characters went in and were taken, so the length is measured after the blanks are cut
    // off.
    EXPECT_EQ(padded.query, QString(120, u'x'));
}

TEST_F(AssetControlClientTest, APlatformWithoutTheHierarchyFilterIsAskedAgainWithoutIt)
{
    control().refuseVisibilityKeys = true;
    auto api = client();
    // The platform refuses the visibility keys, yet the bootstrap succeeds because the client asks
    // a second time without them. The feature is then reported as missing.
    const AssetControlBootstrap bootstrap = awaitTask(api->bootstrap());
    EXPECT_FALSE(bootstrap.features.hierarchyVisibility);
    awaitTask(api->list(std::nullopt, AssetControlScope::all(), AssetControlStatus::all));

    const int before = control().requestCounts.value(DemoAssetControl::kAssets);
    // A filter given by the caller is not dropped the way the bootstrap's keys are: the list would
    // then hold assets it was meant to leave out. The call fails and asks for an update.
    const AssetControlException error
        = failureOf(api->list(std::nullopt, AssetControlScope::all(), AssetControlStatus::all,
                              AssetControlHierarchyVisibility({u"0"_qs}, true, true)));
    EXPECT_EQ(error.message(),
              u"A server update is required to filter client, customer and site statuses.");
    EXPECT_TRUE(error.updateRequired());
    // The count has not moved, so the filter was refused before a list request went out.
    EXPECT_EQ(control().requestCounts.value(DemoAssetControl::kAssets), before);
}

TEST_F(AssetControlClientTest, SavesAtTheRevisionAndSharesOneBootstrapForTheToken)
{
    auto api = client();
    const AssetControlEditorData editor = awaitTask(api->loadEditor(managerAsset()));
    EXPECT_EQ(editor.revision, u"r1");
    EXPECT_TRUE(editor.editableFields.contains(u"category_ids"));

    // Two saves at once while no token is held: one bootstrap between them.
    auto one = api->saveEditor(managerAsset(), editor.revision, {{u"name"_qs, u"Digger"_qs}});
    // Started before the first save is awaited, so both are under way without a token. They change
    // different assets, so neither makes the other's revision stale.
    auto two = api->saveEditor(managerAsset(1), u"r1"_qs, {{u"name"_qs, u"Loader"_qs}});
    const AssetControlEditorData saved = awaitTask(std::move(one));
    awaitTask(std::move(two));
    // Counts the whole test so far: loading the editor took no bootstrap, and the two saves shared
    // one.
    EXPECT_EQ(control().requestCounts.value(DemoAssetControl::kBootstrap), 1);
    EXPECT_EQ(saved.fields.value(u"name").toString(), u"Digger");
    EXPECT_EQ(saved.revision, u"r2");

    // The save above moved this asset from r1 to r2, so a change based on r1 must now come back as
    // a conflict and not overwrite the newer state.
    const AssetControlException stale
        = failureOf(api->saveEditor(managerAsset(), u"r1"_qs, {{u"name"_qs, u"Again"_qs}}));
    EXPECT_TRUE(stale.conflict());
    // From here the revision is the current r2, so the refusals concern the changes themselves:
    // first an empty set, then a null as the value of mobility.
    EXPECT_EQ(failureOf(api->saveEditor(managerAsset(), u"r2"_qs, {})).message(),
              u"No asset changes were supplied.");
    EXPECT_EQ(failureOf(api->saveEditor(managerAsset(), u"r2"_qs, {{u"mobility"_qs, QJsonValue()}}))
                  .message(),
              u"Invalid asset control response text.");
}

} // namespace
