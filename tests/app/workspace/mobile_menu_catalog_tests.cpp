// The compact menu's catalogue loading in the workspace state, with short
// timings: without a readable page it reads a hidden probe page, gives up
// after its time-out, reads again from a new document once the catalogue
// is no longer fresh, and ends with the workspace's account.
#include "app/config/config.h"
#include "app/navigation/navigation_catalog.h"
#include "app/workspace/mobile_menu_request.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Time-out, failed probe, deactivated workspace and forgotten catalogue are all expected to end a
// load with this one text.
const QString kError = QStringLiteral("Could not load your pages. Please try again.");

// Builds a complete catalogue with a single app, for a workspace that has a catalogue before it
// has read any page. The app's address is made from the same configured origin that is passed to
// the parser.
std::shared_ptr<const NavigationCatalog> someCatalog()
{
    const QString origin = CorvessenConfig::fromBuild().platformOrigin();
    const QJsonObject app {{QStringLiteral("id"), QStringLiteral("home")},
                           {QStringLiteral("name"), QStringLiteral("Dashboard")},
                           {QStringLiteral("url"), origin + QStringLiteral("/")},
                           {QStringLiteral("pages"), QJsonArray()}};
    const QJsonObject document {{QStringLiteral("version"), 1},
                                {QStringLiteral("complete"), true},
                                {QStringLiteral("apps"), QJsonArray {app}},
                                {QStringLiteral("favourites"), QJsonArray()},
                                {QStringLiteral("failedApps"), QJsonArray()}};
    return std::make_shared<const NavigationCatalog>(
        NavigationCatalog::fromJson(document, QUrl(origin)));
}

class MobileMenuCatalogTest : public ::testing::Test
{
protected:
    // Without an argument the state starts with no catalogue at all. Native features are switched
    // on because _openMobileMenuRequest returns null without them.
    std::unique_ptr<WebviewShellState>
    makeState(std::shared_ptr<const NavigationCatalog> bootCatalog = {})
    {
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.nativeFeatures = true;
        options.primaryNavigationCatalog = std::move(bootCatalog);
        auto state = std::make_unique<WebviewShellState>(std::move(options));
        // The time-out is half the freshness, so a read that fails after 300 ms leaves a gap in
        // which the menu is idle before the next read is due at 600 ms.
        state->_setNavigationTimings({.freshness = 600ms, .menuTimeout = 300ms, .pageRead = 300ms});
        return state;
    }

    // Returns a copy of the id, so a test can still name a probe after the request has let go of
    // it; the result is empty when there is no probe.
    static QString probeId(const MobileMenuRequest &request)
    {
        return request.probeTab ? request.probeTab->id : QString();
    }
};

} // namespace

TEST_F(MobileMenuCatalogTest, withoutAReadablePageAProbeIsReadAndItsTimeOutEndsTheLoad)
{
    const auto state = makeState();
    const auto request = state->_openMobileMenuRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(state->_openMobileMenuRequest(), nullptr) << "one menu at a time";
    EXPECT_TRUE(request->profile.isPrimary);
    EXPECT_TRUE(request->loading);
    ASSERT_TRUE(request->probeTab);
    EXPECT_FALSE(request->probeTab->offerNative);
    EXPECT_EQ(state->tab(probeId(*request)), nullptr) << "the probe is never a listed tab";
    // The one tab counted is the one the state starts with.
    EXPECT_EQ(state->openTabCount(), 1);
    EXPECT_EQ(request->probeTab->targetUrl, QUrl(CorvessenConfig::fromBuild().platformOrigin()));

    // The probe never reports here, so the 300 ms time-out ends the load; the 5 s are only a
    // generous limit for slow machines.
    ASSERT_TRUE(awaitCondition([&] { return !request->loading; }, 5s));
    EXPECT_EQ(request->error, kError);
    EXPECT_FALSE(request->probeTab);
    EXPECT_EQ(state->primaryNavigationCatalog(), nullptr);

    // "Try again" reads a new probe document.
    const int revision = state->revision();
    state->_startMobileMenuCatalog(request, true);
    EXPECT_TRUE(request->loading);
    EXPECT_TRUE(request->freshDocument);
    EXPECT_FALSE(request->error);
    ASSERT_TRUE(request->probeTab);
    EXPECT_GT(state->revision(), revision) << "the menu shows the load";
    state->_startMobileMenuCatalog(request, true);
    EXPECT_TRUE(request->loading) << "a start while loading changes nothing";
}

TEST_F(MobileMenuCatalogTest, aProbePageThatFailsEndsTheLoadAndAStaleReportDoesNot)
{
    const auto state = makeState();
    const auto request = state->_openMobileMenuRequest();
    ASSERT_TRUE(request && request->probeTab);
    const QString first = probeId(*request);

    state->_mobileMenuProbeFailed(QStringLiteral("no-such-probe"));
    // A reported failure takes effect after the frame, so the events have to run before the check;
    // without this the load would still look untouched even if the unknown id had been accepted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(request->loading);

    state->_mobileMenuProbeFailed(first);
    EXPECT_TRUE(request->loading) << "it ends after the frame";
    // The wait is kept shorter than the 300 ms menu time-out, so that the end of the load comes
    // from the reported failure.
    ASSERT_TRUE(awaitCondition([&] { return !request->loading; }, 200ms));
    EXPECT_EQ(request->error, kError);

    state->_startMobileMenuCatalog(request, true);
    ASSERT_TRUE(request->probeTab);
    // Each load's probe needs an id of its own, since the id is all that tells a late report about
    // the old probe from one about the new.
    EXPECT_NE(probeId(*request), first);
    state->_mobileMenuProbeFailed(first);
    QCoreApplication::processEvents();
    EXPECT_TRUE(request->loading) << "the old probe's failure is not the new one's";

    state->_closeMobileMenuRequest(request);
    EXPECT_EQ(state->_mobileMenu(), nullptr);
    EXPECT_FALSE(request->loading);
    EXPECT_FALSE(request->error) << "closing ends the request without error";
    EXPECT_FALSE(request->probeTab);
}

TEST_F(MobileMenuCatalogTest, aCatalogueIsReadAgainFromANewDocumentOnlyOnceItIsNoLongerFresh)
{
    const auto state = makeState(someCatalog());
    // The application has to count as active here, because a due refresh is held back while it is
    // in the background.
    state->_applicationStateChanged(Qt::ApplicationActive);
    // A catalogue nobody read in this workspace is not fresh.
    auto request = state->_openMobileMenuRequest();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->loading);
    EXPECT_TRUE(request->freshDocument);
    EXPECT_TRUE(request->probeTab);
    // Freshness counts from the start of a read, not from its success: the load is still running
    // and the catalogue already counts as fresh.
    EXPECT_TRUE(state->_navigationCatalogFresh(QStringLiteral("primary")));
    state->_closeMobileMenuRequest(request);
    ASSERT_NE(state->primaryNavigationCatalog(), nullptr) << "a failed read keeps the catalogue";

    // Within the freshness nothing is read.
    request = state->_openMobileMenuRequest();
    // This second opening has to come within 600 ms of the first one, or it would start a read of
    // its own.
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->loading);
    EXPECT_FALSE(request->probeTab);

    // In the background the due refresh waits for the application's return.
    state->_applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(awaitCondition(
        [&] { return !state->_navigationCatalogFresh(QStringLiteral("primary")); }, 5s));
    // The menu is open and the catalogue is stale, yet nothing loads while the application is
    // inactive.
    EXPECT_FALSE(request->loading);
    state->_applicationStateChanged(Qt::ApplicationActive);
    // The held-back read starts within the state change itself, so no events need to run before
    // this check.
    EXPECT_TRUE(request->loading);
    EXPECT_TRUE(request->freshDocument);
    ASSERT_TRUE(request->probeTab);

    // While the menu stays open, the catalogue is read again each time it
    // stops being fresh.
    ASSERT_TRUE(awaitCondition([&] { return !request->loading; }, 5s));
    EXPECT_EQ(request->error, kError);
    // No call starts this read: the one before failed at about 300 ms, and the open menu starts
    // another when the 600 ms run out.
    ASSERT_TRUE(awaitCondition([&] { return request->loading; }, 5s));
    EXPECT_TRUE(request->freshDocument);
}

TEST_F(MobileMenuCatalogTest, theAccountGoingOrTheCatalogueBeingForgottenEndsTheMenusLoad)
{
    const auto state = makeState();
    auto request = state->_openMobileMenuRequest();
    ASSERT_TRUE(request && request->loading);
    state->deactivateWorkspace();
    // Deactivation ends the load at once, without waiting for the time-out or the next frame.
    EXPECT_FALSE(request->loading);
    EXPECT_EQ(request->error, kError);
    EXPECT_FALSE(request->probeTab);
    // Starting the load had made the catalogue count as fresh; losing the account takes that back.
    EXPECT_FALSE(state->_navigationCatalogFresh(QStringLiteral("primary")));
    EXPECT_EQ(state->_mobileMenu(), request) << "the menu stays open with the error";
    // Only one menu can be open at a time, so the next opening would return null without this.
    state->_closeMobileMenuRequest(request);

    // Another account signs in: the primary catalogue is forgotten.
    WebviewShellOptions options = state->options();
    options.accountName = QStringLiteral("Demo Manager");
    // The first name is set before the menu opens, so that the later switch from one name to the
    // other is what ends the load.
    state->setOptions(options);
    request = state->_openMobileMenuRequest();
    ASSERT_TRUE(request && request->loading);
    options.accountName = QStringLiteral("Demo Admin");
    state->setOptions(options);
    EXPECT_FALSE(request->loading);
    EXPECT_EQ(request->error, kError);

    // The workspace goes with the menu open: nothing is left to fire.
    state->_startMobileMenuCatalog(request, true);
    // The test ends in the middle of a load on purpose: the state is destroyed while the time-out
    // and the probe are still pending.
    ASSERT_TRUE(request->loading);
}

TEST_F(MobileMenuCatalogTest, withoutNativeFeaturesNoMenuLoads)
{
    WebviewShellOptions options;
    options.config = CorvessenConfig::fromBuild();
    WebviewShellState state(std::move(options));
    // nativeFeatures is left at its default, and the refusal is the same null as for a menu that
    // is already open.
    EXPECT_EQ(state._openMobileMenuRequest(), nullptr);
}
