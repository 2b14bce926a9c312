/*
 * Runs the compact navigation against a real workspace state and real widgets: the stored bottom
 * navigation choice, the inputs for the tab switcher, the host toolbar's description and the
 * docking of the map toolbar. The state gathers its tabs and panes into plain inputs, and a rising
 * revision tells that the workspace must be rebuilt. For the map toolbar, docks publish to a
 * shared controller that keeps one owner, and a placeholder in the strip supplies the place.
 * Notifications arrive through the event loop, so the tests process events or wait for a condition
 * before they check.
 */
#include "app/config/config.h"
#include "app/navigation/compact/duo_workspace_actions.h"
#include "app/navigation/compact/mobile_bottom_navigation_preference.h"
#include "app/navigation/compact/mobile_workspace_tabs_model.h"
#include "app/workspace/native_map_tab_toolbar_controller.h"
#include "app/workspace/native_map_tab_toolbar_dock.h"
#include "app/workspace/native_map_tab_toolbar_target.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/support/async.h"
#include "toolkit/engine/ui_engine.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

std::unique_ptr<WebviewShellState> makeState()
{
    WebviewShellOptions options;
    options.config = CorvessenConfig::fromBuild();
    options.onAppHome = [] {};
    return std::make_unique<WebviewShellState>(std::move(options));
}

// Opens tabs until the state holds count of them and does nothing if it already does. The page
// number is the number of tabs so far, so the addresses differ: with one tab open the next is
// /page/1/. The loop relies on openTab() raising the count.
void openTabs(WebviewShellState &state, int count)
{
    const QString origin = CorvessenConfig::fromBuild().platformOrigin();
    while (state.openTabCount() < count)
        state.openTab(QUrl(origin + QStringLiteral("/page/%1/").arg(state.openTabCount())));
}

QStringList actionIds(const QList<DuoToolbarAction> &actions)
{
    QStringList result;
    for (const DuoToolbarAction &action : actions)
        result.append(action.id);
    return result;
}

} // namespace

// The workspace's switch starts from the choice stored at the last run.
TEST(CompactShellTest, theWorkspaceReadsTheStoredBottomNavigationChoiceBack)
{
    UiEngine engine;
    // The engine is the parent and deletes the keychain. It is registered and filled before the
    // state is made, so that the first read finds "false".
    auto *keychain = new KeychainSecureStorage(&engine);
    engine.registerPlugin(keychain);
    awaitTask(keychain->write(MobileBottomNavigationPreference::kKey, "false"));

    auto state = makeState();
    // Taken before the preference is first asked for, so the change brought by the restore is sure
    // to count as a rise.
    const int revision = state->revision();
    MobileBottomNavigationPreference &preference = state->_bottomNavigationPref();
    // The switch starts on and the stored value arrives later, hence a wait instead of a direct
    // check.
    ASSERT_TRUE(awaitCondition([&] { return !preference.enabled(); }, 10s));
    EXPECT_GT(state->revision(), revision);
    EXPECT_EQ(&state->_bottomNavigationPref(), &preference);

    state->_setBottomNavigation(true);
    ASSERT_TRUE(awaitCondition([&] { return !preference.writing(); }, 10s));
    EXPECT_EQ(awaitTask(keychain->read(MobileBottomNavigationPreference::kKey)), "true");
    // The keychain is shared with other tests, so the key must not stay behind.
    awaitTask(keychain->remove(MobileBottomNavigationPreference::kKey));
}

TEST(CompactShellTest, theTabSwitcherOffersSplitsInAWideSinglePaneAndMergeWithTwoPanes)
{
    auto state = makeState();
    openTabs(*state, 3);
    // One below the width of 840 from which a split is offered, so canSplit is false although
    // there is just one pane.
    MobileWorkspaceTabsInputs inputs = state->_mobileTabsInputs(839);
    EXPECT_EQ(inputs.tabs.size(), 3);
    EXPECT_EQ(inputs.selectedTabId, state->selectedTab()->id);
    EXPECT_FALSE(inputs.canSplit);
    EXPECT_FALSE(inputs.severalPanes);
    EXPECT_FALSE(inputs.offersMerge);
    EXPECT_FALSE(inputs.offersSaveTab);

    inputs = state->_mobileTabsInputs(840);
    EXPECT_TRUE(inputs.canSplit);
    EXPECT_EQ(inputs.canSplitNow(), true);

    // These inputs were made before the split and are kept on purpose: their canSplit is a
    // snapshot, while canSplitNow asks the state again and changes its answer.
    ASSERT_TRUE(state->splitTab(inputs.tabs.last().id, WorkspaceSplitEdge::right));
    EXPECT_EQ(inputs.canSplitNow(), false) << "the live answer follows the panes";
    inputs = state->_mobileTabsInputs(1200);
    EXPECT_FALSE(inputs.canSplit);
    EXPECT_TRUE(inputs.severalPanes);
    EXPECT_TRUE(inputs.offersMerge);
    const MobileWorkspaceTabsModel model(inputs);
    // With two panes the four split entries are gone, which leaves moving to the other pane and
    // merging.
    EXPECT_EQ(model.menuEntries(1200).size(), 2);
}

TEST(CompactShellTest, theHostToolbarDescribesTheShownTab)
{
    auto state = makeState();
    openTabs(*state, 2);
    const WebviewShellState::DuoToolbarDescription description
        = state->_duoDescription(WebviewShellState::primaryViewId);
    const WebviewTab *tab = state->shownTab(WebviewShellState::primaryViewId);
    ASSERT_TRUE(tab);
    EXPECT_EQ(description.title, tab->status.title);
    EXPECT_EQ(description.identity, tab->id + "|");
    const QStringList shown = actionIds(description.actions);
    // The ends of the list are checked and not the whole, because the back button comes and goes
    // with the tab's history state.
    EXPECT_EQ(shown.mid(0, 3), (QStringList {"menu", "tabs", "home"}));
    EXPECT_EQ(shown.last(), "profile");
    // Compared with the state's own answer, so the test holds whether or not the tab can go back.
    EXPECT_EQ(shown.contains("back"), state->backPresentation(tab).enabled);
    EXPECT_EQ(description.actions[1].badge, 2);
}

// --- Map toolbar dock ---------------------------------------------------------

TEST(NativeMapTabToolbarControllerTest, placementsAreToldOncePerFrameAndOnlyWhenTheyShowNew)
{
    NativeMapTabToolbarController controller;
    int notified = 0;
    controller.addListener(&controller, [&] { ++notified; });
    // Owners are told apart by address alone, so two plain ints can stand for two docks.
    int first = 0;
    int second = 0;

    // Three calls before events are processed become one notification. The last of them repeats
    // the second and adds nothing.
    controller.publish(&first, QStringLiteral("Fleet"), false);
    controller.publish(&first, QStringLiteral("Fleet"), true);
    controller.publish(&first, QStringLiteral("Fleet"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(controller.visible());
    EXPECT_EQ(controller.label(), "Fleet");

    controller.publish(&second, QStringLiteral("Fleet"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 1) << "a new owner alone draws nothing new";
    EXPECT_EQ(controller.owner(), &second);

    // The first owner was replaced above, so its clear() has no effect.
    controller.clear(&first);
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller.visible()) << "an older dock cannot clear a newer one's placement";
    // The new rectangle brings the count to 2; repeating it within the same frame adds nothing.
    controller._updateTargetRect(QRectF(10, 4, 224, 36));
    controller._updateTargetRect(QRectF(10, 4, 224, 36));
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 2);

    controller.clear(&second);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.visible());
    EXPECT_EQ(notified, 3);

    // After dispose() both calls are ignored: the toolbar stays hidden, the last rectangle is
    // kept, and a late call from a dock does no harm.
    controller.dispose();
    controller.publish(&first, QStringLiteral("Fleet"), true);
    controller._updateTargetRect(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.visible());
    EXPECT_EQ(controller.targetRect(), QRectF(10, 4, 224, 36));
}

TEST(NativeMapTabToolbarControllerTest, onlyAFullyShownPlaceholderTakesTheToolbar)
{
    QWidget overlay;
    overlay.resize(800, 100);
    auto *strip = new QWidget(&overlay);
    // The strip is narrower than the overlay, so a target can leave the strip and still lie inside
    // the window. At 200 the target ends at 424, within 500.
    strip->setGeometry(0, 0, 500, 52);
    auto *target = new QWidget(strip);
    target->setGeometry(200, 8, 224, 36);
    overlay.show();
    EXPECT_EQ(nativeMapTabToolbarTargetRect(target, &overlay), QRectF(200, 8, 224, 36));

    // Now it ends at 524, 24 past the strip's edge, and a partly cut placeholder counts as none.
    target->move(300, 8);
    EXPECT_EQ(nativeMapTabToolbarTargetRect(target, &overlay), std::nullopt)
        << "partly scrolled out of the strip";
    target->move(200, 8);

    auto *effect = new QGraphicsOpacityEffect(strip);
    // A nearly invisible strip still has a place for the toolbar; it is lost at an opacity of
    // exactly 0.
    effect->setOpacity(0.001);
    strip->setGraphicsEffect(effect);
    EXPECT_TRUE(nativeMapTabToolbarTargetRect(target, &overlay));
    effect->setOpacity(0);
    EXPECT_EQ(nativeMapTabToolbarTargetRect(target, &overlay), std::nullopt);
    // Removing the effect also deletes it, so the pointer must not be used after this.
    strip->setGraphicsEffect(nullptr);

    // A stacked widget shows its current page, at first the one added first. The target on the
    // other page is hidden until the page is switched, then its place is given in overlay
    // coordinates: y is 52, where the stack begins.
    auto *stack = new QStackedWidget(&overlay);
    stack->setGeometry(0, 52, 800, 48);
    auto *shown = new QWidget;
    auto *behind = new QWidget;
    stack->addWidget(shown);
    stack->addWidget(behind);
    auto *inStack = new QWidget(behind);
    inStack->setGeometry(0, 0, 224, 36);
    stack->show();
    EXPECT_EQ(nativeMapTabToolbarTargetRect(inStack, &overlay), std::nullopt);
    stack->setCurrentWidget(behind);
    EXPECT_EQ(nativeMapTabToolbarTargetRect(inStack, &overlay), QRectF(0, 52, 224, 36));
}

TEST(NativeMapTabToolbarControllerTest, onlyTheActiveOwnerDocksAndOnlyOverAWholePlaceholder)
{
    NativeMapTabToolbarController controller;
    QWidget window;
    window.resize(800, 300);
    auto *strip = new QWidget(&window);
    strip->setGeometry(0, 0, 800, 52);
    auto *target = new NativeMapTabToolbarTarget(&controller, strip);
    target->move(200, 8);
    // Makes a screen that fills the window below the strip. The window owns it.
    const auto screen = [&] {
        auto *widget = new QWidget(&window);
        widget->setGeometry(0, 52, 800, 248);
        return widget;
    };
    QWidget *first = screen();
    auto *firstDock = new NativeMapTabToolbarDock(&controller, first, new QWidget);
    QWidget *second = screen();
    auto *secondDock = new NativeMapTabToolbarDock(&controller, second, new QWidget);
    int hidden = 0;
    secondDock->setOnHidden([&] { ++hidden; });
    window.show();
    // True when the dock reports itself shown and its box is visible exactly over the placeholder.
    // The strip starts at the window's corner, so the target's position in it is also its position
    // in the window.
    const auto over = [&](const NativeMapTabToolbarDock *dock) {
        return dock->shown() && dock->box()->isVisible()
            && dock->box()->geometry() == QRect(200, 8, 224, 36);
    };

    // Nothing is meant to happen here, so there is no condition to wait for. The pause gives an
    // unwanted docking time to show.
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_FALSE(firstDock->shown()) << "an inactive dock stays off the strip";
    firstDock->setActive(true);
    ASSERT_TRUE(awaitCondition([&] { return over(firstDock); }));

    // The map shown last takes the place; the other gives its toolbar back.
    secondDock->setActive(true);
    ASSERT_TRUE(awaitCondition([&] { return over(secondDock) && !firstDock->shown(); }));
    EXPECT_FALSE(firstDock->box()->isVisible());

    // An older dock's end leaves the newer one's placement.
    delete first;
    // The first screen and its dock are gone, so firstDock must not be used below. The pause lets
    // a late clear() take effect, if there were one.
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_TRUE(over(secondDock));

    // Partly out of the strip: no place, and the toolbar's hidden step runs once.
    target->move(700, 8);
    // At 700 the placeholder would end at 924, beyond the strip's 800.
    ASSERT_TRUE(awaitCondition([&] { return !secondDock->shown() && hidden == 1; }));
    EXPECT_FALSE(secondDock->box()->isVisible());
    // The dock stayed active, so it returns once the placeholder is whole again, without another
    // setActive().
    target->move(200, 8);
    ASSERT_TRUE(awaitCondition([&] { return over(secondDock); }));

    // Its tab hidden, the map leaves the strip and the strip's place empties.
    secondDock->setActive(false);
    ASSERT_TRUE(awaitCondition([&] { return !controller.visible() && !secondDock->shown(); }));
    // One more than before: the step runs once for each time the toolbar leaves the strip.
    EXPECT_EQ(hidden, 2);
}

TEST(NativeMapTabToolbarControllerTest, theWorkspaceRebuildsWhenTheDockedToolbarMoves)
{
    auto state = makeState();
    int owner = 0;
    // Taken before reposition(), whose notification reaches the state later; without the wait the
    // rise could be missed.
    const int revision = state->revision();
    state->nativeMapToolbar().reposition();
    ASSERT_TRUE(awaitCondition([&] { return state->revision() > revision; }, 5s));
    const int moved = state->revision();
    // An owner with no label and nothing visible equals what the controller already shows, so the
    // revision must stay and the workspace is spared a rebuild.
    state->nativeMapToolbar().publish(&owner, std::nullopt, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->revision(), moved) << "nothing the strips draw changed";
}
