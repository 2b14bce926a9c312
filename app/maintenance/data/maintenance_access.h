#pragma once

#include <QString>
#include <QStringList>

struct SavedTabsAccount;

// Whether the native maintenance screen is offered to `account` (none: no
// verified account): to superusers, and to the accounts whose e-mail,
// trimmed and lower-cased, is among `testAccounts` (the deployment's list,
// in lower case). It only decides what is offered: the platform checks the
// rights of every request.
bool canUseNativeMaintenance(const SavedTabsAccount *account, const QStringList &testAccounts);
