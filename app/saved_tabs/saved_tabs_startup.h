#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/saved_tabs/records/saved_tab_set.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SavedTabsStore;

// What the start-up tab set needs of the boot screen.
struct SavedTabsStartup
{
    SavedTabsStore *store = nullptr;
    // The boot screen is still idle: nothing was navigated, pushed or shown
    // since start-up began. Asked after every wait.
    std::function<bool()> stillWanted;
    // Opens a set's tabs in the workspace (the boot screen's tab-set opening,
    // which verifies the account again), stopping once `stillWanted` fails.
    std::function<QCoro::Task<void>(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                                    std::optional<QString> selectedTabId,
                                    std::function<bool()> stillWanted)>
        restoreTabs;
};

// After the workspace recovery at start-up: when `nothingRecovered`, opens
// the account's start-up set if it has tabs. True when a set was opened.
// Start-up stays quiet: every failure is dropped, and the user's own
// navigation (stillWanted) wins.
QCoro::Task<bool> openStartupTabSet(bool nothingRecovered, SavedTabsAccount account,
                                    SavedTabsStartup startup);
