/*
 * Tests the state behind the workspace menu without any widget: a test builds a catalogue, passes
 * it in with an optional current address, and compares rows, messages or address matches with
 * literal values. shown() flattens the visible rows into short text lines, so one assertion covers
 * the content, order and active marks of a whole menu, while shownRow() fetches a single row for
 * its other fields. The state hands out indices into its row list, and both helpers go through
 * them. Several tests share the sample() catalogue, so a change there moves many of the expected
 * lists here.
 */
#include "app/navigation/menu/mobile_workspace_drawer_state.h"

#include "tests/app/navigation/navigation_menu_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace menu_test;
using Kind = MobileWorkspaceDrawerRow::Kind;

namespace {

// The shown rows, one short line each: "[group]" for a header, "> app" for
// an app with sub-pages, "# section" for a heading, "- page" for a
// sub-page, and a link's title; "*" marks an active row.
QStringList shown(const MobileWorkspaceDrawerState &state)
{
    QStringList lines;
    // The loop follows the order of visibleRows(), whose entries are positions in rows(), so the
    // returned lines stand in the order shown and hidden rows leave no gap.
    for (int index : state.visibleRows()) {
        const MobileWorkspaceDrawerRow &row = state.rows().at(index);
        QString line;
        // There is no default branch, so a kind added later gives an empty line here until it gets
        // a case of its own.
        switch (row.kind) {
        case Kind::groupHeader:
            line = u'[' + row.label + u']';
            break;
        case Kind::app:
            line = u"> "_s + row.label;
            break;
        case Kind::sectionHeading:
            line = u"# "_s + row.label;
            break;
        case Kind::subpage:
            line = u"- "_s + row.page.title;
            break;
        case Kind::link:
            line = row.page.title;
            break;
        }
        // The star goes on last, after any prefix, so an active app reads "> Jobs *" and an active
        // sub-page "- Trips *".
        lines.append(row.active ? line + u" *"_s : line);
    }
    return lines;
}

// Returns the first visible row with this text, or null when no visible row has it, so a row in a
// closed group counts as absent. The result points into the state's rows: read it before the state
// is changed again.
const MobileWorkspaceDrawerRow *shownRow(const MobileWorkspaceDrawerState &state,
                                         const QString &text)
{
    for (int index : state.visibleRows()) {
        const MobileWorkspaceDrawerRow &row = state.rows().at(index);
        // A group header matches by its label alone. The other kinds may match by label or by page
        // title, because links and sub-pages are listed under the title of their page.
        if (row.label == text || (row.kind != Kind::groupHeader && row.page.title == text))
            return &row;
    }
    return nullptr;
}

// Leaving out the address means that no current page is known, and then the active flags inside
// the catalogue decide what is current.
MobileWorkspaceDrawerState stateFor(NavigationCatalogPtr catalog,
                                    std::optional<QUrl> currentUrl = std::nullopt)
{
    MobileWorkspaceDrawerState state;
    state.setCatalog(std::move(catalog), std::move(currentUrl));
    return state;
}

} // namespace

// The comparison is one-sided. What the menu address has in its query must be found in the current
// address, while extra parameters of the current address are ignored: "/fleet?any=1" matches a
// menu address without a query, but "/a" does not match "/a?id=1".
TEST(MobileWorkspaceDrawerStateTest, AddressesMatchByPathAndTheMenuAddressesQuery)
{
    struct Case
    {
        const char *current;
        const char *menu;
        bool matches;
    };
    // The first row matches although ctx differs (9 against 1), and so does the one with group_id
    // 2 against 5, so the values of these two keys do not count. An id does count: 3 against 4
    // fails. Escapes are compared decoded, which makes "%41" equal to "A".
    const Case cases[] = {
        {"https://fleet.example/fleet/?id=3&ctx=9", "https://fleet.example/fleet?id=3&ctx=1", true},
        {"https://fleet.example/fleet/?id=3&ctx=9", "https://fleet.example/fleet/?id=4", false},
        {"https://fleet.example/fleet?any=1", "https://fleet.example/fleet/", true},
        {"https://fleet.example", "https://fleet.example/", true},
        {"https://fleet.example/a?group_id=2", "https://fleet.example/a?group_id=5", true},
        {"https://fleet.example/a?id=%41", "https://fleet.example/a?id=A", true},
        {"https://fleet.example/a", "https://fleet.example/a?id=1", false},
        {"https://fleet.example/a/b", "https://fleet.example/a", false},
        // Past an exact match, scheme, host and port do not count.
        {"https://other.example:8443/a/", "https://fleet.example/a", true},
    };
    for (const Case &c : cases) {
        // The order of the arguments matters, because the two addresses play different parts: the
        // current one goes first, the menu's second.
        EXPECT_EQ(MobileWorkspaceDrawerState::urlsMatch(QUrl(QString::fromLatin1(c.current)),
                                                        QUrl(QString::fromLatin1(c.menu))),
                  c.matches)
            << c.current << " against " << c.menu;
    }
    // An empty path stands for the root, and the root keeps its slash. Elsewhere just one trailing
    // slash is dropped, so "/a//" becomes "/a/" and not "/a".
    EXPECT_EQ(MobileWorkspaceDrawerState::normalizePath(QString()), u"/"_s);
    EXPECT_EQ(MobileWorkspaceDrawerState::normalizePath(u"/"_s), u"/"_s);
    EXPECT_EQ(MobileWorkspaceDrawerState::normalizePath(u"/a/"_s), u"/a"_s);
    EXPECT_EQ(MobileWorkspaceDrawerState::normalizePath(u"/a//"_s), u"/a/"_s);
}

TEST(MobileWorkspaceDrawerStateTest, WithoutAnyCurrentPageTheFavouritesAndFirstLabelledGroupOpen)
{
    const MobileWorkspaceDrawerState state = stateFor(sample());

    // Opening a group does not open the apps in it: Map is listed without its pages. Safety is
    // closed and shows as a bare header, yet Help still follows, so Help is not one of the rows
    // that Safety hides.
    EXPECT_EQ(shown(state),
              (QStringList {u"[Favourites]"_s, u"Trip report"_s, u"[Fleet]"_s, u"> Map"_s,
                            u"Tags"_s, u"[Safety]"_s, u"Help"_s}));
    EXPECT_FALSE(state.appExpanded(u"Map"_s));
    // Every header after something else has a line above it.
    EXPECT_FALSE(shownRow(state, u"Favourites"_s)->separatorAbove);
    EXPECT_TRUE(shownRow(state, u"Fleet"_s)->separatorAbove);
    EXPECT_TRUE(shownRow(state, u"Safety"_s)->separatorAbove);
}

TEST(MobileWorkspaceDrawerStateTest, TheCurrentPagesGroupAndAppOpenWithSectionHeadings)
{
    // The address carries a ctx parameter, which must not keep it from matching the Defects page.
    const MobileWorkspaceDrawerState state = stateFor(sample(), at(u"/checks/defects/?ctx=4"_s));

    // Fleet is closed here although it opens when no page is known: the first-group default gives
    // way once a current page picks its own group. Favourites are open in both cases.
    EXPECT_EQ(shown(state),
              (QStringList {u"[Favourites]"_s, u"Trip report"_s, u"[Fleet]"_s, u"[Safety]"_s,
                            u"Safety overview"_s, u"> Checks"_s, u"# Daily"_s, u"- Pre-starts"_s,
                            u"- Defects *"_s, u"- Audit log"_s, u"# Setup"_s, u"- Templates"_s,
                            u"Help"_s}));
    // The app of an active sub-page is not itself active, only emphasised.
    const MobileWorkspaceDrawerRow *checks = shownRow(state, u"Checks"_s);
    EXPECT_FALSE(checks->active);
    EXPECT_TRUE(checks->emphasised);
}

TEST(MobileWorkspaceDrawerStateTest, WithoutAnAddressTheCatalogueFlagsDecide)
{
    // The flags are told apart by position only. The last argument of page() marks Trips as
    // active. For app(), the first flag after the pages means overview and the second means
    // active, so Jobs is active and no overview.
    auto catalog = menu_test::catalog(
        {app(u"Map"_s, u"/map/"_s, u"Fleet"_s,
             {page(u"Trips"_s, u"/map/trips/"_s, std::nullopt, std::nullopt, true)}),
         app(u"Jobs"_s, u"/jobs/"_s, u"Work"_s, {page(u"Open"_s, u"/jobs/open/"_s)}, false, true)});

    const MobileWorkspaceDrawerState state = stateFor(catalog);

    // Two rows are active at once, one for each flagged entry, and both groups and both apps open.
    // Map gets no star, since an active page does not make its app active.
    EXPECT_EQ(shown(state),
              (QStringList {u"[Fleet]"_s, u"> Map"_s, u"- Trips *"_s, u"[Work]"_s, u"> Jobs *"_s,
                            u"- Open"_s}));
}

TEST(MobileWorkspaceDrawerStateTest, WhatTheUserCollapsedStaysCollapsedThroughNewPagesAndCatalogues)
{
    MobileWorkspaceDrawerState state = stateFor(sample(), at(u"/checks/defects/"_s));
    // Toggles flip the present state, so these calls close things only because the Defects page
    // has opened Safety and Checks beforehand. Groups go by an id with the "group:" prefix, apps
    // by their plain name, and the favourites by a constant.
    state.toggleGroup(u"group:Safety"_s);
    state.toggleApp(u"Checks"_s);
    state.toggleGroup(MobileWorkspaceDrawerState::favouritesGroupId);

    // The new page lies in the same app, Checks. Without memory of the user's choice, this call
    // would open Safety and Checks again to show it.
    state.setCatalog(sample(), at(u"/checks/templates/"_s));

    EXPECT_EQ(shown(state),
              (QStringList {u"[Favourites]"_s, u"[Fleet]"_s, u"[Safety]"_s, u"Help"_s}));
    // Group and app are remembered separately, so opening Safety again leaves Checks closed inside
    // it.
    state.toggleGroup(u"group:Safety"_s);
    EXPECT_TRUE(state.groupExpanded(u"group:Safety"_s));
    EXPECT_FALSE(state.appExpanded(u"Checks"_s));
    // The pass only ever adds: Safety stays open when the page moves to Fleet.
    state.toggleGroup(u"group:Fleet"_s);
    // Two toggles leave Fleet closed again, now by the user's hand. Map has not been touched, so
    // the new page may still open it.
    state.toggleGroup(u"group:Fleet"_s);
    state.setCatalog(sample(), at(u"/map/trips/"_s));
    EXPECT_TRUE(state.groupExpanded(u"group:Safety"_s));
    EXPECT_TRUE(state.appExpanded(u"Map"_s));
}

TEST(MobileWorkspaceDrawerStateTest, GroupsCountTheirPlainAppsAndFavouritesTheirLinks)
{
    // Group Three holds the overview A and the plain apps B and C, and counts 2. Group Overviews
    // holds nothing but D and E, both overviews, and counts them: 2 as well. Overviews are thus
    // left out only where the group has plain apps too.
    auto catalog = menu_test::catalog(
        {app(u"A"_s, u"/a/"_s, u"Three"_s, {}, true), app(u"B"_s, u"/b/"_s, u"Three"_s),
         app(u"C"_s, u"/c/"_s, u"Three"_s), app(u"D"_s, u"/d/"_s, u"Overviews"_s, {}, true),
         app(u"E"_s, u"/e/"_s, u"Overviews"_s, {}, true)},
        {page(u"One"_s, u"/one/"_s)});

    const MobileWorkspaceDrawerState state = stateFor(catalog);

    EXPECT_EQ(shownRow(state, u"Favourites"_s)->count, u"1 link"_s);
    EXPECT_EQ(shownRow(state, u"Three"_s)->count, u"2 apps"_s);
    EXPECT_EQ(shownRow(state, u"Overviews"_s)->count, u"2 apps"_s);
    EXPECT_TRUE(shownRow(state, u"A"_s)->overview);
}

TEST(MobileWorkspaceDrawerStateTest, AnAppWhoseOnlyPageIsItsOwnAddressIsOneLink)
{
    // The single page has the very address of the app, so a level of sub-pages would offer the
    // same place twice. The two titles differ to show which one is kept.
    auto catalog = menu_test::catalog(
        {app(u"Solo"_s, u"/solo/"_s, u"Tools"_s, {page(u"Solo home"_s, u"/solo/"_s)})});

    const MobileWorkspaceDrawerState state = stateFor(catalog, at(u"/solo"_s));

    // The link carries the app's title, Solo, and not the page's, Solo home. It is active although
    // the current address lacks the trailing slash.
    EXPECT_EQ(shown(state), (QStringList {u"[Tools]"_s, u"Solo *"_s}));
    EXPECT_EQ(shownRow(state, u"Solo"_s)->kind, Kind::link);
}

TEST(MobileWorkspaceDrawerStateTest, SearchFindsEveryTermInTitleCaptionOrKeywordOncePerAddress)
{
    struct Case
    {
        QString text;
        QStringList results;
    };
    // Queries are split at runs of spaces, compared without regard to case, and their terms may
    // come in any order, so both map and fleet rows give the same three results. Reports contains
    // neither word in its title and matches through its caption. "trip" lists Trips but not the
    // favourite Trip report, as an address appears once.
    const Case cases[] = {
        {u"trip"_s, {u"Trips"_s}},
        {u"  fleet    MAP "_s, {u"Map"_s, u"Trips"_s, u"Reports"_s}},
        {u"map fleet"_s, {u"Map"_s, u"Trips"_s, u"Reports"_s}},
        // Only the favourite's own candidate carries the word.
        {u"Favorite"_s, {u"Trip report"_s}},
        {u"daily checks"_s, {u"Pre-starts"_s, u"Defects"_s}},
        {u"apps"_s, {u"All apps"_s}},
        {u"zzz"_s, {}},
    };
    for (const Case &c : cases) {
        // Each query starts from a fresh state, so no earlier search can influence it.
        MobileWorkspaceDrawerState state = stateFor(sample());
        state.setSearchText(c.text);
        QStringList titles;
        // Titles are read from the pages directly, without the prefixes and stars of shown(), and
        // the comparison below covers their order too.
        for (int index : state.visibleRows())
            titles.append(state.rows().at(index).page.title);
        EXPECT_EQ(titles, c.results) << c.text.toStdString();
    }
}

TEST(MobileWorkspaceDrawerStateTest, SearchResultsCarryWhereTheyLiveAsTheirCaption)
{
    MobileWorkspaceDrawerState state = stateFor(sample(), at(u"/map/trips/"_s));

    state.setSearchText(u"trip"_s);
    // This has to be an ASSERT: calling first() on an empty list is not allowed, so the test must
    // stop here if nothing was found.
    ASSERT_EQ(state.visibleRows().size(), 1);
    // The reference is used only up to the next setSearchText(), which makes new results. For the
    // same reason the row is looked up afresh after each query below.
    const MobileWorkspaceDrawerRow &trips = state.rows().at(state.visibleRows().first());
    // A sub-page names its group and its app. The app itself, found by "map" further down, names
    // just its group: "Fleet".
    EXPECT_EQ(trips.caption, u"Fleet · Map"_s);
    EXPECT_TRUE(trips.active);
    EXPECT_EQ(trips.accentKey, u"telematics"_s);

    // The added word is what changes the result. "trip" alone gave the page under Map; with
    // "favourites" only the favourite's own entry fits, and it brings its own caption and accent.
    state.setSearchText(u"favourites trip"_s);
    const MobileWorkspaceDrawerRow &favourite = state.rows().at(state.visibleRows().first());
    EXPECT_EQ(favourite.caption, u"Saved"_s);
    EXPECT_EQ(favourite.accentKey, u"favourites"_s);

    state.setSearchText(u"map"_s);
    EXPECT_EQ(state.rows().at(state.visibleRows().first()).caption, u"Fleet"_s);
}

TEST(MobileWorkspaceDrawerStateTest, AQueryOfSpacesIsNoSearch)
{
    MobileWorkspaceDrawerState state = stateFor(sample());
    const QStringList menu = shown(state);

    // The tab matters here: any blank counts as a separator, so no term is left and the menu stays
    // as it was.
    state.setSearchText(u"   \t "_s);

    EXPECT_FALSE(state.searching());
    EXPECT_EQ(shown(state), menu);
}

TEST(MobileWorkspaceDrawerStateTest, MessagesFollowTheLoadStateAndTheCatalogue)
{
    struct Case
    {
        const char *name;
        // Null means that no catalogue has arrived, which is not the same as one that arrived with
        // no apps. The first leads to "Menu unavailable", the second to "No menu items for this
        // account".
        NavigationCatalogPtr catalog;
        bool loading;
        std::optional<QString> error;
        QString search;
        bool progress;
        std::optional<MobileWorkspaceDrawerLoadMessage> load;
        std::optional<QString> empty;
    };
    const auto empty = catalog({});
    // The false marks the catalogue as incomplete, and the last list names the apps that failed.
    // The next catalogue is incomplete without any names, so its message has to fall back to a
    // general sentence.
    const auto partial = catalog({app(u"Map"_s, u"/map/"_s, u"Fleet"_s)}, {}, std::nullopt, false,
                                 {u"Tags"_s, u"Jobs"_s});
    const auto incomplete
        = catalog({app(u"Map"_s, u"/map/"_s, u"Fleet"_s)}, {}, std::nullopt, false);
    const QString failed = u"Could not load your pages. Please try again."_s;
    // While loading, neither message shows, and progress shows only if there is no catalogue yet.
    // Once settled, an error text is passed on word for word under a title that depends on whether
    // a catalogue exists. A load message also silences the empty text, as in "empty but failed".
    // No row expects more than one of the three.
    const Case cases[] = {
        {"empty and settled",
         empty,
         false,
         std::nullopt,
         {},
         false,
         std::nullopt,
         u"No menu items for this account"_s},
        {"empty while loading", empty, true, std::nullopt, {}, false, std::nullopt, std::nullopt},
        {"nothing yet, loading", nullptr, true, std::nullopt, {}, true, std::nullopt, std::nullopt},
        {"nothing at all",
         nullptr,
         false,
         std::nullopt,
         {},
         false,
         MobileWorkspaceDrawerLoadMessage {u"Menu unavailable"_s,
                                           u"Your menu could not be loaded."_s},
         std::nullopt},
        {"nothing, failed",
         nullptr,
         false,
         failed,
         {},
         false,
         MobileWorkspaceDrawerLoadMessage {u"Menu unavailable"_s, failed},
         std::nullopt},
        {"apps failed",
         partial,
         false,
         std::nullopt,
         {},
         false,
         MobileWorkspaceDrawerLoadMessage {u"Some pages are unavailable"_s,
                                           u"Could not load all pages for Tags, Jobs."_s},
         std::nullopt},
        {"incomplete without names",
         incomplete,
         false,
         std::nullopt,
         {},
         false,
         MobileWorkspaceDrawerLoadMessage {u"Some pages are unavailable"_s,
                                           u"Your menu could not be loaded."_s},
         std::nullopt},
        {"refresh of a partial catalogue",
         partial,
         true,
         std::nullopt,
         {},
         false,
         std::nullopt,
         std::nullopt},
        {"refresh failed",
         sample(),
         false,
         failed,
         {},
         false,
         MobileWorkspaceDrawerLoadMessage {u"Some pages are unavailable"_s, failed},
         std::nullopt},
        {"empty but failed",
         empty,
         false,
         failed,
         {},
         false,
         MobileWorkspaceDrawerLoadMessage {u"Some pages are unavailable"_s, failed},
         std::nullopt},
        {"no match", sample(), false, std::nullopt, u"zzz"_s, false, std::nullopt,
         u"No matching menu items"_s},
        {"no match yet", sample(), true, std::nullopt, u"zzz"_s, false, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        MobileWorkspaceDrawerState state;
        state.setLoadState(c.loading, c.error);
        state.setCatalog(c.catalog, std::nullopt);
        state.setSearchText(c.search);
        EXPECT_EQ(state.progressShown(), c.progress) << c.name;
        EXPECT_EQ(state.loadMessage(), c.load) << c.name;
        EXPECT_EQ(state.emptyMessage(), c.empty) << c.name;
    }
    // What loaded stays usable under the message.
    const MobileWorkspaceDrawerState state = stateFor(partial);
    // Map has no sub-pages in this catalogue, so it is listed as a plain link without the "> "
    // mark.
    EXPECT_EQ(shown(state), (QStringList {u"[Fleet]"_s, u"Map"_s}));
}

TEST(MobileWorkspaceDrawerStateTest, TheAllAppsLinkShowsOnlyWithoutQuickActionsOrQuery)
{
    MobileWorkspaceDrawerState state = stateFor(sample(), at(u"/apps"_s));

    // The argument says whether quick actions are present; they take the place of this link, so
    // passing true removes it.
    EXPECT_EQ(state.allAppsLink(false).value().title, u"All apps"_s);
    EXPECT_TRUE(state.allAppsLinkActive());
    EXPECT_FALSE(state.allAppsLink(true));
    state.setSearchText(u"map"_s);
    EXPECT_FALSE(state.allAppsLink(false));
    // The link comes from the catalogue, so an empty one offers none even without quick actions or
    // a query.
    EXPECT_FALSE(stateFor(catalog({})).allAppsLink(false));
}
