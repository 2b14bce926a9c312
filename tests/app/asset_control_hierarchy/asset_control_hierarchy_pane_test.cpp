/*
 * Tests the hierarchy pane through real widgets: it clicks and types into the pane, reads the rows
 * from the list views' models, and checks the signals sent out. The pane reports a choice by
 * signal, and the tests pass in a new scope or mode themselves through show(). Object names serve
 * as the handles, for views as well as for single rows.
 */
#include "app/asset_control/hierarchy/asset_control_hierarchy_pane.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "hierarchy_fixture.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class HierarchyPaneTest : public ::testing::Test
{
protected:
    // The pane gets its first inputs before the host is shown, and the event turn lets the layout
    // settle. The width of 300 leaves room for the click offset used on the labels.
    void SetUp() override
    {
        pane = new AssetControlHierarchyPane;
        host = std::make_unique<CVThemeHost>(pane, false);
        host->resize(300, 720);
        show(AssetControlScope::all());
        host->show();
        QCoreApplication::processEvents();
    }

    // Builds fresh inputs on each call, so nothing from an earlier call carries over. The event
    // turn at the end matters to callers that read row rectangles or visibility straight
    // afterwards.
    void show(const AssetControlScope &scope,
              AssetControlHierarchyMode mode = AssetControlHierarchyMode::tree)
    {
        AssetControlHierarchyInputs inputs;
        inputs.bootstrap = bootstrap;
        inputs.scope = scope;
        inputs.mode = mode;
        inputs.status = AssetControlStatus::all;
        // Only the "all" row has counts here: 53 in total, made up of 40, 8 and 5.
        inputs.counts = std::make_shared<AssetControlHierarchyCounts>(
            QHash<QString, AssetControlCounts> {{u"all"_s, AssetControlCounts(53, 40, 8, 5)}});
        pane->setInputs(inputs);
        QCoreApplication::processEvents();
    }

    QListView *view(const QString &name) { return pane->findChild<QListView *>(name); }

    // The rows' keys, in order.
    static QStringList keys(QListView *list)
    {
        // The row's name is held one role above Qt::UserRole. It is the scope key with a prefix,
        // such as "asset-control-scope-client:1", and category rows follow the same pattern.
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out.append(list->model()->index(row, 0).data(Qt::UserRole + 1).toString());
        return out;
    }

    // Gives the rectangle in viewport coordinates, which is why the clicks go to viewport() and
    // not to the list. The key has to be in the list, otherwise there is no row to measure.
    static QRect rowRect(QListView *list, const QString &key)
    {
        const int row = int(keys(list).indexOf(key));
        return list->visualRect(list->model()->index(row, 0));
    }

    std::shared_ptr<const AssetControlBootstrap> bootstrap = hierarchyBootstrap();
    AssetControlHierarchyPane *pane = nullptr;
    std::unique_ptr<CVThemeHost> host;
};

TEST_F(HierarchyPaneTest, ARowChoosesItsScopeAndTheChevronOpensIt)
{
    QSignalSpy chosen(pane, &AssetControlHierarchyPane::scopeChosen);
    QListView *tree = view(u"asset-control-hierarchy"_s);
    ASSERT_TRUE(tree);
    ASSERT_EQ(keys(tree).size(), 4);

    // The chevron slot sits after the indent; the label further right.
    const QRect client = rowRect(tree, u"asset-control-scope-client:1"_s);
    // At 18 pixels from the left edge of a top-level row the click hits the chevron. It must open
    // the row without choosing its scope, so the spy stays empty.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(client.left() + 18, client.center().y()));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(keys(tree).contains(u"asset-control-scope-customer:10"_s));

    // Measured only now, because this row did not exist before its client was opened. At 150
    // pixels the click is past the indent and chevron and lands on the label.
    const QRect customer = rowRect(tree, u"asset-control-scope-customer:10"_s);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(customer.left() + 150, customer.center().y()));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<AssetControlScope>().key(), u"customer:10"_s);
}

TEST_F(HierarchyPaneTest, SearchFiltersTheTreeAndSaysWhenNothingMatches)
{
    auto *search = pane->findChild<QLineEdit *>(u"asset-control-hierarchy-search"_s);
    EXPECT_EQ(search->placeholderText(), u"Search hierarchy…"_s);
    // Typed key by key, and the rows are read with no event turn in between, so the filter has to
    // apply at once.
    QTest::keyClicks(search, u"harbour"_s);
    EXPECT_EQ(keys(view(u"asset-control-hierarchy"_s)),
              (QStringList {u"asset-control-scope-client:1"_s, u"asset-control-scope-customer:10"_s,
                            u"asset-control-scope-site:101"_s}));
    search->setText(u"nowhere"_s);
    const auto labels = pane->findChildren<QLabel *>();
    // A label with this text could exist while hidden, so the check asks for visibility as well.
    const bool saysSo = std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) {
        return label->isVisible()
            && label->text() == u"No clients, customers or sites match “nowhere”."_s;
    });
    EXPECT_TRUE(saysSo);
}

TEST_F(HierarchyPaneTest, ListModeDrillsWithCrumbsAndCategoriesChooseAKey)
{
    show(AssetControlScope::of(u"site"_s, u"100"_s), AssetControlHierarchyMode::list);
    // The scope is a site with nothing below it, so the list shows it among its siblings.
    EXPECT_EQ(keys(view(u"asset-control-hierarchy-drill"_s)),
              (QStringList {u"asset-control-scope-site:101"_s, u"asset-control-scope-site:100"_s}));
    QSignalSpy chosen(pane, &AssetControlHierarchyPane::scopeChosen);
    auto *crumb = pane->findChild<QPushButton *>(u"asset-control-drill-crumb-client:1"_s);
    ASSERT_TRUE(crumb);
    // The crumb stands for a scope above the current one. Clicking it only sends the signal; the
    // pane's inputs change with the next show().
    crumb->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<AssetControlScope>().key(), u"client:1"_s);

    show(AssetControlScope::all(), AssetControlHierarchyMode::categories);
    QSignalSpy category(pane, &AssetControlHierarchyPane::categoryChosen);
    QListView *categories = view(u"asset-control-hierarchy-category-rows"_s);
    ASSERT_TRUE(categories && categories->isVisible());
    const QRect uncategorised = rowRect(categories, u"asset-control-category-uncategorised"_s);
    // The whole row is the target in this list, so its centre will do, with no chevron to avoid.
    QTest::mouseClick(categories->viewport(), Qt::LeftButton, {}, uncategorised.center());
    ASSERT_EQ(category.size(), 1);
    // The signal carries the bare key, without the prefix of the row's name.
    EXPECT_EQ(category[0][0].toString(), u"uncategorised"_s);

    QSignalSpy hidden(pane, &AssetControlHierarchyPane::hideRequested);
    pane->findChild<CVIconButton *>(u"asset-control-hide-hierarchy"_s)->click();
    EXPECT_EQ(hidden.size(), 1);
}

TEST_F(HierarchyPaneTest, Screenshots)
{
    // Skipping ends the test here, before the theme is touched.
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR not set";
    show(AssetControlScope::of(u"site"_s, u"101"_s));
    for (AssetControlHierarchyMode mode :
         {AssetControlHierarchyMode::tree, AssetControlHierarchyMode::columns}) {
        show(AssetControlScope::of(u"site"_s, u"101"_s), mode);
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            // Lets the change of theme reach the widgets before the picture is taken.
            QCoreApplication::processEvents();
            saveScreenshot(host.get(),
                           u"asset-control-hierarchy-"_s + assetControlHierarchyModeName(mode)
                               + u'-' + cvThemeName(theme));
        }
    }
    // This fixture has no teardown of its own to do it, and the theme outlasts the test.
    platformTheme().setValue(CVTheme::light);
}

} // namespace
