#pragma once

#include "app/account/saved_tabs_account.h"

#include <QByteArray>
#include <QUrl>

// Reads a 200 reply of "/app-session/": the body decoded by its declared
// character set (UTF-8 for "application/json" without one, Latin-1 when the
// type names none), a JSON object with a "website_user_id" integer above 0,
// a non-blank "name", a boolean "is_superuser", "is_isolated" exactly false
// and an optional string or null "email"; other members are ignored.
// Throws SavedTabsAccountException "The platform could not confirm your own
// account for saved tabs." for anything else.
SavedTabsAccount readSavedTabsAccountReply(const QByteArray &body, const QByteArray &contentType,
                                           const QUrl &origin);
