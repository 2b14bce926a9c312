#include "app/saved_tabs/saved_tabs_startup.h"

#include "app/saved_tabs/saved_tabs_store.h"

QCoro::Task<bool> openStartupTabSet(bool nothingRecovered, SavedTabsAccount account,
                                    SavedTabsStartup startup)
{
    if (!nothingRecovered || !startup.store || !startup.restoreTabs)
        co_return false;
    const auto wanted = [&startup] { return !startup.stillWanted || startup.stillWanted(); };
    if (!wanted())
        co_return false;
    try {
        const SavedTabsDocument document = co_await startup.store->load(account);
        if (!wanted() || !document.startupSetId)
            co_return false;
        const SavedTabSet *set = document.set(*document.startupSetId);
        if (!set || set->tabs.isEmpty())
            co_return false;
        const SavedTabSet chosen = *set;
        QCoro::Task<void> opening
            = startup.restoreTabs(account, chosen.tabs, chosen.selectedTabId, startup.stillWanted);
        co_await std::move(opening);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}
