/*
 * Checks when openStartupTabSet opens the chosen set of an account and when it declines. The set
 * comes from a store in a temporary folder, and the restoreTabs callback only records what it is
 * given. Declining shows as a false result and no new record.
 */
#include "app/saved_tabs/saved_tabs_startup.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "tests/app/map_preferences/preferences_test_support.h"
#include "tests/app/saved_tabs/saved_tabs_test_support.h"

#include <gtest/gtest.h>

namespace {

struct Opening
{
    QList<SavedTabEntry> tabs;
    std::optional<QString> selectedTabId;
};

QCoro::Task<void> record(std::shared_ptr<QList<Opening>> openings, QList<SavedTabEntry> tabs,
                         std::optional<QString> selected)
{
    openings->append({tabs, selected});
    co_return;
}

// For id "day" and 3 tabs this makes day0, day1 and day2 and selects day1, so that a selection
// lost on the way is not mistaken for the first tab. With fewer than two tabs nothing is selected.
SavedTabSet setWith(const QString &id, int tabs)
{
    SavedTabSet set;
    set.id = id;
    set.name = id;
    for (int i = 0; i < tabs; ++i) {
        SavedTabEntry entry;
        entry.id = id + QString::number(i);
        entry.title = entry.id;
        entry.url = QUrl(kOrigin.toString() + QStringLiteral("/reports/%1/").arg(i));
        set.tabs.append(entry);
    }
    if (tabs > 1)
        set.selectedTabId = set.tabs[1].id;
    return set;
}

} // namespace

TEST(SavedTabsStartupTest, TheStartupSetOpensOnlyWhenNothingWasRecoveredAndTheUserIsIdle)
{
    QTemporaryDir folder;
    SavedTabsStore store(nullptr, directoryAt(folder.path()));
    const SavedTabsAccount account = accountAt(kOrigin);
    SavedTabsDocument document;
    // The startup set is second in the list, so opening the first set instead of looking up the id
    // would fail.
    document.sets = {setWith(QStringLiteral("empty"), 0), setWith(QStringLiteral("day"), 3)};
    document.startupSetId = QStringLiteral("day");
    awaitTask(store.save(account, document));

    auto openings = std::make_shared<QList<Opening>>();
    bool idle = true;
    SavedTabsStartup startup;
    startup.store = &store;
    // Captured by reference, so changing idle later changes the answer of this same startup
    // object.
    startup.stillWanted = [&idle] { return idle; };
    startup.restoreTabs
        = [openings](SavedTabsAccount, QList<SavedTabEntry> tabs, std::optional<QString> selected,
                     std::function<bool()>) { return record(openings, tabs, selected); };

    // Each condition is tried alone: first the flag is false while the user is idle, then the flag
    // is true while the user is not.
    EXPECT_FALSE(awaitTask(openStartupTabSet(false, account, startup)));
    idle = false;
    EXPECT_FALSE(awaitTask(openStartupTabSet(true, account, startup)));
    EXPECT_TRUE(openings->isEmpty());

    idle = true;
    EXPECT_TRUE(awaitTask(openStartupTabSet(true, account, startup)));
    ASSERT_EQ(openings->size(), 1);
    EXPECT_EQ(openings->first().tabs, document.sets[1].tabs);
    EXPECT_EQ(openings->first().selectedTabId, QStringLiteral("day1"));

    // A start-up set without tabs, or an unreadable file, opens nothing and
    // says nothing.
    document.startupSetId = QStringLiteral("empty");
    awaitTask(store.save(account, document));
    EXPECT_FALSE(awaitTask(openStartupTabSet(true, account, startup)));
    // A user id of 0 must also end in a plain false, without an exception; the record still holds
    // just the one opening.
    SavedTabsAccount stranger = account;
    stranger.websiteUserId = 0;
    EXPECT_FALSE(awaitTask(openStartupTabSet(true, stranger, startup)));
    EXPECT_EQ(openings->size(), 1);
}
