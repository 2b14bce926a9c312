/*
 * Decides from the account's superuser flag or its normalised e-mail whether the screen is
 * offered.
 */
#include "app/maintenance/data/maintenance_access.h"

#include "app/account/saved_tabs_account.h"

#include <algorithm>

bool canUseNativeMaintenance(const SavedTabsAccount *account, const QStringList &testAccounts)
{
    if (!account)
        return false;
    if (account->isSuperuser)
        return true;
    if (!account->email)
        return false;
    const QString email = account->email->trimmed().toLower();
    // An e-mail of blanks trims to nothing and is refused, whatever the list holds.
    return !email.isEmpty() && testAccounts.contains(email);
}
