/*
 * Tests the hierarchy model without any view: it takes a bootstrap, a scope, a mode and filters as
 * inputs and yields rows for the tree, drill, column and category layouts. Tests push inputs
 * through setInputs(), act with toggle() or setSearch(), and compare the keys of the resulting
 * rows in order. Opened rows and the search text live in the model between calls, so the sequence
 * of steps within a test matters.
 */
#include "hierarchy_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reduces rows to their scope keys, such as "client:1", so one comparison covers both which rows
// there are and their order.
QStringList keys(const QList<AssetControlHierarchyRow> &rows)
{
    QStringList out;
    for (const AssetControlHierarchyRow &row : rows)
        out.append(row.scope.key());
    return out;
}

QStringList keys(const QList<AssetControlScope> &scopes)
{
    QStringList out;
    for (const AssetControlScope &scope : scopes)
        out.append(scope.key());
    return out;
}

class HierarchyModelTest : public ::testing::Test
{
protected:
    void SetUp() override { set(AssetControlScope::all()); }

    // Starts from the model's current inputs, so status, counts and category survive a change of
    // scope. The bootstrap is filled in only when missing, and later calls keep the same shared
    // object.
    void set(const AssetControlScope &scope,
             AssetControlHierarchyMode mode = AssetControlHierarchyMode::tree)
    {
        AssetControlHierarchyInputs inputs = model.inputs();
        if (!inputs.bootstrap)
            inputs.bootstrap = bootstrap;
        inputs.scope = scope;
        inputs.mode = mode;
        model.setInputs(inputs);
    }

    // Initialised with the fixture object, so it is ready when SetUp() makes its first call to
    // set().
    std::shared_ptr<const AssetControlBootstrap> bootstrap = hierarchyBootstrap();
    AssetControlHierarchyModel model;
};

TEST_F(HierarchyModelTest, ChildrenAreSortedByLabelAndOrphansAndCyclesStayOffTheTop)
{
    // Children are kept by parent key, with "all" for the top level. Labels decide the order, not
    // the kind or the id, which is why customer:20 stands between two clients.
    const auto &children = model.children();
    EXPECT_EQ(keys(children.value(u"all"_s)),
              (QStringList {u"client:3"_s, u"client:1"_s, u"customer:20"_s, u"client:2"_s}));
    EXPECT_EQ(keys(children.value(u"client:1"_s)),
              (QStringList {u"customer:10"_s, u"customer:11"_s}));
    // The two customers that are each other's parent never become rows.
    EXPECT_EQ(model.nodes().size(), 10);
    EXPECT_FALSE(children.contains(u"customer:30"_s));
    // Closed rows show the top level alone; the cycle is never reached.
    EXPECT_EQ(keys(model.treeRows()), keys(children.value(u"all"_s)));
}

TEST_F(HierarchyModelTest, TotalsCountDescendantsOnceAndTheCountInForce)
{
    // The three sites of client:1 hang below its customers 10 and 11, so the count goes through
    // all levels. A customer leaves out the customer part, a site has nothing below it and gets an
    // empty text, and client:2 has no asset figure and shows none.
    const auto &totals = model.totals();
    EXPECT_EQ(totals.value(u"client:1"_s), u"2 cust · 3 sites · 30 active assets"_s);
    EXPECT_EQ(totals.value(u"client:2"_s), u"0 cust · 1 site"_s);
    EXPECT_EQ(totals.value(u"customer:10"_s), u"2 sites"_s);
    EXPECT_EQ(totals.value(u"site:100"_s), u""_s);
    EXPECT_FALSE(totals.contains(u"customer:30"_s));

    // This copy is carried through the whole test, so each step adds to the ones before: all
    // statuses, then favourites, then separate counts with another status.
    AssetControlHierarchyInputs inputs = model.inputs();
    inputs.status = AssetControlStatus::all;
    model.setInputs(inputs);
    EXPECT_EQ(model.totals().value(u"client:1"_s), u"2 cust · 3 sites · 41 assets"_s);

    // Favourites without a count of their own show no count.
    inputs.favouritesOnly = true;
    model.setInputs(inputs);
    EXPECT_EQ(model.totals().value(u"client:1"_s), u"2 cust · 3 sites"_s);

    // The figures are the total followed by the numbers per status, and the third is the one for
    // activation ready. Of the two favourites in all, one is therefore counted, and the single one
    // at site:100 as well.
    inputs.counts = std::make_shared<AssetControlHierarchyCounts>(
        QHash<QString, AssetControlCounts> {{u"all"_s, AssetControlCounts(2, 1, 1, 0)},
                                            {u"site:100"_s, AssetControlCounts(1, 0, 1, 0)}});
    inputs.status = AssetControlStatus::activationReady;
    model.setInputs(inputs);
    EXPECT_EQ(model.totals().value(u"site:100"_s), u"1 activation ready favourite"_s);
    EXPECT_EQ(model.allCountLabel(), u"1 activation ready favourite"_s);
}

TEST_F(HierarchyModelTest, CountLabels)
{
    struct Case
    {
        AssetControlStatus status;
        bool favourites;
        qint64 count;
        QString label;
    };
    // Only a count of 1 takes the singular; 0 is plural. The status "all" adds no word, and
    // favourites replace the noun "assets".
    const Case cases[] = {
        {AssetControlStatus::active, false, 1, u"1 active asset"_s},
        {AssetControlStatus::all, false, 0, u"0 assets"_s},
        {AssetControlStatus::deactivated, true, 12, u"12 deactivated favourites"_s},
        {AssetControlStatus::all, true, 1, u"1 favourite"_s},
    };
    for (const Case &c : cases) {
        AssetControlHierarchyInputs inputs = model.inputs();
        inputs.status = c.status;
        inputs.favouritesOnly = c.favourites;
        model.setInputs(inputs);
        EXPECT_EQ(model.assetCountLabel(c.count), c.label);
    }
}

TEST_F(HierarchyModelTest, TheCurrentScopeIsRevealedOnceAndCollapsingSticks)
{
    set(AssetControlScope::of(u"site"_s, u"101"_s));
    // The path runs from the top down and ends with the scope itself; "all" is not part of it.
    EXPECT_EQ(keys(model.path()), (QStringList {u"client:1"_s, u"customer:10"_s, u"site:101"_s}));
    QList<AssetControlHierarchyRow> rows = model.treeRows();
    // Only the rows on the way to site:101 were opened. customer:11 is shown but stays closed, so
    // its site:110 is missing here.
    EXPECT_EQ(keys(rows),
              (QStringList {u"client:3"_s, u"client:1"_s, u"customer:10"_s, u"site:101"_s,
                            u"site:100"_s, u"customer:11"_s, u"customer:20"_s, u"client:2"_s}));
    EXPECT_TRUE(rows[3].current);
    // Depth counts from 0 at the clients, so the site below customer:10 has depth 2.
    EXPECT_EQ(rows[3].depth, 2);

    // Closes client:1 although the current site lies below it. Asking for the rows again must not
    // reveal the site a second time.
    model.toggle(u"client:1"_s);
    EXPECT_EQ(keys(model.treeRows()),
              (QStringList {u"client:3"_s, u"client:1"_s, u"customer:20"_s, u"client:2"_s}));

    // Another scope becoming current reveals again.
    set(AssetControlScope::of(u"site"_s, u"110"_s));
    // This site is below customer:11, so client:1, just closed, and customer:11 both have to open.
    EXPECT_TRUE(keys(model.treeRows()).contains(u"site:110"_s));
}

TEST_F(HierarchyModelTest, AScopeOnACycleIsNoRowAndRevealsNothing)
{
    set(AssetControlScope::of(u"customer"_s, u"30"_s));
    // Following the parents of customer:30 would never reach the top, so it has no path and the
    // drill level falls back to "all".
    EXPECT_TRUE(model.path().isEmpty());
    EXPECT_FALSE(keys(model.treeRows()).contains(u"customer:30"_s));
    // Nothing was opened to reveal it.
    EXPECT_EQ(model.treeRows().size(), 4);
    EXPECT_EQ(model.drillLevel().key(), u"all"_s);
}

TEST_F(HierarchyModelTest, SearchOpensTheWayToMatchesAndClearingRestoresTheUsersRows)
{
    // Opened by the user before the search, so the model has to remember it while the search hides
    // it.
    model.toggle(u"client:2"_s);
    // Spaces around the text and its case are ignored.
    model.setSearch(u"  QUARRY "_s);
    QList<AssetControlHierarchyRow> rows = model.treeRows();
    // Only site:110 matches; the two rows above it are there to lead to it. client:2 has no match
    // and disappears, though the user opened it.
    EXPECT_EQ(keys(rows), (QStringList {u"client:1"_s, u"customer:11"_s, u"site:110"_s}));
    EXPECT_TRUE(rows[0].searchOpened);
    // A row opened by the search cannot be closed, nor stays open after.
    model.toggle(u"client:1"_s);

    // client:2 is open again with its site:200. client:1 is closed, so neither the search nor the
    // toggle during it left a mark.
    model.setSearch(u""_s);
    EXPECT_EQ(keys(model.treeRows()),
              (QStringList {u"client:3"_s, u"client:1"_s, u"customer:20"_s, u"client:2"_s,
                            u"site:200"_s}));
}

TEST_F(HierarchyModelTest, OpeningAMatchDuringASearchShowsAllItsChildren)
{
    model.setSearch(u"acme"_s);
    // The match is customer:10. Its sites do not match, so it appears closed and can still be
    // opened by the user.
    EXPECT_EQ(keys(model.treeRows()), (QStringList {u"client:1"_s, u"customer:10"_s}));
    model.toggle(u"customer:10"_s);
    QList<AssetControlHierarchyRow> rows = model.treeRows();
    EXPECT_EQ(keys(rows),
              (QStringList {u"client:1"_s, u"customer:10"_s, u"site:101"_s, u"site:100"_s}));
    // The rows that the toggle brought in are numbered from 0 in their order, and the generation
    // rises to 1 with this first opening.
    EXPECT_EQ(rows[2].growIndex, 0);
    EXPECT_EQ(rows[3].growIndex, 1);
    EXPECT_EQ(model.growGeneration(), 1);
}

TEST_F(HierarchyModelTest, WithoutABootstrapOnlyTheAllRowRemains)
{
    AssetControlHierarchyInputs inputs;
    // The mode asked for is categories, but without a bootstrap the model cannot offer them and
    // works as a tree. The request stays in the inputs, so effectiveMode() is what tells which
    // layout applies.
    inputs.mode = AssetControlHierarchyMode::categories;
    AssetControlHierarchyModel empty;
    empty.setInputs(inputs);
    empty.setSearch(u"north"_s);
    EXPECT_TRUE(empty.treeRows().isEmpty());
    EXPECT_EQ(empty.effectiveMode(), AssetControlHierarchyMode::tree);
    EXPECT_FALSE(empty.categoriesSupported());

    // A bootstrap alone is not enough: with this variant the model still falls back to the tree.
    inputs.bootstrap = hierarchyBootstrap(false);
    empty.setInputs(inputs);
    EXPECT_EQ(empty.effectiveMode(), AssetControlHierarchyMode::tree);
}

TEST_F(HierarchyModelTest, DrillLevelShowsALeafsSiblings)
{
    struct Case
    {
        AssetControlScope scope;
        QString level;
        QStringList rows;
    };
    // A scope with children is its own level, as customer:10 is. One without children shows the
    // level of its parent: site:100 leads to customer:10, and client:3, which has nothing below
    // it, leads to "all".
    const Case cases[] = {
        {AssetControlScope::all(),
         u"all"_s,
         {u"client:3"_s, u"client:1"_s, u"customer:20"_s, u"client:2"_s}},
        {AssetControlScope::of(u"site"_s, u"100"_s),
         u"customer:10"_s,
         {u"site:101"_s, u"site:100"_s}},
        {AssetControlScope::of(u"customer"_s, u"10"_s),
         u"customer:10"_s,
         {u"site:101"_s, u"site:100"_s}},
        {AssetControlScope::of(u"client"_s, u"3"_s),
         u"all"_s,
         {u"client:3"_s, u"client:1"_s, u"customer:20"_s, u"client:2"_s}},
    };
    for (const Case &c : cases) {
        set(c.scope, AssetControlHierarchyMode::list);
        EXPECT_EQ(model.drillLevel().key(), c.level) << c.scope.key().toStdString();
        const QList<AssetControlHierarchyRow> rows = model.drillRows();
        EXPECT_EQ(keys(rows), c.rows) << c.scope.key().toStdString();
    }
    set(AssetControlScope::of(u"site"_s, u"100"_s), AssetControlHierarchyMode::list);
    // site:100 comes second because site:101 sorts before it by label.
    EXPECT_TRUE(model.drillRows()[1].current);
}

TEST_F(HierarchyModelTest, ColumnsFollowThePathAndMarkIt)
{
    set(AssetControlScope::of(u"site"_s, u"100"_s), AssetControlHierarchyMode::columns);
    // There is one column per step: the top level, the children of client:1 and the children of
    // customer:10. The path stays marked in the earlier columns, where client:1 is the second row.
    const QList<AssetControlHierarchyColumn> columns = model.columns();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].heading, u"CLIENTS"_s);
    EXPECT_EQ(columns[1].heading, u"CUSTOMERS"_s);
    EXPECT_EQ(columns[2].heading, u"SITES"_s);
    EXPECT_TRUE(columns[0].rows[1].onPath);
    EXPECT_TRUE(columns[0].rows[1].opens);
    EXPECT_TRUE(columns[2].rows[1].current);

    // Only site:101 matches. The third column stays in place even though the current site:100 is
    // filtered out of it.
    model.setSearch(u"harbour"_s);
    EXPECT_EQ(keys(model.columns()[2].rows), (QStringList {u"site:101"_s}));
}

TEST_F(HierarchyModelTest, CategoryRowsAndTheSectionsOpenState)
{
    EXPECT_FALSE(model.categoriesOpen());
    AssetControlHierarchyInputs inputs = model.inputs();
    // Choosing a category opens the section, but the user can still close it while the category
    // stays chosen.
    inputs.category = u"7"_s;
    model.setInputs(inputs);
    EXPECT_TRUE(model.categoriesOpen());
    model.toggleCategories();
    EXPECT_FALSE(model.categoriesOpen());

    // Before any categories are loaded the two fixed rows are there already, with the count left
    // empty rather than shown as 0.
    QList<AssetControlHierarchyCategoryRow> rows = model.categoryRows(true);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0].count.has_value());

    auto categories = std::make_shared<AssetControlCategories>();
    // The figures agree: 2 uncategorised, 4 excavators and 3 trucks make 9.
    categories->allCount = 9;
    categories->uncategorisedCount = 2;
    categories->items = {{u"7"_s, u"Excavators"_s, 4}, {u"8"_s, u"Trucks"_s, 3}};
    inputs.categories = categories;
    model.setInputs(inputs);
    model.setSearch(u"truck"_s);
    // With true the search applies, yet only to named categories: the two fixed rows stay and
    // "Trucks" is the third. With false all four rows come back whatever the search says, and the
    // third is the chosen category 7.
    rows = model.categoryRows(true);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].count, 9);
    EXPECT_EQ(rows[2].key, u"8"_s);
    EXPECT_EQ(model.categoryRows(false).size(), 4);
    EXPECT_TRUE(model.categoryRows(false)[2].current);
}

TEST_F(HierarchyModelTest, SearchTextIsCappedAt80)
{
    // Longer text is cut to 80 characters, not refused.
    model.setSearch(QString(100, u'a'));
    EXPECT_EQ(model.search().size(), 80);
}

} // namespace
