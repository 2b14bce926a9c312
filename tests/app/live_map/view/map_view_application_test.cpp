#include "app/live_map/view/map_view_capture.h"
#include "app/live_map/view/map_view_session.h"
#include "app/map_preferences/map_view_application.h"

#include <gtest/gtest.h>

namespace {

MapViewApplyContext loaded()
{
    MapViewApplyContext context;
    context.bootstrapLoaded = true;
    context.clientChoiceIds = {QStringLiteral("3"), QStringLiteral("4")};
    return context;
}

MapViewPreferences withClient(std::optional<QString> client)
{
    return MapViewPreferences(std::move(client));
}

} // namespace

TEST(MapViewCaptureTest, TheSearchIsCutToWholeCharactersWithoutControls)
{
    const QString pair = QString::fromUtf16(u"\U0001F69A");
    const struct
    {
        const char *name;
        QString typed;
        QString captured;
    } cases[] = {
        {"600 characters", QString(600, u'a'), QString(500, u'a')},
        {"tab and newline", QStringLiteral("a\tb\nc\x7f"), QStringLiteral("a b c ")},
        {"a pair across the limit", QString(499, u'a') + pair, QString(499, u'a')},
        {"a pair inside the limit", QString(498, u'a') + pair + u'b', QString(498, u'a') + pair},
        {"a lone surrogate", QString(QChar(0xd83d)) + u'x', QString(QChar(0xd83d)) + u'x'},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(MapViewCapture::sanitisedSearch(testCase.typed), testCase.captured)
            << testCase.name;
}

TEST(MapViewCaptureTest, LongitudesAreBroughtIntoTheHalfOpenRange)
{
    const std::pair<double, double> cases[] = {
        {190, -170}, {180, -180}, {-180, -180}, {179.5, 179.5}, {-190, 170}, {540, -180}, {0, 0},
    };
    for (const auto &[degrees, normal] : cases)
        EXPECT_DOUBLE_EQ(MapViewCapture::normalLongitude(degrees), normal) << degrees;
}

TEST(MapViewCaptureTest, ACaptureIsAlwaysAValidView)
{
    MapViewCaptureInput input;
    input.state.search = QString(600, u'\t');
    input.state.clientId = QStringLiteral("3");
    input.camera = MapCamera {{-33.9, 190}, 12.5};
    const MapViewPreferences view = MapViewCapture::capture(input);
    EXPECT_EQ(view.fields().search, QString(500, u' '));
    EXPECT_DOUBLE_EQ(*view.fields().centerLng, -170);
    EXPECT_DOUBLE_EQ(*view.fields().zoom, 12.5);

    // Without a ready map there is no camera, even if the state had one.
    input.camera.reset();
    input.state.centerLat = 1;
    input.state.centerLng = 2;
    input.state.zoom = 3;
    EXPECT_FALSE(MapViewCapture::capture(input).hasCamera());
}

TEST(MapViewCaptureTest, FavouritesAcrossClientsKeepTheirBaseViewAndTakeOnlyThePresentation)
{
    MapViewPreferences::Fields base;
    base.clientId = QStringLiteral("4");
    base.search = QStringLiteral("base search");
    MapViewCaptureInput input;
    input.allClientFavourites = true;
    input.favouritesBaseView = MapViewPreferences(base);
    input.state.search = QStringLiteral("typed");
    input.state.fleetTable = true;
    input.state.clustering = false;
    input.state.showSites = true;
    input.camera = MapCamera {{1, 2}, 3};
    const MapViewPreferences::Fields captured = MapViewCapture::capture(input).fields();
    EXPECT_EQ(captured.clientId, QStringLiteral("4"));
    EXPECT_EQ(captured.search, QStringLiteral("base search"));
    EXPECT_TRUE(captured.favouritesOnly);
    EXPECT_TRUE(captured.fleetTable);
    EXPECT_FALSE(captured.clustering);
    EXPECT_FALSE(captured.showSites);
    EXPECT_FALSE(captured.zoom.has_value());
}

TEST(MapViewCaptureTest, TabsForOneAssetAndPlainTabsStartFromTheirOwnViews)
{
    MapViewPreferences::Fields saved;
    saved.clientId = QStringLiteral("4");
    saved.search = QStringLiteral("x");
    saved.statuses = {QStringLiteral("active")};
    saved.power = QStringLiteral("disconnected");
    saved.favouritesOnly = true;
    saved.statsMode = true;
    saved.fleetTable = true;
    saved.centerLat = 1;
    saved.centerLng = 2;
    saved.zoom = 3;
    saved.panelLayouts
        = {{QStringLiteral("details"), MapFloatingPanelLayout(0.5, 0.5, 400, 300, true, true, 2)},
           {QStringLiteral("fleet"), MapFloatingPanelLayout(0, 0, 360, 520, true)}};
    const MapViewPreferences view(saved);

    EXPECT_EQ(MapViewCapture::initialMapView(view, false, false, std::nullopt).toJson(),
              view.toJson());
    const MapViewPreferences::Fields focused
        = MapViewCapture::initialMapView(view, true, false, QStringLiteral("3")).fields();
    EXPECT_EQ(focused.clientId, QStringLiteral("3"));
    EXPECT_TRUE(focused.search.isEmpty() && focused.statuses.isEmpty());
    EXPECT_EQ(focused.power, QStringLiteral("all"));
    EXPECT_FALSE(focused.favouritesOnly || focused.statsMode || focused.zoom);
    EXPECT_TRUE(focused.fleetTable);
    const MapFloatingPanelLayout &details = focused.panelLayouts.at(0).second;
    EXPECT_FALSE(details.collapsed());
    EXPECT_TRUE(details.locked());
    EXPECT_EQ(details.order(), 2);
    EXPECT_TRUE(focused.panelLayouts.at(1).second.collapsed());
    EXPECT_FALSE(MapViewCapture::initialMapView(view, false, true, QStringLiteral("3"))
                     .clientId()
                     .has_value());

    const MapViewPreferences::Fields remembered
        = MapViewCapture::rememberedStart(view, true).fields();
    EXPECT_FALSE(remembered.clientId || remembered.zoom);
    EXPECT_TRUE(remembered.favouritesOnly);
    EXPECT_TRUE(remembered.fleetTable);
    EXPECT_TRUE(remembered.panelLayouts.at(0).second.collapsed());
    EXPECT_FALSE(MapViewCapture::rememberedStart(view, false).fields().favouritesOnly);
}

TEST(MapViewApplicationTest, RefusesBeforeAnythingChanges)
{
    MapViewApplyContext context = loaded();
    context.canChooseClient = true;
    const struct
    {
        const char *name;
        bool bootstrapLoaded;
        bool switchingClient;
        std::optional<QString> client;
        std::optional<QString> refusal;
    } cases[] = {
        {"no bootstrap", false, false, std::nullopt, MapViewApplication::kWaitForMap},
        {"switching client", true, true, std::nullopt, MapViewApplication::kWaitForMap},
        {"client gone", true, false, QStringLiteral("9"), MapViewApplication::kClientUnavailable},
        {"client offered", true, false, QStringLiteral("4"), std::nullopt},
        {"no client", true, false, std::nullopt, std::nullopt},
    };
    for (const auto &testCase : cases) {
        context.bootstrapLoaded = testCase.bootstrapLoaded;
        context.switchingClient = testCase.switchingClient;
        EXPECT_EQ(MapViewApplication::refusal(withClient(testCase.client), context),
                  testCase.refusal)
            << testCase.name;
    }
    EXPECT_EQ(MapViewApplication::kClientUnavailable,
              QStringLiteral("This saved view's client is no longer available."));
    EXPECT_EQ(MapViewApplication::kClientFailed,
              QString::fromUtf16(u"Could not open the saved view\u2019s client."));
}

TEST(MapViewApplicationTest, ReachesTheViewsClientTheWayTheUserMay)
{
    const struct
    {
        const char *name;
        bool canChoose;
        bool superuser;
        bool focused;
        std::optional<QString> selected;
        std::optional<QString> search;
        std::optional<QString> client;
        MapViewClientStep step;
    } cases[] = {
        {"choose another", true, true, false, QStringLiteral("3"), std::nullopt,
         QStringLiteral("4"), MapViewClientStep::chooseClient},
        {"already chosen", true, true, false, QStringLiteral("4"), std::nullopt,
         QStringLiteral("4"), MapViewClientStep::none},
        {"chooser without client", true, true, false, QStringLiteral("3"), std::nullopt,
         std::nullopt, MapViewClientStep::none},
        {"search another", false, false, false, std::nullopt, std::nullopt, QStringLiteral("4"),
         MapViewClientStep::showSearchClient},
        {"leave search", false, false, false, std::nullopt, QStringLiteral("4"), std::nullopt,
         MapViewClientStep::clearSearchClient},
        {"same search", false, false, false, std::nullopt, QStringLiteral("4"), QStringLiteral("4"),
         MapViewClientStep::none},
        {"one asset", false, false, true, std::nullopt, std::nullopt, QStringLiteral("4"),
         MapViewClientStep::none},
    };
    for (const auto &testCase : cases) {
        MapViewApplyContext context = loaded();
        context.canChooseClient = testCase.canChoose;
        context.superuser = testCase.superuser;
        context.focusedAsset = testCase.focused;
        context.selectedClientId = testCase.selected;
        context.searchClientId = testCase.search;
        EXPECT_EQ(MapViewApplication::clientStep(withClient(testCase.client), context),
                  testCase.step)
            << testCase.name;
    }

    const MapViewPreferences view = withClient(QStringLiteral("4"));
    MapViewClientOutcome reached {.selectedClientId = QStringLiteral("4")};
    EXPECT_FALSE(MapViewApplication::clientRefusal(MapViewClientStep::chooseClient, view, reached));
    EXPECT_EQ(MapViewApplication::clientRefusal(MapViewClientStep::showSearchClient, view, reached),
              MapViewApplication::kClientFailed);
    reached.hasError = true;
    EXPECT_EQ(MapViewApplication::clientRefusal(MapViewClientStep::chooseClient, view, reached),
              MapViewApplication::kClientFailed);
    EXPECT_FALSE(MapViewApplication::clientRefusal(MapViewClientStep::none, view, reached));
}

TEST(MapViewApplicationTest, TheAppliedStateTakesTheViewInTheScreensTerms)
{
    MapViewPreferences::Fields fields;
    fields.provider = QStringLiteral("google");
    fields.statuses = {QStringLiteral("active"), QStringLiteral("service_due")};
    fields.power = QStringLiteral("internalLow");
    fields.sort = QStringLiteral("status");
    fields.grouping = QStringLiteral("distance");
    fields.centerLat = 10;
    fields.centerLng = 20;
    fields.zoom = 5;
    MapViewApplyContext context = loaded();

    const MapViewAppliedState state
        = MapViewApplication::appliedState(MapViewPreferences(fields), context);
    EXPECT_EQ(state.provider, QStringLiteral("mapbox"));
    EXPECT_TRUE(state.providerFellBack);
    EXPECT_TRUE(state.statusFilters.contains(LiveMapStatus::serviceDue));
    EXPECT_FALSE(state.statusFilters.contains(LiveMapStatus::normal));
    EXPECT_EQ(state.powerFilter, MapPowerFilter::internalLow);
    EXPECT_EQ(state.assetSort, MapAssetSort::status);
    EXPECT_EQ(state.grouping, MapAssetGrouping::distance);
    ASSERT_TRUE(state.pendingCamera.has_value());
    EXPECT_EQ(*state.pendingCamera, (MapCamera {{10, 20}, 5}));
    EXPECT_TRUE(state.cameraPlaced);
    // Two clients and a view without one: the favourites across clients.
    EXPECT_TRUE(state.favouritesOnly);

    context.googleKeyConfigured = true;
    fields.clientId = QStringLiteral("3");
    fields.zoom.reset();
    fields.centerLat.reset();
    fields.centerLng.reset();
    const MapViewAppliedState keyed
        = MapViewApplication::appliedState(MapViewPreferences(fields), context);
    EXPECT_EQ(keyed.provider, QStringLiteral("google"));
    EXPECT_FALSE(keyed.providerFellBack || keyed.favouritesOnly || keyed.cameraPlaced);
    EXPECT_FALSE(keyed.pendingCamera.has_value());

    context.clientChoiceIds = {QStringLiteral("3")};
    fields.clientId.reset();
    EXPECT_FALSE(
        MapViewApplication::appliedState(MapViewPreferences(fields), context).favouritesOnly);
    fields.favouritesOnly = true;
    EXPECT_TRUE(
        MapViewApplication::appliedState(MapViewPreferences(fields), context).favouritesOnly);
}

TEST(MapViewSessionTest, AChangeMadeWhileLoadingWinsOverTheStoredView)
{
    MapViewSession session;
    const quint64 load = session.beginLoad();
    EXPECT_EQ(session.viewChanged(true), MapViewSession::ViewChange::counted);
    const MapViewSession::Start start
        = session.startingView(load, std::nullopt, MapViewPreferences(QStringLiteral("3")));
    EXPECT_FALSE(start.view.has_value());
    EXPECT_TRUE(start.publishNow);
    EXPECT_TRUE(session.viewReady());

    MapViewSession quiet;
    const MapViewSession::Start stored = quiet.startingView(
        quiet.beginLoad(), MapViewPreferences(QStringLiteral("4")), MapViewPreferences());
    ASSERT_TRUE(stored.view.has_value());
    EXPECT_EQ(stored.view->clientId(), QStringLiteral("4"));
    EXPECT_FALSE(quiet.viewReady());
    quiet.setPendingView(*stored.view);
    EXPECT_FALSE(quiet.takePendingView(false).has_value());
    // A user's change drops the view still waiting for the fleet.
    EXPECT_EQ(quiet.viewChanged(false), MapViewSession::ViewChange::counted);
    EXPECT_TRUE(quiet.viewReady());
    EXPECT_FALSE(quiet.takePendingView(true).has_value());
    EXPECT_EQ(quiet.viewChanged(true), MapViewSession::ViewChange::publishAndRemember);
}

TEST(MapViewSessionTest, OnlyTheNewestApplicationEndsTheApplyingState)
{
    MapViewSession session;
    session.setViewReady();
    session.setPendingView(MapViewPreferences());
    const quint64 first = session.beginApply();
    EXPECT_FALSE(session.takePendingView(true).has_value());
    const quint64 second = session.beginApply();
    EXPECT_EQ(session.viewChanged(true), MapViewSession::ViewChange::ignored);
    EXPECT_FALSE(session.isCurrentApply(first));
    session.finishApply(first);
    EXPECT_TRUE(session.applyingView());
    session.finishApply(second);
    EXPECT_FALSE(session.applyingView());
    EXPECT_TRUE(session.takePendingView(true).has_value());
}

TEST(MapViewSessionTest, TheTabKeepsItsAssetSiteAndViewAndOnlyPlainTabsAreRemembered)
{
    MapViewPublishInput site {
        .searchFilter
        = MapFleetSearchFilter(QStringLiteral("site"), QStringLiteral("8"), QStringLiteral("#8")),
        .selectedClientId = QStringLiteral("3"),
        .view = MapViewPreferences(QStringLiteral("3"))};
    const NativeMapTabRequest bySite = MapViewSession::workspaceRequest(site);
    EXPECT_EQ(bySite.siteId, QStringLiteral("8"));
    EXPECT_EQ(bySite.clientId, QStringLiteral("3"));
    EXPECT_FALSE(bySite.assetId || bySite.assetIds);
    ASSERT_TRUE(bySite.view.has_value());
    EXPECT_NO_THROW(NativeMapTabRequest::fromJson(bySite.toJson()));

    // A site read back without its client would not open: it is not kept.
    site.selectedClientId.reset();
    EXPECT_FALSE(MapViewSession::workspaceRequest(site).siteId.has_value());

    MapViewPublishInput focused {.focusedAssetId = QStringLiteral("42"),
                                 .focusedClientId = QStringLiteral("7"),
                                 .selectedClientId = QStringLiteral("7")};
    const NativeMapTabRequest byAsset = MapViewSession::workspaceRequest(focused);
    EXPECT_EQ(byAsset.assetId, QStringLiteral("42"));
    EXPECT_EQ(byAsset.clientId, QStringLiteral("7"));
    EXPECT_FALSE(byAsset.siteId.has_value());

    MapViewPublishInput set {.assetSetIds = QStringList {"1", "2"},
                             .assetSetLabel = QStringLiteral("Yard")};
    const NativeMapTabRequest bySet = MapViewSession::workspaceRequest(set);
    EXPECT_EQ(bySet.assetLabel, QStringLiteral("Yard"));
    EXPECT_FALSE(bySet.clientId.has_value());

    EXPECT_TRUE(MapViewSession::mayRemember(false, false, true));
    EXPECT_FALSE(MapViewSession::mayRemember(true, false, true));
    EXPECT_FALSE(MapViewSession::mayRemember(false, true, true));
    EXPECT_FALSE(MapViewSession::mayRemember(false, false, false));
    EXPECT_TRUE(MapViewSession::acceptsSync(QStringLiteral("a|1"), false, QStringLiteral("a|1")));
    EXPECT_FALSE(MapViewSession::acceptsSync(QStringLiteral("a|1"), true, QStringLiteral("a|1")));
    EXPECT_FALSE(MapViewSession::acceptsSync(QStringLiteral("a|2"), false, QStringLiteral("a|1")));
}
