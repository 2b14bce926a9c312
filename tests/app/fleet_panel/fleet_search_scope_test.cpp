/*
 * Checks the plain logic behind the fleet search by calling it with hand-built contexts and
 * comparing the answers, without putting a widget on screen. A FleetSearchScope holds the search
 * text and the chosen filter, and its answers depend on the order of the calls made on it. Routes,
 * messages, candidate filtering and the show-all plan are static calls that take their inputs as
 * arguments. The counts keep a result between calls, so their checks follow one object through a
 * sequence of input changes. Several tests change one field at a time on the same context, so a
 * later expectation relies on what earlier lines left set.
 */
#include "app/fleet_panel/fleet_candidates.h"
#include "app/fleet_panel/fleet_search_counts.h"
#include "app/fleet_panel/fleet_search_scope.h"
#include "app/fleet_panel/fleet_show_all.h"
#include "tests/app/fleet_panel/sidebar_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The ids are fixed at site "7" of client "3", and only the label varies. Metadata and asset
// records that should name this site must therefore use site 7. The label matters by itself: one
// such as "#7" may be replaced by a found name, one such as "Yard" may not.
MapFleetSearchFilter siteFilter(const QString &label)
{
    return MapFleetSearchFilter(u"site"_s, u"7"_s, label, u"3"_s);
}

} // namespace

TEST(FleetSearchScopeTest, AUserEditDropsTheFilterAndAReplacementKeepsIt)
{
    FleetSearchScope scope;
    scope.applyFilter(siteFilter(u"North"_s));
    // Checked before any edit, so that the false expected after typing is a real change and not
    // just the starting state.
    ASSERT_TRUE(scope.searchFilterFitPending());

    // The screen replaces the text (a view being applied): the handler runs
    // inside the replacement and keeps the filter.
    scope.setFleetSearchText(u"nor"_s,
                             [&scope](const QString &text) { scope.searchTextChanged(text); });
    EXPECT_TRUE(scope.fleetSearchFilter());
    // Still 0: neither applying a filter nor replacing the text from the screen counts as a new
    // request generation. Only the typed edit further down raises it to 1.
    EXPECT_EQ(scope.fleetRequestGeneration(), 0);

    // The same text again is no edit.
    EXPECT_FALSE(scope.searchTextChanged(u"nor"_s));
    EXPECT_TRUE(scope.fleetSearchFilter());

    // One typed character drops it at once and starts a new generation.
    EXPECT_TRUE(scope.searchTextChanged(u"nort"_s));
    EXPECT_FALSE(scope.fleetSearchFilter());
    EXPECT_FALSE(scope.searchFilterFitPending());
    EXPECT_EQ(scope.fleetRequestGeneration(), 1);

    // A replacement that fails still ends the screen's own edit.
    scope.applyFilter(siteFilter(u"North"_s));
    // The scope has to leave its replacing state even when the handler throws. If it stayed there,
    // the next typed edit would pass for a replacement and the filter would survive it.
    EXPECT_THROW(
        scope.setFleetSearchText(u""_s, [](const QString &) { throw std::runtime_error("x"); }),
        std::runtime_error);
    // True also shows that the failed replacement did not store its text: the scope still holds
    // "nort", so the empty text differs from it and counts as an edit.
    EXPECT_TRUE(scope.searchTextChanged(u""_s));
    EXPECT_FALSE(scope.fleetSearchFilter());
}

TEST(FleetSearchScopeTest, ShownFilterNamesSitesAndFallsBackToTheClientInForce)
{
    // The record has a numeric site_id of 7 while the filter carries the string "7", so the match
    // has to work across the two forms. The spaces around the name must be gone from the label.
    const LiveMapAsset named
        = assetFrom(R"({"site_id": 7, "client_id": 3, "site_name": " Quarry "})", u"1"_s);
    const LiveMapAsset elsewhere
        = assetFrom(R"({"site_id": 8, "client_id": 3, "site_name": "Depot"})", u"2"_s);

    FleetSearchScope scope;
    FleetSearchDisplayContext context;
    context.clientInForce = u"3"_s;
    scope.applyFilter(siteFilter(u"#7"_s));

    // Unknown yet: the "#" label stays.
    EXPECT_EQ(scope.displayFilter(context)->label(), u"#7");
    // A matching asset with a site name names it.
    context.assets = {elsewhere, named};
    // The asset of site 8 stands first in the list, so taking the name of just any asset of client
    // 3 would give "Depot".
    EXPECT_EQ(scope.displayFilter(context)->label(), u"Quarry");
    // The metadata's name comes first.
    context.metadata = parseObject(R"({"sites": {"7": {"name": "  Main quarry "}}})");
    // The metadata name is trimmed as well, and the row text puts the kind of filter before it.
    // The asset that says "Quarry" is still in the context and loses to the metadata.
    EXPECT_EQ(FleetSearchScope::filterRowText(*scope.displayFilter(context)), u"Site: Main quarry");
    // A site filter with a real label is shown as it is.
    scope.applyFilter(siteFilter(u"Yard"_s));
    // The metadata and the assets still offer names for site 7, so "Yard" staying shows that a
    // label without the "#" form is not looked up again.
    EXPECT_EQ(scope.displayFilter(context)->label(), u"Yard");

    // Without a filter: the client in force, named from the bootstrap, the
    // tools' data, or by its id.
    scope.clearFilter();
    // Emptying the context removes the assets, the metadata and the client in force, so each
    // client row below comes only from the fields set after this line.
    context = {};
    EXPECT_FALSE(scope.displayFilter(context));
    context.selectedClientId = u"5"_s;
    EXPECT_FALSE(scope.displayFilter(context)) << "a user who cannot choose sees no client row";
    context.canChooseClient = true;
    // Two parts meet here: "Client: " comes from the row text, and "Client #5" is the label made
    // from the id when no source has a name.
    EXPECT_EQ(FleetSearchScope::filterRowText(*scope.displayFilter(context)), u"Client: Client #5");
    context.toolsClients = parseObject(R"({"5": {"name": "Tools name"}})");
    // The name sources are added from the weakest to the strongest and none is taken away, so each
    // new expectation shows one source winning over those before it: the id, then the tools' data,
    // then the bootstrap.
    EXPECT_EQ(scope.displayFilter(context)->label(), u"Tools name");
    context.bootstrapClientNames.insert(u"5"_s, u"Acme <b>Haulage</b>"_s);
    EXPECT_EQ(scope.displayFilter(context)->label(), u"Acme <b>Haulage</b>");
    EXPECT_EQ(scope.displayFilter(context)->clientId(), u"5"_s);
    context.searchClientId = u"9"_s;
    // The selected client is still "5", so a search client takes precedence over it.
    EXPECT_EQ(scope.displayFilter(context)->id(), u"9");
    context.focusedAssetOrAssetSet = true;
    EXPECT_FALSE(scope.displayFilter(context));
    // Switched off again so that the favourites flag alone explains the missing row below.
    context.focusedAssetOrAssetSet = false;
    context.favouritesAcrossClients = true;
    EXPECT_FALSE(scope.displayFilter(context));
}

TEST(FleetSearchScopeTest, ApplyingGoesThroughTheClientTheFilterNeeds)
{
    using Route = FleetSearchApplyRoute;
    const MapFleetSearchFilter assetNoClient(u"asset"_s, u"10"_s, u"Truck"_s);
    const MapFleetSearchFilter assetOfClient(u"asset"_s, u"10"_s, u"Truck"_s, u"4"_s);
    const MapFleetSearchFilter siteOfClient(u"site"_s, u"7"_s, u"Yard"_s, u"4"_s);

    // The context starts with client "3" both selected and in force, while the filters that name a
    // client name "4". Without a change, a filter is therefore for another client. Each case
    // passes a lambda that alters only the fields it is about.
    const auto context = [](auto change) {
        FleetSearchApplyContext c;
        c.selectedClientId = u"3"_s;
        c.clientInForce = u"3"_s;
        change(c);
        return c;
    };
    struct Case
    {
        const char *name;
        MapFleetSearchFilter filter;
        FleetSearchApplyContext context;
        Route route;
    };
    // The last row is the unchanged context and gives showSearchClient. The first two rows use the
    // same filter, so their ignore can only come from the one flag they set.
    const Case cases[] = {
        {"inactive", siteOfClient, context([](auto &c) { c.active = false; }), Route::ignore},
        {"changing clients", siteOfClient, context([](auto &c) { c.clientChanging = true; }),
         Route::ignore},
        {"asset without client, chooser", assetNoClient,
         context([](auto &c) { c.canChooseClient = true; }), Route::openThroughSearchAction},
        {"all clients loaded, asset held", assetOfClient, context([](auto &c) {
             c.allClients = c.loaded = true;
             // The predicate receives the asset id of the filter, "10". Holding the asset decides
             // between applying at once and refreshing first, as the next row shows with a
             // predicate that says no.
             c.holdsAsset = [](const QString &id) { return id == u"10"; };
         }),
         Route::apply},
        {"all clients loaded, asset missing", assetOfClient, context([](auto &c) {
             c.allClients = c.loaded = true;
             c.holdsAsset = [](const QString &) { return false; };
         }),
         Route::refreshThenApply},
        {"chooser, another client", siteOfClient,
         context([](auto &c) { c.canChooseClient = true; }), Route::chooseClient},
        {"chooser, the selected client", siteOfClient, context([](auto &c) {
             // Client "4" is selected here while "3" is still in force. The filter's client is
             // thus already chosen but not yet in effect, which is why the route is to resume it
             // and not to choose it again.
             c.canChooseClient = true;
             c.selectedClientId = u"4"_s;
         }),
         Route::resumeClient},
        {"own client in force", siteOfClient, context([](auto &c) { c.clientInForce = u"4"_s; }),
         Route::apply},
        {"a held asset of that client", siteOfClient,
         context([](auto &c) { c.holdsClient = [](const QString &id) { return id == u"4"; }; }),
         Route::apply},
        {"focused asset", siteOfClient, context([](auto &c) { c.focusedAsset = true; }),
         Route::apply},
        {"another client, no chooser", siteOfClient, context([](auto &) {}),
         Route::showSearchClient},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FleetSearchScope::applyRoute(c.filter, c.context), c.route) << c.name;

    // The reference case: nothing expired, no error, and the client "4" is the one the filter
    // names, so there is no message.
    EXPECT_EQ(FleetSearchScope::clientCheckMessage(siteOfClient, false, false, u"4"_s),
              std::nullopt);
    // Each tuple breaks one condition of the case above: expired, failed, or ended up at client
    // "3" instead of "4". All three lead to the same message.
    for (const auto &[expired, error, client] :
         {std::tuple {true, false, u"4"_s}, {false, true, u"4"_s}, {false, false, u"3"_s}}) {
        EXPECT_EQ(FleetSearchScope::clientCheckMessage(siteOfClient, expired, error, client),
                  u"Could not load this search result’s client. Try again."_s);
    }
    // The first argument says that nothing matches, the second that something could be fitted.
    // With both false there are matches but none has a position, and with only the second true
    // there is nothing to report.
    EXPECT_EQ(FleetSearchScope::fitMessage(true, false),
              u"No assets on this map match the selected filter."_s);
    EXPECT_EQ(FleetSearchScope::fitMessage(false, false),
              u"The matching assets have no GPS position."_s);
    EXPECT_EQ(FleetSearchScope::fitMessage(false, true), std::nullopt);
    // The numbers are available, with location and unavailable. A zero in the last one drops its
    // part of the text, while a zero with location is still written out, as the second call shows.
    EXPECT_EQ(FleetSearchScope::assetSetScopeText(u"Asset Control view"_s, 5, 4, 0),
              u"Asset Control view\n5 available · 4 with location");
    EXPECT_EQ(FleetSearchScope::assetSetScopeText(u"View"_s, 1, 0, 2),
              u"View\n1 available · 0 with location · 2 unavailable");
}

TEST(FleetSearchScopeTest, CandidatesPassEveryFilterAndTheSearchMatchesShownNames)
{
    const QList<LiveMapAsset> assets = demoAssets(60);
    FleetCandidateFilters filters;
    filters.metadata = demoMetadata(assets);
    filters.skipStatuses = true;
    // Returns the ids in the order the filter keeps them, so comparing two of these lists compares
    // order as well as content.
    const auto ids = [&](const FleetCandidateFilters &f) {
        QStringList kept;
        for (const LiveMapAsset &asset : FleetCandidates::filter(assets, f))
            kept.append(asset.id());
        return kept;
    };
    EXPECT_EQ(ids(filters).size(), assets.size());

    // Category names come from the metadata; site names from the asset.
    const QString firstCategory = filters.metadata.value("categories"_L1)
                                      .toObject()
                                      .value("1"_L1)
                                      .toObject()
                                      .value("name"_L1)
                                      .toString();
    // Padding and upper case are added on purpose: the search has to ignore both to find the
    // category's name.
    filters.searchText = u"  "_s + firstCategory.toUpper() + u"  "_s;
    const QStringList byCategory = ids(filters);
    filters.searchText.clear();
    filters.categoryGroup = u"category:1"_s;
    EXPECT_EQ(byCategory, ids(filters));
    // Category 1 holds a fifth of the demo fleet: 12 of 60 assets here, 60 of 300 in the list
    // tests.
    EXPECT_EQ(byCategory.size(), 12);

    // The category group is still set, so the site search narrows those 12 assets further. That is
    // why the result must be smaller than the category but not empty.
    filters.searchText = u"north depot"_s;
    const QStringList northOfCategory = ids(filters);
    EXPECT_FALSE(northOfCategory.isEmpty());
    EXPECT_LT(northOfCategory.size(), byCategory.size());

    // The fleet's last asset is in the set too but does not come back. The set only narrows what
    // the other filters let through and adds nothing to it.
    filters.selectedOnly = QSet<QString> {northOfCategory.first(), assets.last().id()};
    EXPECT_EQ(ids(filters), QStringList {northOfCategory.first()});
    // An empty set is a restriction that no asset meets. It differs from the field left unset,
    // which held nothing back in the calls above.
    filters.bucketAssetIds = QSet<QString> {};
    EXPECT_TRUE(ids(filters).isEmpty());

    FleetCandidateFilters watch;
    watch.skipStatuses = true;
    // The predicate has three answers: ids ending in 1 match, those ending in 2 do not, and the
    // rest are undecided. Undecided has to count as left out.
    watch.watchlist = [](const LiveMapAsset &asset) -> std::optional<bool> {
        if (asset.id().endsWith(u'1'))
            return true;
        if (asset.id().endsWith(u'2'))
            return false;
        return std::nullopt;
    };
    for (const QString &id : ids(watch))
        EXPECT_TRUE(id.endsWith(u'1')) << "an asset without a definite match is left out";

    FleetCandidateFilters search;
    search.skipStatuses = true;
    // The label "x" plays no part in the match; the type and the id alone pick the one asset.
    search.searchFilter = MapFleetSearchFilter(u"asset"_s, assets.at(4).id(), u"x"_s);
    EXPECT_EQ(ids(search), QStringList {assets.at(4).id()});
}

TEST(FleetSearchCountsTest, CountsAreKeptWhileTheirInputsHold)
{
    const QList<LiveMapAsset> assets = demoAssets(30);
    FleetSearchCounts counts;
    FleetSearchCountsInputs inputs;
    // The revision is the sign that the assets have changed. Whoever alters the list has to raise
    // it, because the counts compare these inputs to decide whether the kept result still holds.
    inputs.assetRevision = 1;
    inputs.assetCount = assets.size();
    inputs.selectedClientId = assets.first().clientId();

    const MapFleetSearchAssetCounts *first = counts.counts(inputs, assets);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->countFor(MapFleetSearchFilter(u"client"_s, *inputs.selectedClientId, u"x"_s)),
              10);
    // Equal inputs give back the very same object, and the build counter stays at 1, so nothing
    // was counted twice.
    EXPECT_EQ(counts.counts(inputs, assets), first);
    EXPECT_EQ(counts.builds(), 1);

    // The list itself is unchanged; the new revision alone forces the second build. The invalidate
    // call below forces a third with inputs that have not changed at all.
    inputs.assetRevision = 2;
    counts.counts(inputs, assets);
    EXPECT_EQ(counts.builds(), 2);
    counts.invalidate();
    counts.counts(inputs, assets);
    EXPECT_EQ(counts.builds(), 3);

    inputs.unavailable = true;
    EXPECT_EQ(counts.counts(inputs, assets), nullptr);
    EXPECT_TRUE(FleetSearchCounts::localEntities(inputs, u"north"_s).isEmpty());
    // The inputs now equal those of the third build. A fourth build proves that the earlier result
    // was discarded, not merely hidden, during the unavailable spell.
    inputs.unavailable = false;
    counts.counts(inputs, assets);
    EXPECT_EQ(counts.builds(), 4) << "dropped while unavailable";

    FleetSearchCountsInputs known;
    known.bootstrapClientIds = {u"4"_s};
    known.toolsClients = parseObject(R"({"4": {}, "9": {}})");
    // The bootstrap gives "4" and the tools' data "4" and "9". The two sources are merged and the
    // id they share appears once.
    EXPECT_EQ(FleetSearchCounts::knownClientIds(known), (QStringList {u"4"_s, u"9"_s}));
    known.canChooseClient = true;
    EXPECT_EQ(FleetSearchCounts::knownClientIds(known), (QStringList {u"4"_s, u"9"_s}));
    known.toolsClients = {};
    // The bootstrap still lists "4", yet nothing is known: for a user who can choose a client,
    // only the tools' data and the selected client count.
    EXPECT_TRUE(FleetSearchCounts::knownClientIds(known).isEmpty());
    known.selectedClientId = u"7"_s;
    EXPECT_EQ(FleetSearchCounts::knownClientIds(known), QStringList {u"7"_s});
}

TEST(FleetShowAllTest, AllAssetsScopeAndWhatChoosingItChanges)
{
    FleetShowAllContext context;
    EXPECT_TRUE(FleetShowAll::allAssetsSelected(context));
    // Pointers to members let one loop set each flag by itself on a fresh context. Any single one
    // of them is enough to mean that the view is not showing all assets.
    for (bool FleetShowAllContext::*flag :
         {&FleetShowAllContext::favouritesOnly, &FleetShowAllContext::showsFocusedAssetOrSet,
          &FleetShowAllContext::searchFilterShown, &FleetShowAllContext::needsClientSelection,
          &FleetShowAllContext::fleetFiltersActive}) {
        FleetShowAllContext changed;
        changed.*flag = true;
        EXPECT_FALSE(FleetShowAll::allAssetsSelected(changed));
    }

    const auto plan = [](auto change) {
        FleetShowAllContext c;
        change(c);
        return FleetShowAll::plan(c);
    };
    EXPECT_TRUE(plan([](auto &c) { c.clientChanging = true; }).ignored);
    EXPECT_TRUE(plan([](auto &c) { c.active = false; }).ignored);
    // With nothing to leave, choosing all assets yields the empty plan, in which no step is set.
    EXPECT_EQ(plan([](auto &) {}), FleetShowAllPlan {});

    // A user with several clients goes to all clients unless already there.
    const FleetShowAllPlan several = plan([](auto &c) { c.accountFavouritesOffered = true; });
    EXPECT_TRUE(several.toAllClients && several.resetDetails && several.resetLayerScope);
    // All clients are already loaded in this context, so there is no client switch and the layer
    // scope stays. Only leaving the favourites is left to do.
    const FleetShowAllPlan there = plan(
        [](auto &c) { c.accountFavouritesOffered = c.allClientsReady = c.favouritesOnly = true; });
    EXPECT_FALSE(there.toAllClients || there.resetLayerScope);
    EXPECT_TRUE(there.resetDetails) << "leaving the favourites resets the details";

    const FleetShowAllPlan search = plan([](auto &c) { c.showsSearchClient = true; });
    EXPECT_TRUE(search.leaveSearchClient && search.resetDetails && search.resetLayerScope);
    // The focused set has its own flag for leaving, separate from the one for a search client, but
    // both reset the details and the layer scope.
    const FleetShowAllPlan set = plan([](auto &c) { c.showsFocusedAssetOrSet = true; });
    EXPECT_TRUE(set.leaving && set.resetDetails && set.resetLayerScope);
}
