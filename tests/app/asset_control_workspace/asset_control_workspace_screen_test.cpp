/*
 * Exercises the asset control workspace as a user meets it, inside a native tab of a real shell
 * window fed by the demo platform. open() builds the window and waits for the first list; the
 * tests then click, type or emit signals and compare the widgets, the controller and the demo's
 * own records. Loads are asynchronous, so nearly every action is followed by a wait for a
 * condition. Demo failures, lifecycles and input changes that should affect the start have to be
 * set before open(). Some tests also save screenshots along the way.
 */
#include "app/asset_control/asset_page/asset_control_asset_page.h"
#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/hierarchy/asset_control_hierarchy_pane.h"
#include "app/asset_control/views/asset_control_bulk_dialog.h"
#include "app/asset_control/views/asset_control_bulk_model.h"
#include "app/asset_control/views/asset_control_editor.h"
#include "app/asset_control/views/asset_control_editor_model.h"
#include "app/asset_control/views/asset_control_fleet_table.h"
#include "app/asset_control/workspace/asset_control_card_list.h"
#include "app/asset_control/workspace/asset_control_workspace_tab.h"
#include "app/asset_inspector/insights/asset_insights_panel_state.h"
#include "app/asset_inspector/insights/native_asset_insights_panel.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/bluetooth_tags/beacon_enrollment_screen.h"
#include "app/desktop/app_lifecycle.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_registry.h"
#include "tests/app/asset_control_workspace/asset_control_workspace_test_support.h"
#include "tests/app/support/workspace_shell_test.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/asset_control_fixture.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// The workspace in a native tab of a signed-in workspace window.
class AssetControlScreenTest : public WorkspaceShellTest
{
protected:
    // The test framework drives only the outer test object, so the borrowed fixture has to be set
    // up by hand, after the shell.
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        fixture.SetUp();
    }

    void TearDown() override
    {
        WorkspaceShellTest::TearDown();
        // The theme is shared by the whole process; clearing it keeps a dark theme from leaking
        // into the next test.
        platformTheme().setValue(std::nullopt);
    }

    // Opens the tab and returns once its first page is there. Pass loads as false when the start
    // is meant to fail, since no page would ever arrive. A failed assertion leaves only this
    // helper, so the calling test carries on after it.
    void open(std::optional<NativeAssetControlTabRequest> request = {}, int width = 1400,
              bool loads = true)
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        // The builder makes new inputs whenever a tab is built, so every tab goes through the same
        // hooks.
        registerAssetControlTabs(*registry, assetControlTabBuilder([this] {
            AssetControlWorkspaceInputs made = fixture.inputs();
            // Records the request instead of opening a map, so tests can check the ids and the
            // label.
            made.onOpenMapAssets = [this](const QStringList &ids, const QString &label) {
                mapsOpened.append({ids, label});
            };
            // Runs last and can therefore replace anything set above, but it is seen only if it
            // was assigned before open().
            if (adjustInputs)
                adjustInputs(made);
            return made;
        }));
        WebviewShellOptions options = shellOptions(std::nullopt);
        options.onAppHome = [] {};
        options.nativeTabs = registry;
        showShell(std::move(options), width);
        ASSERT_TRUE(openNativeAssetControlTab(state(), request));
        // The tab's widget has to exist and be visible before its controller can be asked for
        // below.
        ASSERT_TRUE(awaitCondition([&] { return workspace() && workspace()->isVisible(); }));
        if (!loads)
            return;
        ASSERT_TRUE(awaitCondition([&] {
            return fixture.settled(workspace()->controller()) && workspace()->controller().page();
        }));
    }

    // Looked up anew on each call, so it follows the window's present state and returns null when
    // no workspace is there. Callers that close a tab must hold a guarded pointer instead.
    AssetControlWorkspace *workspace() const
    {
        return navigator ? navigator->findChild<AssetControlWorkspace *>() : nullptr;
    }
    QLineEdit *search() const
    {
        return workspace()->findChild<QLineEdit *>(QStringLiteral("asset-control-search"));
    }
    // Reads what the tab itself remembers, which is what it would reopen with, and not the
    // controller. Null when no tab is selected or the tab is not a native one.
    const NativeAssetControlTabRequest *request() const
    {
        const WebviewTab *tab = state().selectedTab();
        return tab && tab->native ? tab->native->as<NativeAssetControlTabRequest>() : nullptr;
    }
    // Searches the whole window, so it also finds sheets and dialogs outside the workspace. The
    // result is null if the name or the type does not match.
    template<typename T = QWidget> T *named(const QString &name) const
    {
        return navigator->findChild<T *>(name);
    }
    // Matches the object name and not the text, because a text such as Hide hierarchy changes with
    // the state.
    static QAction *action(QMenu &menu, const QString &key)
    {
        for (QAction *each : menu.actions())
            if (each->objectName() == key)
                return each;
        return nullptr;
    }
    // Requires a page besides an idle controller, so it cannot be used where the list is expected
    // to fail.
    void settle()
    {
        ASSERT_TRUE(awaitCondition([&] {
            return fixture.settled(workspace()->controller()) && workspace()->controller().page();
        }));
    }
    void clickCard(int index)
    {
        AssetControlCardList *cards = workspace()->cards();
        // The index counts the assets handed to the card list, and must lie within those loaded.
        const QString id = cards->inputs().assets.at(index).id;
        // A scroll area receives its mouse events through the viewport, so the click is aimed
        // there and not at the list widget itself.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->cardRect(id).center());
    }

    // What the workspace showed in its message bar, from now on.
    void hearMessages()
    {
        // Assigning replaces the handler in place until now. It needs an open workspace, and
        // messages sent earlier are not recorded.
        workspace()->controller().showMessage
            = [this](const QString &message) { messages.append(message); };
    }
    // Asks whether a label would be visible if the box were shown, so a hidden box still lists its
    // texts. An unknown name gives an empty list and no failure.
    QStringList visibleTexts(const QString &name) const
    {
        QStringList texts;
        if (QWidget *box = named(name))
            for (QLabel *label : box->findChildren<QLabel *>())
                if (label->isVisibleTo(box) && !label->text().isEmpty())
                    texts.append(label->text());
        return texts;
    }
    // Returns object names so that tests compare which buttons are offered, whatever their
    // wording.
    QStringList visibleButtons(const QString &name) const
    {
        QStringList keys;
        if (QWidget *box = named(name))
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
                if (button->isVisibleTo(box))
                    keys.append(button->objectName());
        return keys;
    }

    // One entry for each request to open a map: the asset ids and the label, in the order they
    // came.
    QList<QPair<QStringList, QString>> mapsOpened;
    QStringList messages;
    // Optional last change to the inputs of each tab that is built; empty by default.
    std::function<void(AssetControlWorkspaceInputs &)> adjustInputs;

    // Borrowed for its client factory and stores.
    struct Fixture : AssetControlWorkspaceTest
    {
        // TestBody is pure virtual in the test framework; an empty one lets the fixture exist as a
        // plain member without being a test. The using lines make its protected helpers reachable
        // from outside.
        void TestBody() override { }
        using AssetControlWorkspaceTest::authExpired;
        using AssetControlWorkspaceTest::control;
        using AssetControlWorkspaceTest::fleet;
        using AssetControlWorkspaceTest::inputs;
        using AssetControlWorkspaceTest::managerAsset;
        using AssetControlWorkspaceTest::managerClient;
        using AssetControlWorkspaceTest::repositoriesMade;
        using AssetControlWorkspaceTest::requests;
        using AssetControlWorkspaceTest::settled;
        using AssetControlWorkspaceTest::SetUp;
    } fixture;
};

TEST_F(AssetControlScreenTest, ATabShowsTheFleetAndFollowsTheSelection)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_FALSE(workspace()->cards()->inputs().assets.isEmpty());
    saveScreenshot(navigator, QStringLiteral("asset-control-wide-light"));

    clickCard(2);
    // The cards and the controller's page share one order, so index 2 means the same asset in
    // both.
    const QString chosen = controller.page()->items.at(2).id;
    // Waits for the detail of this very asset, since the automatically selected first asset may
    // already have filled the detail.
    ASSERT_TRUE(awaitCondition(
        [&] { return controller.detail() && controller.detail()->asset.id == chosen; }));
    ASSERT_TRUE(request());
    EXPECT_EQ(request()->assetId, chosen) << "the tab reopens there";

    // Keys: down selects the next asset, space ticks it, escape unticks.
    workspace()->setFocus();
    // The clicked card had index 2, so the key moves the selection to index 3. The selected id
    // changes at once, while the detail loads later.
    QTest::keyClick(workspace(), Qt::Key_Down);
    const QString next = controller.page()->items.at(3).id;
    EXPECT_EQ(controller.selectedId(), next);
    QTest::keyClick(workspace(), Qt::Key_Space);
    EXPECT_TRUE(controller.checked().contains(next));
    QTest::keyClick(workspace(), Qt::Key_Escape);
    EXPECT_TRUE(controller.checked().isEmpty());

    // Space in the search field types.
    search()->setFocus();
    // The same space key that ticked an asset above must reach the text here.
    QTest::keyClicks(search(), u"a b"_qs);
    EXPECT_EQ(search()->text(), u"a b"_qs);

    // Clears the query the typing left behind, so that the table is shown with the full list
    // again.
    controller.searchChanged({});
    ASSERT_TRUE(awaitCondition([&] { return fixture.settled(controller) && controller.page(); }));
    controller.setTableView(true);
    ASSERT_TRUE(awaitCondition([&] { return workspace()->table()->isVisible(); }));
    platformTheme().setValue(CVTheme::dark);
    // Gives the window time to repaint in the new theme before it is captured.
    QTest::qWait(50);
    saveScreenshot(navigator, QStringLiteral("asset-control-table-dark"));
}

TEST_F(AssetControlScreenTest, ATabOpensAtItsScopeAndAssetAndKeepsItWhenHiddenAndShown)
{
    const QString asset = fixture.managerAsset(4);
    // At 900 pixels there is no room for list and detail side by side.
    open(NativeAssetControlTabRequest {u"client"_qs, DemoFleet::kManagerClientId, asset}, 900);
    AssetControlWorkspaceController &controller = workspace()->controller();
    EXPECT_EQ(controller.scope(), fixture.managerClient());
    EXPECT_EQ(controller.selectedId(), asset);
    EXPECT_TRUE(controller.detailOpen()) << "narrow: the detail replaces the list";
    EXPECT_FALSE(workspace()->cards()->isVisible());
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    QTest::qWait(50);
    saveScreenshot(navigator, QStringLiteral("asset-control-narrow-detail"));
    // Back returns to the list.
    workspace()->findChild<QAbstractButton *>(QStringLiteral("asset-control-back"))->click();
    EXPECT_FALSE(controller.detailOpen());
    EXPECT_TRUE(workspace()->cards()->isVisible());
    // Selecting the asset again opens its detail, so the hide and show below run with a selection
    // in place.
    awaitTask(controller.select(asset));

    // Taken before hiding: the same number afterwards proves that the list was kept and not
    // fetched again.
    const int lists = fixture.requests(DemoAssetControl::kAssets);
    workspace()->hide();
    workspace()->show();
    ASSERT_TRUE(awaitCondition([&] { return !controller.retainedPaused(); }));
    EXPECT_EQ(fixture.requests(DemoAssetControl::kAssets), lists);
    EXPECT_EQ(controller.selectedId(), asset);
}

TEST_F(AssetControlScreenTest, AFailedStartShowsThePageFailureWithItsWaysOut)
{
    DemoAssetControl &control = demo().state().feature<DemoAssetControl>();
    // The failure stays in force until it is cleared, so every bootstrap request up to then is
    // refused.
    control.failures.insert(DemoAssetControl::kBootstrap, 500);
    open({}, 1400, false);
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_TRUE(awaitCondition([&] { return controller.error().has_value(); }));
    auto *failure = workspace()->findChild<QWidget *>(QStringLiteral("asset-control-failure"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isVisible());
    // Finds a button by its text within the failure box alone, and returns null when there is
    // none.
    const auto button = [&](const QString &text) {
        for (QPushButton *each : failure->findChildren<QPushButton *>())
            if (each->text() == text)
                return each;
        return static_cast<QPushButton *>(nullptr);
    };
    EXPECT_TRUE(button(u"Try again"_qs)->isVisible());
    EXPECT_TRUE(button(u"Open web Asset Control"_qs)->isVisible());
    saveScreenshot(navigator, QStringLiteral("asset-control-page-failure"));

    // Try again once the platform answers.
    control.failures.clear();
    // Pressed only after the failure was cleared, so this retry is the first request that can
    // succeed.
    button(u"Try again"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return controller.page().has_value(); }));
    EXPECT_FALSE(failure->isVisible());
}

TEST_F(AssetControlScreenTest, TheMoreMenuTogglesTheHierarchyAndShowsTheShortcuts)
{
    open({}, 1700);
    AssetControlWorkspaceController &controller = workspace()->controller();
    std::unique_ptr<QMenu> menu(workspace()->moreMenu(workspace()));
    QStringList keys;
    // The keys are compared as a list, so a missing, an extra or a moved entry fails the test.
    for (QAction *each : menu->actions())
        keys.append(each->objectName());
    // Wide: the header shows the tag button, the menu the wide rows.
    EXPECT_EQ(keys,
              (QStringList {u"asset-control-refresh"_qs, u"asset-control-open-web"_qs,
                            u"asset-control-more-hierarchy"_qs, u"asset-control-shortcuts"_qs}));
    EXPECT_EQ(action(*menu, u"asset-control-more-hierarchy"_qs)->text(), u"Hide hierarchy"_qs);
    action(*menu, u"asset-control-more-hierarchy"_qs)->trigger();
    EXPECT_FALSE(controller.hierarchyVisible());
    EXPECT_TRUE(named(u"asset-control-show-hierarchy"_qs)->isVisible());
    // A menu describes the state at the moment it is built, so a second one is needed to see the
    // changed text.
    std::unique_ptr<QMenu> again(workspace()->moreMenu(workspace()));
    EXPECT_EQ(action(*again, u"asset-control-more-hierarchy"_qs)->text(), u"Show hierarchy"_qs);

    action(*again, u"asset-control-shortcuts"_qs)->trigger();
    ASSERT_TRUE(awaitCondition([&] {
        QWidget *sheet = named(u"asset-control-shortcuts-sheet"_qs);
        return sheet && sheet->isVisible();
    }));
    QStringList caps;
    // Only the key caps in the sheet carry an accessible name, so this collects them in their
    // order of creation.
    for (QWidget *each : named(u"asset-control-shortcuts-sheet"_qs)->findChildren<QWidget *>())
        if (!each->accessibleName().isEmpty())
            caps.append(each->accessibleName());
    EXPECT_EQ(caps, (QStringList {u"↑  ↓"_qs, u"Space"_qs, u"Ctrl F"_qs, u"Esc"_qs}));
    named<QPushButton>(u"asset-control-shortcuts-done"_qs)->click();
    // The lookup has to come back empty: the sheet must be deleted and not merely hidden.
    ASSERT_TRUE(awaitCondition([&] { return !named(u"asset-control-shortcuts-sheet"_qs); }));
}

TEST_F(AssetControlScreenTest, TheHierarchyFilterMenuChangesStatusAndVisibilityButNotWhenStale)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    // Built first and kept aside while the status and visibility change, to be used at the very
    // end.
    std::unique_ptr<QMenu> stale(workspace()->statusMenu(true, workspace()));
    std::unique_ptr<QMenu> menu(workspace()->statusMenu(true, workspace()));
    EXPECT_TRUE(action(*menu, u"asset-control-client-status-4"_qs)->isChecked());
    EXPECT_TRUE(action(*menu, u"asset-control-hierarchy-filter-active"_qs)->isChecked());

    action(*menu, u"asset-control-hierarchy-filter-all"_qs)->trigger();
    EXPECT_EQ(controller.status(), AssetControlStatus::all);
    settle();

    // Read before the visibility changes, because a larger number afterwards is the sign of a new
    // session.
    const quint64 session = controller.sessionGeneration();
    std::unique_ptr<QMenu> visibility(workspace()->statusMenu(true, workspace()));
    // Client status 4 was ticked, so triggering its row removes it from the visible ones.
    action(*visibility, u"asset-control-client-status-4"_qs)->trigger();
    settle();
    EXPECT_FALSE(controller.visibility().clientStatuses().contains(u"4"_qs));
    EXPECT_GT(controller.sessionGeneration(), session) << "a new bootstrap for the filter";
    EXPECT_FALSE(controller.visibility().isFull());

    // Made before the reload: its choice is dropped.
    action(*stale, u"asset-control-hierarchy-filter-deactivated"_qs)->trigger();
    EXPECT_EQ(controller.status(), AssetControlStatus::all);
}

TEST_F(AssetControlScreenTest, AHierarchyRowFiltersTheListAndTheTabFollows)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    auto *pane = workspace()->findChild<AssetControlHierarchyPane *>();
    ASSERT_TRUE(pane);
    // Emits the pane's own signal in place of a click, which keeps the test independent of where
    // the rows are drawn.
    Q_EMIT pane->scopeChosen(fixture.managerClient());
    settle();
    EXPECT_EQ(controller.scope(), fixture.managerClient());
    // Checks each listed asset, as one left over from the former scope would not show in the scope
    // value alone.
    for (const AssetControlAsset &asset : controller.page()->items)
        EXPECT_TRUE(controller.matchesScope(asset)) << asset.id.toStdString();
    ASSERT_TRUE(request());
    EXPECT_EQ(request()->scopeType, u"client"_qs);
    EXPECT_EQ(request()->scopeId, fixture.managerClient().id);
}

TEST_F(AssetControlScreenTest, TheInspectorShowsTheAssetsSectionsAndLeadsToItsPage)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    clickCard(0);
    ASSERT_TRUE(awaitCondition([&] {
        return named(u"asset-control-inspector-detail"_qs)
            && named(u"asset-control-inspector-detail"_qs)->isVisible();
    }));
    auto *inspector = named<AssetControlAssetPage>(u"asset-control-inspector-detail"_qs);
    EXPECT_TRUE(inspector->findChild<QWidget *>(u"asset-control-overview"_qs));
    // The shared inspector, as asset control sets it up.
    NativeAssetInspector *frame = inspector->inspector();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->key(), u"asset-control-inspector-"_qs + controller.selectedId().value());
    EXPECT_EQ(frame->tabs().first(), NativeAssetInspectorTab::overview);
    // Only the first and the last two tabs are fixed here; what stands between them is left open.
    EXPECT_EQ(frame->tabs().mid(frame->tabs().size() - 2),
              (QList<NativeAssetInspectorTab> {NativeAssetInspectorTab::activity,
                                               NativeAssetInspectorTab::insights}));
    EXPECT_EQ(frame->tabButton(NativeAssetInspectorTab::activity)->height(), 44);
    // The inspector stands beside the list, so it has no back button, although it uses the same
    // page class.
    EXPECT_FALSE(inspector->findChild<QWidget *>(u"asset-control-page-back"_qs));
    QTest::qWait(100);
    saveScreenshot(navigator, QStringLiteral("asset-control-inspector-light"));
    platformTheme().setValue(CVTheme::dark);
    QTest::qWait(100);
    saveScreenshot(navigator, QStringLiteral("asset-control-inspector-dark"));
    platformTheme().setValue(CVTheme::light);

    inspector->findChild<QPushButton *>(u"asset-control-open-page-link"_qs)->click();
    EXPECT_TRUE(controller.assetPageOpen());
    // The page is shown after the controller has changed its state, hence a wait on the widget as
    // well.
    ASSERT_TRUE(awaitCondition([&] {
        auto *page = named(u"asset-control-page"_qs);
        return page && page->isVisible();
    }));
}

TEST_F(AssetControlScreenTest, AnInactiveAssetsActivityIsOnTheWebPage)
{
    DemoAssetControl &control = demo().state().feature<DemoAssetControl>();
    const QString asset = fixture.managerAsset(1);
    // Deactivated before the tab opens, so the first detail already reports the asset as inactive.
    control.lifecycles.insert(asset, u"deactivated"_qs);
    open(NativeAssetControlTabRequest {u"all"_qs, std::nullopt, asset});
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    auto *inspector = named<AssetControlAssetPage>(u"asset-control-inspector-detail"_qs);
    ASSERT_TRUE(inspector);
    // The activity tab is still offered for such an asset; its content is replaced by the notice.
    inspector->inspector()->tabButton(NativeAssetInspectorTab::activity)->click();
    auto *notice = inspector->findChild<QWidget *>(u"asset-control-section-unavailable"_qs);
    ASSERT_TRUE(notice);
    QStringList texts;
    for (QLabel *label : notice->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"Activity is available from the full asset page for this "
                               "subscription."_qs));
}

TEST_F(AssetControlScreenTest, ThePageOffersImmobilisationOnceItsStateIsRead)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    clickCard(0);
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    const QString id = controller.detail()->asset.id;
    // Having the detail is not enough: the immobilisation state is missing until the asset page is
    // opened.
    EXPECT_FALSE(controller.immobilisation(id)) << "read only for the page";
    controller.openAssetPage();
    ASSERT_TRUE(awaitCondition([&] { return controller.immobilisation(id).has_value(); }));
    // The state arrives first and the button follows from it, so each gets its own wait.
    ASSERT_TRUE(awaitCondition([&] {
        auto *button = named<QPushButton>(u"asset-control-immobilise"_qs);
        return button && button->isVisible();
    }));
    EXPECT_EQ(named<QPushButton>(u"asset-control-immobilise"_qs)->text(), u"Immobilise"_qs);
    QTest::qWait(50);
    saveScreenshot(navigator, QStringLiteral("asset-control-asset-page-light"));
    platformTheme().setValue(CVTheme::dark);
    QTest::qWait(100);
    saveScreenshot(navigator, QStringLiteral("asset-control-asset-page-dark"));
}

TEST_F(AssetControlScreenTest, ThePageListResizesWithinItsBoundsAndResets)
{
    open({}, 1400);
    AssetControlWorkspaceController &controller = workspace()->controller();
    clickCard(0);
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    controller.openAssetPage();
    QWidget *handle = named(u"asset-control-page-list-resizer"_qs);
    QWidget *list = named(u"asset-control-page-list"_qs);
    ASSERT_TRUE(awaitCondition([&] { return handle->isVisible(); }));
    // The starting width, which the double click at the end must bring back.
    EXPECT_EQ(list->width(), 340);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Built by hand so that it reports the left button as held. For a move the changed button is
    // none, and the held buttons are given separately.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(45, 0)),
                     QPointF(handle->mapToGlobal(grip + QPoint(45, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    // The handle was dragged 45 pixels to the right: 340 + 45 = 385.
    EXPECT_EQ(controller.pageListWidth(), 385);
    // Far past the bound: the list stops there.
    QMouseEvent far(QEvent::MouseMove, QPointF(grip + QPoint(2000, 0)),
                    QPointF(handle->mapToGlobal(grip + QPoint(2000, 0))), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(handle, &far);
    // The bound comes from the same function the page uses, fed with the workspace's width less
    // 32, so the test holds for any window size.
    EXPECT_EQ(controller.pageListWidth(), assetPageListBound(workspace()->width() - 32));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    // The drag is released first, so that the double click starts a gesture of its own.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, grip);
    EXPECT_EQ(controller.pageListWidth(), 340);
}

TEST_F(AssetControlScreenTest, AnEditKeepsTheAssetSelected)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    clickCard(2);
    const QString chosen = controller.page()->items.at(2).id;
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    QWidget *create = workspace()->findChild<QWidget *>(u"asset-control-add"_qs);
    QWidget *cards = workspace()->findChild<QWidget *>(u"asset-control-cards-page"_qs);
    ASSERT_TRUE(create && cards && create->isVisible());
    // Positions are taken relative to the workspace before the dialog opens, and compared with the
    // same measurement while it is open.
    const QRect createAt(create->mapTo(workspace(), QPoint()), create->size());
    const QRect cardsAt(cards->mapTo(workspace(), QPoint()), cards->size());
    workspace()->edit(chosen);
    AssetControlEditor *editor = nullptr;
    // An editor that exists may still be loading its fields, and text typed that early could be
    // lost, so both flags are waited for.
    ASSERT_TRUE(awaitCondition([&] {
        editor = navigator->findChild<AssetControlEditor *>();
        return editor && editor->model().revealed() && !editor->model().loading();
    }));
    // The page stays behind the dialog as it was: the list the asset was
    // picked from, and the header's controls in place, off.
    EXPECT_TRUE(controller.dialogOpen());
    // Lets pending layout work run first; otherwise a shift caused by the dialog could be missed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(cards->isVisible());
    EXPECT_EQ(QRect(cards->mapTo(workspace(), QPoint()), cards->size()), cardsAt);
    EXPECT_TRUE(create->isVisible());
    EXPECT_FALSE(create->isEnabled());
    EXPECT_EQ(QRect(create->mapTo(workspace(), QPoint()), create->size()), createAt);
    auto *name = editor->findChild<QLineEdit *>(u"asset-editor-name"_qs);
    // Selects the old name so that the typed text replaces it instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, u"Digger two"_qs);
    editor->findChild<QPushButton *>(u"asset-editor-save"_qs)->click();
    // Saving closes the dialog and reloads, so the detail is read only when the editor is gone and
    // the controller is idle.
    ASSERT_TRUE(awaitCondition([&] {
        return !navigator->findChild<AssetControlEditor *>() && fixture.settled(controller)
            && controller.detail();
    }));
    EXPECT_EQ(controller.selectedId(), chosen);
    EXPECT_EQ(controller.detail()->asset.name, u"Digger two"_qs);
}

TEST_F(AssetControlScreenTest, TwoTickedAssetsMoveTogether)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    const QString first = controller.page()->items.at(0).id;
    const QString second = controller.page()->items.at(1).id;
    controller.setChecked(first, true);
    controller.setChecked(second, true);
    auto *bar = named(u"asset-control-selection-bar"_qs);
    ASSERT_TRUE(awaitCondition([&] { return bar->isVisible(); }));
    // Found by its text among the bar's tool buttons; it stays null if none says Move.
    QToolButton *move = nullptr;
    for (QToolButton *each : bar->findChildren<QToolButton *>())
        if (each->text() == u"Move")
            move = each;
    ASSERT_TRUE(move);
    move->click();
    AssetControlBulkDialog *dialog = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        dialog = navigator->findChild<AssetControlBulkDialog *>();
        return dialog && dialog->model().revealed() && !dialog->model().loading();
    }));
    auto *sites = dialog->findChild<QComboBox *>(u"asset-control-bulk-site"_qs);
    sites->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which a combo box sends only for a
    // user's choice, so it is emitted here.
    Q_EMIT sites->activated(1);
    dialog->findChild<QPushButton *>(u"asset-control-bulk-apply"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] {
        return !navigator->findChild<AssetControlBulkDialog *>() && fixture.settled(controller)
            && controller.page();
    }));
    // One write for both assets, not one for each. The site ids below are read from the demo
    // fleet, so they show what was stored and not what the list displays.
    ASSERT_EQ(fixture.control().bulkWrites.size(), 1);
    EXPECT_EQ(fixture.fleet().asset(first).value("site_id").toInt(), 112);
    EXPECT_EQ(fixture.fleet().asset(second).value("site_id").toInt(), 112);
}

TEST_F(AssetControlScreenTest, AChangePushedByAnotherUserRefreshesTheList)
{
    open();
    // A change can be pushed only to an open socket, so the test waits until the platform counts
    // one.
    ASSERT_TRUE(awaitCondition([&] { return fixture.control().openSocketCount() > 0; }));
    const int lists = fixture.requests(DemoAssetControl::kAssets);
    // The socket may be open on the platform's side before the workspace
    // listens: the change is sent again until one arrives.
    ASSERT_TRUE(awaitCondition([&] {
        // Each poll both sends the change and compares the count. The refresh is asynchronous, so
        // its request may be seen only at a later poll.
        fixture.control().push({{"entity", "asset"},
                                {"action", "update"},
                                {"id", 1},
                                {"ancestors", QJsonObject {{"client", 11}}}});
        return fixture.requests(DemoAssetControl::kAssets) > lists;
    }));
}

TEST_F(AssetControlScreenTest, MinimisingSuspendsAndRestoringRestartsInPlace)
{
    const QString asset = fixture.managerAsset(3);
    open(NativeAssetControlTabRequest {u"client"_qs, DemoFleet::kManagerClientId, asset});
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    const int made = fixture.repositoriesMade;
    // The signal is emitted directly, which stands in for minimising the window. The repository
    // must be gone as soon as the call returns, without a wait.
    Q_EMIT AppLifecycle::instance().resumedChanged(false);
    EXPECT_FALSE(controller.repository()) << "the background closes the client";
    Q_EMIT AppLifecycle::instance().resumedChanged(true);
    settle();
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    // A new repository proves a real restart, while the scope and the asset below prove that the
    // place was kept.
    EXPECT_GT(fixture.repositoriesMade, made);
    EXPECT_EQ(controller.scope(), fixture.managerClient());
    EXPECT_EQ(controller.selectedId(), asset);
}

TEST_F(AssetControlScreenTest, APanelRefusalReloadsAndAnExpiredSessionSignsInOnce)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    clickCard(0);
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    // Refused but not expired: the session is still good, so the answer is a reload and not a
    // sign-in.
    const LiveMapException refused(u"Forbidden"_qs, {.statusCode = 403});
    const int made = fixture.repositoriesMade;
    awaitTask(workspace()->analysisError(refused));
    settle();
    EXPECT_GT(fixture.repositoriesMade, made) << "reloaded with its rights";

    const LiveMapException expired(u"Expired"_qs, {.statusCode = 401, .sessionExpired = true});
    awaitTask(workspace()->analysisError(expired));
    // Reported twice, as several panels could do for one expired session; the host must hear of it
    // just once.
    awaitTask(workspace()->analysisError(expired));
    EXPECT_EQ(fixture.authExpired, 1);
    EXPECT_TRUE(controller.error()) << "the failure shows";
}

} // namespace

TEST_F(AssetControlScreenTest, TheStatusMenuBesideTheSegmentsFiltersTheList)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    auto *button = named<QAbstractButton>(u"asset-control-status-filter-menu"_qs);
    ASSERT_TRUE(button && button->isVisible());
    // The tooltip spells out the current status, so it is checked both before and after the
    // choice.
    EXPECT_TRUE(button->toolTip().contains(u"Asset subscription: Active."_qs))
        << button->toolTip().toStdString();
    button->click();
    QMenu *menu = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        // The menu is looked up under the button after the click, and the wait covers the time
        // until it is shown.
        menu = button->findChild<QMenu *>(u"asset-control-status-menu"_qs);
        return menu && menu->isVisible();
    }));
    EXPECT_TRUE(action(*menu, u"asset-control-filter-active"_qs)->isChecked());
    action(*menu, u"asset-control-filter-deactivated"_qs)->trigger();
    // Triggering an action from code does not close its menu as a mouse click would.
    menu->close();
    EXPECT_EQ(controller.status(), AssetControlStatus::deactivated);
    settle();
    // The menu's action and the segment button share this object name; asking for a QToolButton
    // picks the segment.
    EXPECT_TRUE(named<QToolButton>(u"asset-control-filter-deactivated"_qs)->isChecked());
    EXPECT_TRUE(button->toolTip().contains(u"Asset subscription: Deactivated."_qs));
}

// Every header control lies whole inside the window, however the header
// has to fold its actions to get there: narrow windows beside the drawer,
// and a wide one whose hierarchy takes most of the room.
TEST_F(AssetControlScreenTest, NoHeaderButtonIsClippedAtNarrowerWindows)
{
    open({}, 1400);
    AssetControlWorkspaceController &controller = workspace()->controller();
    // Returns the tooltips of buttons that are cut off. A visible button counts as clipped if it
    // does not lie wholly within the window or is narrower than its own minimum, since a squeezed
    // button can be inside and still lose its text.
    const auto clipped = [this] {
        QStringList names;
        const QRect window = navigator->rect();
        QWidget *header = named(u"asset-control-page-header"_qs);
        for (QAbstractButton *button : header->findChildren<QAbstractButton *>()) {
            const QRect at(button->mapTo(navigator, QPoint(0, 0)), button->size());
            if (button->isVisibleTo(navigator)
                && (!window.contains(at) || button->width() < button->minimumSizeHint().width()))
                names.append(button->toolTip());
        }
        return names;
    };
    // Window width and hierarchy width. The last pair is a wide window in which the hierarchy
    // takes 520 pixels.
    const QList<QPair<int, double>> cases {{1000, 280}, {1040, 280}, {760, 280}, {1320, 520}};
    for (const auto &[width, hierarchy] : cases) {
        controller.setHierarchyWidth(hierarchy, false);
        resizeWindow(width);
        // The result is ignored on purpose of the checks below: if the layout never settles, they
        // name the clipped buttons and the width. The condition wants the workspace to reach the
        // window's right edge and the wide flag to match its new size.
        awaitCondition([&] {
            const int right = workspace()->mapTo(navigator, QPoint(workspace()->width(), 0)).x();
            return right == width && controller.wide() == (workspace()->width() >= 1040)
                && clipped().isEmpty();
        });
        saveScreenshot(navigator, u"asset-control-header-"_qs + QString::number(width));
        EXPECT_EQ(clipped(), QStringList()) << width;
        // Wide is decided by the workspace's own width, from 1040 up, and not by the window's. A
        // window of 1040 is therefore not wide, as the drawer takes part of it; of these cases
        // only 1320 is.
        EXPECT_EQ(controller.wide(), width > 1300) << width;
    }
}

namespace {

TEST_F(AssetControlScreenTest, TheTableShowsTheStoredMetersCategoriesAndTheListError)
{
    open({}, 1600);
    AssetControlWorkspaceController &controller = workspace()->controller();
    controller.setTableView(true);
    AssetControlFleetTable *table = workspace()->table();
    ASSERT_TRUE(awaitCondition([&] { return table->isVisible(); }));
    // Toggled on the table as its column menu would do, before their cells are read.
    table->toggleColumn(AssetControlFleetColumn::meters);
    table->toggleColumn(AssetControlFleetColumn::categories);
    const AssetControlAsset first = controller.page()->items.first();
    // The demo's first asset: 1,000 engine hours and 12,000 km stored.
    EXPECT_EQ(table->rows()->cellTexts(first, AssetControlFleetColumn::meters),
              (QPair<QString, QString> {u"1,000 h"_qs, u"12,000 km"_qs}));
    QStringList names;
    // The expected names come from the demo fleet, in its order, and not from the controller's
    // copy.
    for (const QJsonValue &category : fixture.fleet().asset(first.id).value("categories").toArray())
        names.append(category.toObject().value("name").toString());
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(table->rows()->cellTexts(first, AssetControlFleetColumn::categories).first,
              names.join(u", "_qs));

    // A failed page shows under the rows, and the rows stay.
    fixture.control().failures.insert(DemoAssetControl::kAssets, 500);
    // The first page is already loaded, so the failure hits only the additional one.
    awaitTask(controller.loadMore());
    ASSERT_TRUE(table->inputs().error);
    EXPECT_FALSE(table->inputs().assets.isEmpty());
    EXPECT_TRUE(table->inputs().hasMore) << "the button stays to try again";
}

TEST_F(AssetControlScreenTest, ViewInMapOpensTheActiveAssetsOfEveryPage)
{
    open(NativeAssetControlTabRequest {u"client"_qs, DemoFleet::kManagerClientId, std::nullopt},
         1600);
    AssetControlWorkspaceController &controller = workspace()->controller();
    controller.changeStatus(AssetControlStatus::all);
    settle();
    // Deactivated assets on the first page, more pages behind it.
    ASSERT_TRUE(controller.page()->nextCursor);
    const auto inactive
        = [](const AssetControlAsset &asset) { return asset.status != AssetControlStatus::active; };
    ASSERT_TRUE(
        std::any_of(controller.page()->items.begin(), controller.page()->items.end(), inactive));
    // Worked out from the fleet itself, so assets on pages that were never loaded into the list
    // are expected too.
    QSet<QString> active;
    for (const QString &id : fixture.fleet().assetsOf({DemoFleet::kManagerClientId}))
        if (demo_asset_control::lifecycleOf(demo().state(), id) == u"active")
            active.insert(id);

    named<QToolButton>(u"asset-control-view-in-map"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return !mapsOpened.isEmpty(); }));
    // These names refer into the recorded list, so they are used before another map could be added
    // to it.
    const auto &[ids, label] = mapsOpened.first();
    // Compared as a set because the order does not matter; the size check after it rules out
    // repeats, which a set would hide.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), active);
    EXPECT_EQ(ids.size(), active.size()) << "each once";
    EXPECT_EQ(label, u"Asset Control: "_qs + controller.scopeLabel());
    EXPECT_FALSE(controller.mapPreparing());

    // A platform that hands out a cursor again gets no map, and says why.
    controller.changeScope(AssetControlScope::all());
    settle();
    hearMessages();
    // Set once the list has loaded, so that only the paging for the map meets the repeated cursor.
    fixture.control().cycleCursor = true;
    named<QToolButton>(u"asset-control-view-in-map"_qs)->click();
    // Both are needed: the preparation must have ended, and the message must have come.
    ASSERT_TRUE(awaitCondition([&] { return !controller.mapPreparing() && !messages.isEmpty(); }));
    EXPECT_EQ(messages,
              QStringList {u"Could not prepare this map. Refresh the asset list and try "
                           "again."_qs});
    // Still the single map from the first half, so no partial one was opened.
    EXPECT_EQ(mapsOpened.size(), 1);
}

TEST_F(AssetControlScreenTest, ARepeatedCursorAsksForARefreshAndKeepsTheCounts)
{
    // The third page names the second page's cursor again.
    fixture.control().cycleCursor = true;
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    // With the first page from open(), these two loads reach the third page, where the cursor
    // repeats.
    awaitTask(controller.loadMore());
    awaitTask(controller.loadMore());
    ASSERT_TRUE(
        awaitCondition([&] { return fixture.settled(controller) && controller.summary(); }));
    // Both numbers are taken before the click, so an unchanged value shows that nothing was
    // fetched or added.
    const qsizetype loaded = controller.page()->items.size();
    const int lists = fixture.requests(DemoAssetControl::kAssets);
    auto *more = named<QPushButton>(u"asset-control-load-more"_qs);
    ASSERT_TRUE(more && more->isVisible());
    more->click();
    auto *footer = named<QLabel>(u"asset-control-list-footer-error"_qs);
    ASSERT_TRUE(awaitCondition([&] { return footer->isVisible(); }));
    EXPECT_EQ(footer->text(), u"Refresh the list to load more assets."_qs);
    EXPECT_EQ(fixture.requests(DemoAssetControl::kAssets), lists) << "no page asked again";
    EXPECT_EQ(controller.page()->items.size(), loaded);
    // The button stays beside the message even though this cursor leads no further.
    EXPECT_TRUE(more->isVisible());
    EXPECT_TRUE(controller.summary()) << "the counts were not dropped";
    EXPECT_TRUE(controller.categories());
}

TEST_F(AssetControlScreenTest, ACreatedAssetShowsWhateverTheFilters)
{
    open(NativeAssetControlTabRequest {u"site"_qs, u"111"_qs, std::nullopt});
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_EQ(controller.status(), AssetControlStatus::active);
    // Favourites load apart from the list, and the filter needs them, so it is switched on only
    // after they have arrived.
    ASSERT_TRUE(awaitCondition(
        [&] { return controller.favourites() && controller.favourites()->loaded(); }));
    awaitTask(controller.changeFavouritesOnly(true));
    settle();
    ASSERT_TRUE(controller.favouritesOnly());
    named<QPushButton>(u"asset-control-add"_qs)->click();
    AssetControlEditor *editor = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        editor = navigator->findChild<AssetControlEditor *>();
        return editor && editor->model().revealed() && !editor->model().loading();
    }));
    auto *reference = editor->findChild<QLineEdit *>(u"asset-editor-reference"_qs);
    // Only the reference is typed; the site is expected to come from the scope the list is
    // showing.
    QTest::keyClicks(reference, u"EX-901"_qs);
    editor->findChild<QPushButton *>(u"asset-editor-save"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] {
        return !navigator->findChild<AssetControlEditor *>() && fixture.settled(controller)
            && controller.detail();
    }));
    ASSERT_EQ(fixture.control().createdAssets.size(), 1);
    const QJsonObject created = fixture.control().createdAssets.first();
    EXPECT_EQ(created.value("snapshot").toObject().value("site_id").toInt(), 111)
        << "made in the site the list showed";
    EXPECT_EQ(controller.selectedId(), created.value("id").toString());
    // The new asset is not active yet, so the status filter in force would have hidden it, as
    // would the favourites filter. That is why the status, the scope and the favourites filter are
    // all found widened afterwards.
    EXPECT_EQ(controller.detail()->asset.status, AssetControlStatus::activationReady);
    EXPECT_EQ(controller.status(), AssetControlStatus::all);
    EXPECT_EQ(controller.scope(), AssetControlScope::all());
    EXPECT_FALSE(controller.favouritesOnly());
    const QList<AssetControlAsset> &listed = controller.page()->items;
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const AssetControlAsset &asset) {
        return asset.id == created.value("id").toString();
    })) << "the new asset is in the list";
}

TEST_F(AssetControlScreenTest, TheHeaderNamesTheScopeAndItsFiltersAndClearsThemAll)
{
    open(NativeAssetControlTabRequest {u"client"_qs, DemoFleet::kManagerClientId, std::nullopt},
         1600);
    AssetControlWorkspaceController &controller = workspace()->controller();
    EXPECT_EQ(named(u"asset-control-scope-title"_qs)->accessibleName(), controller.scopeLabel());
    // Needs the total from the page; it counts all matching assets and not just the loaded ones.
    EXPECT_EQ(named<QLabel>(u"asset-control-matching-count"_qs)->text(),
              u"("_qs + QString::number(*controller.page()->totalMatching) + u")"_qs);
    EXPECT_TRUE(named(u"asset-control-crumb-all"_qs)->isVisible());
    EXPECT_TRUE(named(u"asset-control-clear-scope"_qs)->isVisible());
    EXPECT_TRUE(
        named<QLabel>(u"asset-control-summary-tracked"_qs)->text().endsWith(u" with tracker"));
    // 50 are loaded from the first page, out of the total the platform reports.
    EXPECT_EQ(named<QLabel>(u"asset-control-loaded-count"_qs)->text(),
              u"50 of "_qs + QString::number(*controller.page()->totalMatching)
                  + u" loaded · more available"_qs);
    // The scope has its own title and crumbs, so being in a client alone does not bring up the
    // filter row.
    EXPECT_FALSE(named(u"asset-control-active-filters"_qs)->isVisible()) << "the defaults";

    // A search that finds nothing, with every status.
    controller.changeStatus(AssetControlStatus::all);
    settle();
    search()->setFocus();
    QTest::keyClicks(search(), u"zz-nothing"_qs);
    ASSERT_TRUE(awaitCondition([&] {
        return fixture.settled(controller) && controller.page()
            && named(u"asset-control-empty"_qs)->isVisible();
    }));
    EXPECT_TRUE(visibleTexts(u"asset-control-empty"_qs).contains(u"No matching assets"_qs));
    // The empty state offers two ways out: dropping the search or going to all assets.
    EXPECT_EQ(visibleButtons(u"asset-control-empty"_qs),
              (QStringList {u"asset-control-empty-clear-search"_qs,
                            u"asset-control-empty-all-assets"_qs}));
    // The first label is the row's heading; after it comes one entry for each filter that differs
    // from the default.
    EXPECT_EQ(
        visibleTexts(u"asset-control-active-filters"_qs),
        (QStringList {u"Filtered by"_qs, u"Search: “zz-nothing”"_qs, u"Status: All assets"_qs}));
    for (const auto &[width, theme] :
         {std::pair {1600, CVTheme::light}, std::pair {1200, CVTheme::dark}}) {
        resizeWindow(width);
        platformTheme().setValue(theme);
        QTest::qWait(100);
        saveScreenshot(navigator, u"asset-control-filtered-"_qs + QString::number(width));
    }

    named<QAbstractButton>(u"asset-control-clear-filters"_qs)->click();
    settle();
    // Clearing also leaves the client, and the status returns to active, its default, not to all.
    EXPECT_EQ(controller.scope(), AssetControlScope::all());
    EXPECT_EQ(controller.status(), AssetControlStatus::active);
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_FALSE(named(u"asset-control-active-filters"_qs)->isVisible());
}

// The tag page covers the window and borrows the tab's client: it must not
// outlive either.
TEST_F(AssetControlScreenTest, TheTagPageLeavesWithTheSessionAndWithItsTab)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    // Opens the tag page and waits until it no longer shows a progress bar. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value, so callers check the pointer
    // themselves. The guarded pointer turns null when the page is deleted, which is how the test
    // sees it leave.
    const auto openPage = [&] {
        workspace()->addBluetoothTag();
        QPointer<BeaconEnrollmentScreen> page;
        EXPECT_TRUE(awaitCondition([&] {
            page = navigator->findChild<BeaconEnrollmentScreen *>();
            return page && page->isVisible() && !page->findChild<QProgressBar *>();
        }));
        EXPECT_TRUE(controller.dialogOpen());
        return page;
    };

    QPointer<BeaconEnrollmentScreen> page = openPage();
    ASSERT_TRUE(page);
    // What the live feed reports when another account signed in meanwhile.
    const QString changed = u"Your account changed. Reopen Asset Control."_qs;
    controller.sessionError(
        AssetControlException(changed, {.sessionExpired = true, .accountChanged = true}));
    ASSERT_TRUE(awaitCondition([&] { return !page && !controller.dialogOpen(); }))
        << "the page leaves with the session";
    // Closing the page must not overwrite the reason the session ended.
    EXPECT_EQ(controller.error().value_or(QString()), changed) << "the session's message stays";
    EXPECT_FALSE(controller.repository());

    // The session was ended above, so it has to be started again before the page can be opened a
    // second time.
    awaitTask(controller.initialize());
    settle();
    page = openPage();
    ASSERT_TRUE(page);
    // Guarded as well, because closing the tab deletes the workspace, and a plain pointer could
    // not tell that.
    QPointer<AssetControlWorkspace> tab(workspace());
    state().closeTab(state().selectedTab()->id);
    ASSERT_TRUE(awaitCondition([&] { return !tab; }));
    EXPECT_TRUE(awaitCondition([&] { return !page; })) << "the page leaves with its tab";
}

// A live gauges panel loads its layout and history and opens its stream:
// the page's refreshes keep it.
TEST_F(AssetControlScreenTest, ThePageKeepsItsGaugesThroughRefreshes)
{
    int builds = 0;
    adjustInputs = [&](AssetControlWorkspaceInputs &inputs) {
        inputs.gaugesBuilder = [&](LiveMapApi &, const LiveMapAsset &, QWidget *parent) {
            ++builds;
            auto *panel = new QWidget(parent);
            panel->setObjectName(u"test-gauges-panel"_qs);
            return panel;
        };
    };
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    clickCard(0);
    ASSERT_TRUE(awaitCondition([&] { return controller.detail().has_value(); }));
    controller.openAssetPage();
    QPointer<QWidget> panel;
    ASSERT_TRUE(awaitCondition([&] {
        panel = named(u"test-gauges-panel"_qs);
        return panel && panel->isVisible();
    }));
    const QDateTime start = QDateTime::currentDateTime();
    // Each round moves the clock one minute further from the same start.
    for (int minutes : {1, 2}) {
        // A later minute: the overview is drawn again around the same panel.
        AssetControlWorkspaceController::clock
            = [start, minutes] { return start.addSecs(60 * minutes); };
        awaitTask(controller.refreshDetailQuietly());
        // The guarded pointer still being set shows that it is the same widget and not a new one
        // of the same name.
        ASSERT_TRUE(awaitCondition([&] { return panel && panel->isVisible(); }));
    }
    EXPECT_EQ(builds, 1);
}

TEST_F(AssetControlScreenTest, TheTablesSelectLoadedBoxIsOneChangeOver200Rows)
{
    // The fleet is made larger before the window opens, so the first list already comes from it.
    fixture.fleet().regenerate(900);
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    controller.changeStatus(AssetControlStatus::all);
    settle();
    // Stops at 200 rows or at the last page, whichever comes first, so it cannot loop once no
    // cursor is left.
    while (controller.page()->items.size() < 200 && controller.page()->nextCursor)
        awaitTask(controller.loadMore());
    ASSERT_GE(controller.page()->items.size(), 200);
    controller.setTableView(true);
    ASSERT_TRUE(awaitCondition([&] { return workspace()->table()->isVisible(); }));
    int changes = 0;
    // Connected after all loading is done, so the counter sees only what the two toggles cause.
    QObject::connect(&controller, &AssetControlWorkspaceController::changed, [&] { ++changes; });
    workspace()->table()->toggleSelectLoaded();
    // One signal for the whole selection: one for each row would redraw the workspace at least 200
    // times.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.checked().size(), controller.page()->items.size());
    workspace()->table()->toggleSelectLoaded();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(controller.checked().isEmpty());
}

// Insights beside the list keep their result through a tab switch: it
// shows again once the session is checked, before any new reply.
TEST_F(AssetControlScreenTest, TheInspectorsInsightsKeepTheirResultThroughATabSwitch)
{
    open();
    clickCard(0);
    AssetControlAssetPage *inspector = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        inspector = named<AssetControlAssetPage>(u"asset-control-inspector-detail"_qs);
        return inspector && inspector->isVisible();
    }));
    NativeAssetInspector *frame = inspector->inspector();
    // Insights are asked for first without a delay, so that there is a result to keep.
    frame->setCurrentTab(NativeAssetInspectorTab::insights);
    NativeAssetInsightsPanel *insights = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        insights = inspector->findChild<NativeAssetInsightsPanel *>();
        return insights && insights->state().shown();
    }));
    // Every further reply takes longer than the result may take to show.
    auto &knobs = DemoPlatformFixture::instance().state().feature<DemoMapEndpoints>();
    // Set after the first result is shown. A new reply needs 4 seconds and the wait below allows
    // 2, so what shows again in time must be the kept result.
    knobs.delays.insert(u"/map-view/native-asset-insights/"_qs, 4s);
    frame->setCurrentTab(NativeAssetInspectorTab::overview);
    // Leaving the tab hides the result, which makes its return below something that can be
    // observed.
    ASSERT_TRUE(awaitCondition([&] { return !insights->state().shown(); }));
    frame->setCurrentTab(NativeAssetInspectorTab::insights);
    EXPECT_TRUE(awaitCondition([&] { return insights->state().shown() != nullptr; }, 2s));
    // Clearing affects later requests only; the one already held still runs its time, hence the
    // longer wait after it.
    knobs.delays.clear();
    // The held reply goes out before the platform is torn down.
    awaitCondition([&] { return !insights->state().loading(); }, 10s);
}

} // namespace
