/*
 * Checks how the workspace shell turns open tabs into saved entries and back. Tabs are made by
 * hand with the status a page would have reported, so the checks do not depend on a page load.
 * captureTabs filters the tabs into a snapshot and counts what it leaves out; restoreSavedTabs
 * goes the other way and opens or reuses a tab for each entry it can.
 */
#include "app/config/config.h"
#include "app/workspace/webview_shell_state.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

namespace {

// Uses the same config as makeState, so these addresses lie on the state's own platform. On
// another host they would fail the address rule.
QUrl platformUrl(const QString &pathAndQuery)
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + pathAndQuery);
}

std::unique_ptr<WebviewShellState> makeState()
{
    WebviewShellOptions options;
    options.config = CorvessenConfig::fromBuild();
    return std::make_unique<WebviewShellState>(std::move(options));
}

// A web tab whose page reported `url`, restorable or not.
WebviewTab *addPage(WebviewShellState &state, const QString &path, bool restorable = true,
                    WebSessionProfile profile = WebSessionProfile::primary())
{
    auto tab = state._makeTab({.targetUrl = platformUrl(path), .profile = profile});
    tab->status.url = platformUrl(path);
    // The tab character in the title has to come out of the capture as an ordinary space: "Page
    // /reports/".
    tab->status.title = QStringLiteral("Page\t") + path;
    tab->status.restorable = restorable;
    state.setState([&] { state._addExpressDestination(tab); });
    return tab.get();
}

SavedTabEntry entry(const QString &id, const QString &path)
{
    SavedTabEntry made;
    made.id = id;
    made.title = QStringLiteral("Entry ") + id;
    made.url = platformUrl(path);
    return made;
}

// A page in this profile must be captured with its owner: the user id 42, the label and the accent
// colour come back as targetWebsiteUserId, userName and colour.
WebSessionProfile isolatedProfile()
{
    return WebSessionProfile {
        .id = QStringLiteral("isolated-1"),
        .isPrimary = false,
        .websiteUserId = 42,
        .label = QStringLiteral("Dana"),
        .email = QStringLiteral("dana@example.com"),
        .accentColor = QColor::fromRgba(0xFF00AA00),
    };
}

} // namespace

TEST(SavedTabsShellTest, CaptureKeepsOnlyReusablePagesAndCountsTheRest)
{
    auto state = makeState();
    const QString kept = addPage(*state, QStringLiteral("/reports/"))->id;
    addPage(*state, QStringLiteral("/orders/submit/"), false);
    // Marked restorable, yet left out because of its login path. The flag and the address rule
    // both have to agree before a page is kept.
    addPage(*state, QStringLiteral("/login/"));
    WebviewTab *isolated = addPage(*state, QStringLiteral("/fleet/"), true, isolatedProfile());
    auto map = state->_makeTab({.native = NativeTabRequest(QStringLiteral("map"), {})});
    state->setState([&] { state->_addExpressDestination(map); });
    state->selectTab(kept);

    const SavedTabsSnapshot snapshot = state->captureTabs();
    ASSERT_EQ(snapshot.entries.size(), 2);
    // Takes off the two captured pages and the native map; the other visible tabs are the skipped
    // ones. With just the five tabs added here that is 5 - 3 = 2, and counting from the state also
    // covers a tab it may start with.
    EXPECT_EQ(snapshot.skipped, int(state->visibleTabs().size()) - 3) << "web pages only";
    EXPECT_EQ(snapshot.nativeLeftOut, 1);
    EXPECT_EQ(snapshot.entries[0].title, QStringLiteral("Page /reports/"));
    EXPECT_EQ(snapshot.selectedEntryId, snapshot.entries[0].id);
    EXPECT_FALSE(snapshot.entries[0].targetWebsiteUserId.has_value());
    EXPECT_EQ(snapshot.entries[1].targetWebsiteUserId, 42);
    EXPECT_EQ(snapshot.entries[1].userName, QStringLiteral("Dana"));
    EXPECT_EQ(snapshot.entries[1].colour, 0xFF00AA00u);
    // Every capture gives its entries new ids, so sets saved twice from the same tabs do not share
    // them.
    EXPECT_NE(state->captureTabs().entries[0].id, snapshot.entries[0].id);

    state->selectTab(isolated->id);
    EXPECT_EQ(state->captureSelectedTab().entries.size(), 1);
    // Once its session has failed, the tab can no longer be saved, although the same address was
    // captured just before.
    state->pageOptionsFor(*isolated, true).onSessionError(QStringLiteral("ended"));
    EXPECT_TRUE(state->captureSelectedTab().entries.isEmpty());
    EXPECT_FALSE(state->canSaveCurrentTab());
}

TEST(SavedTabsShellTest, RestoreReusesOpenPagesAndReportsWhatCannotOpen)
{
    auto state = makeState();
    const QString open = addPage(*state, QStringLiteral("/reports/"))->id;
    const int before = state->openTabCount();
    SavedTabEntry foreign = entry(QStringLiteral("f1"), QStringLiteral("/fleet/"));
    foreign.targetWebsiteUserId = 77;
    foreign.userName = QStringLiteral("Sam");
    SavedTabEntry foreignAgain = entry(QStringLiteral("f2"), QStringLiteral("/map/"));
    foreignAgain.targetWebsiteUserId = 77;
    // Here a opens a tab, b reuses that tab because the address is the same, and c reuses the
    // /reports/ tab from before. The address of d may not be reopened, and the last two need a
    // session for user 77. That makes 1 opened and 2 reused.
    const QList<SavedTabEntry> set {
        entry(QStringLiteral("a"), QStringLiteral("/orders/")),
        entry(QStringLiteral("b"), QStringLiteral("/orders/")),
        entry(QStringLiteral("c"), QStringLiteral("/reports/")),
        entry(QStringLiteral("d"), QStringLiteral("/logout/")),
        foreign,
        foreignAgain,
    };
    const SavedTabsRestoreResult result
        = awaitTask(state->restoreSavedTabs(set, QStringLiteral("d")));
    EXPECT_EQ(result.opened, 1);
    EXPECT_EQ(result.reused, 2);
    // The two entries for user 77 fail for the same reason and share one message, so two messages
    // cover three failures.
    EXPECT_EQ(result.messages,
              QStringList({QStringLiteral("Entry d: this page address cannot be reopened."),
                           QStringLiteral("Sam: This build does not support isolated user "
                                          "sessions.")}));
    EXPECT_EQ(state->openTabCount(), before + 1);
    // The selected entry failed: the first restored entry's tab is selected.
    EXPECT_EQ(state->selectedTab()->targetUrl, platformUrl(QStringLiteral("/orders/")));

    // Receives the tab chosen for each entry id. It is passed by pointer and must outlive the
    // restore, which awaitTask sees to by finishing it first.
    QHash<QString, QString> resolution;
    const SavedTabsRestoreResult twice
        = state->_restoreSavedTabs({entry(QStringLiteral("x"), QStringLiteral("/new/")),
                                    entry(QStringLiteral("y"), QStringLiteral("/new/"))},
                                   {.preserveDuplicates = true, .resolution = &resolution});
    // With preserveDuplicates the same address opens twice, where the restore above reused the
    // first tab.
    EXPECT_EQ(twice.opened, 2);
    EXPECT_NE(resolution.value(QStringLiteral("x")), resolution.value(QStringLiteral("y")));
    EXPECT_EQ(state->tab(open)->id, open);
}

TEST(SavedTabsShellTest, AChainedRestoreWaitsForTheOneBefore)
{
    auto state = makeState();
    QCoro::Task<SavedTabsRestoreResult> first
        = state->restoreSavedTabs({entry(QStringLiteral("a"), QStringLiteral("/one/"))}, {});
    // Started before the first restore has been awaited. Its own tab ends up selected, so the
    // later request has the last word even though its task is awaited first.
    QCoro::Task<SavedTabsRestoreResult> second
        = state->restoreSavedTabs({entry(QStringLiteral("b"), QStringLiteral("/two/"))}, {});
    EXPECT_EQ(awaitTask(std::move(second)).opened, 1);
    EXPECT_EQ(awaitTask(std::move(first)).opened, 1);
    EXPECT_EQ(state->selectedTab()->targetUrl, platformUrl(QStringLiteral("/two/")));
}
