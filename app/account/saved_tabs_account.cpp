#include "app/account/saved_tabs_account.h"

QString SavedTabsAccount::accountNamespace() const
{
    if (const auto accountScope = scope())
        return accountScope->accountNamespace();
    // Not a usable account: still a namespace that names no valid one.
    return origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                           | QUrl::RemoveUserInfo)
        + QLatin1Char('|') + QString::number(websiteUserId);
}

SavedTabsAccountChange
SavedTabsAccountChange::between(const std::optional<SavedTabsAccount> &before,
                                const SavedTabsAccount &next)
{
    if (!before)
        return {.otherAccount = false, .rightsChanged = true};
    return {.otherAccount = before->accountNamespace() != next.accountNamespace(),
            .rightsChanged = before->isSuperuser != next.isSuperuser};
}

std::optional<AccountScope> SavedTabsAccount::scope() const
{
    return AccountScope::make(origin, websiteUserId, origin);
}
