#pragma once

#include "app/native_account/native_account_response.h"
#include "app/native_account/native_account_section.h"

#include <QString>
#include <QStringView>

#include <optional>

// The fixed facts of the four account sections the platform renders as pages
// of their own (permissions, qualifications, driver IDs, history): the page
// each reads, its query, where its changes go and what names a row.

// The section's page ("/users-2/grants/"); throws NativeAccountException
// "This account section is unavailable." for a section without one.
QString nativeAccountSectionPath(NativeAccountSection section);
// The query of the section's page for the website user `websiteUserId`;
// empty for a section without a page.
NativeAccountFields nativeAccountSectionQuery(NativeAccountSection section, qint64 websiteUserId);
// Where the section's "save" or "delete" is posted ("/users-2/grant/save/");
// throws NativeAccountException "This account section cannot be changed."
// for history, the other sections and any other action.
QString nativeAccountMutationPath(NativeAccountSection section, QStringView action);
// The form field that names a row to remove ("grant_id"); none for a
// section whose rows cannot be removed.
std::optional<QString> nativeAccountRowIdField(NativeAccountSection section);
// "Permissions", ...; "My account" for the sections drawn from the profile.
QString nativeAccountSectionTitle(NativeAccountSection section);
// The section view's add button ("Add permission"); none for history and
// the sections drawn from the profile.
std::optional<QString> nativeAccountAddLabel(NativeAccountSection section);
