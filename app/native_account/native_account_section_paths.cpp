/*
 * Maps an account section to fixed strings through one switch per question: page path, query,
 * change path, row id field, title and add label. The functions hold no state and do no I/O, so
 * callers may use them in any order. Sections without a page of their own fall to each default
 * branch, which throws for paths and returns an empty or generic value elsewhere. Because of those
 * defaults the compiler will not point out a forgotten section, so a new one has to be added to
 * every switch that applies to it.
 */
#include "app/native_account/native_account_section_paths.h"

#include "app/native_account/native_account_exception.h"

namespace {

// The word of a section's change paths; none for one that cannot change.
std::optional<QString> changeWord(NativeAccountSection section)
{
    // These words are singular while the page paths are plural, so a change path cannot be derived
    // from nativeAccountSectionPath: permissions are read at "/users-2/grants/" but saved under
    // "/users-2/grant/".
    switch (section) {
    case NativeAccountSection::permissions:
        return QStringLiteral("grant");
    case NativeAccountSection::qualifications:
        return QStringLiteral("qualification");
    case NativeAccountSection::driverIds:
        return QStringLiteral("driver-id");
    default:
        return std::nullopt;
    }
}

} // namespace

QString nativeAccountSectionPath(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::permissions:
        return QStringLiteral("/users-2/grants/");
    case NativeAccountSection::qualifications:
        return QStringLiteral("/users-2/qualifications/");
    case NativeAccountSection::driverIds:
        return QStringLiteral("/users-2/driver-ids/");
    case NativeAccountSection::history:
        return QStringLiteral("/website-user-history/");
    default:
        throw NativeAccountException(QStringLiteral("This account section is unavailable."));
    }
}

NativeAccountFields nativeAccountSectionQuery(NativeAccountSection section, qint64 websiteUserId)
{
    const QString id = QString::number(websiteUserId);
    switch (section) {
    case NativeAccountSection::permissions:
        // The key for the user differs by page: "user_id" under "/users-2/", but "website_user_id"
        // for history.
        return {{QStringLiteral("user_id"), id},
                {QStringLiteral("hide_account"), QStringLiteral("1")}};
    case NativeAccountSection::qualifications:
    case NativeAccountSection::driverIds:
        return {{QStringLiteral("user_id"), id}};
    case NativeAccountSection::history:
        return {{QStringLiteral("website_user_id"), id}};
    default:
        return {};
    }
}

QString nativeAccountMutationPath(NativeAccountSection section, QStringView action)
{
    const std::optional<QString> word = changeWord(section);
    // The word is tested before it is dereferenced below. The action is compared exactly, so
    // "Save" or an empty action throws just as history does. For driver IDs and "delete" the
    // result is "/users-2/driver-id/delete/".
    if (!word || (action != u"save" && action != u"delete"))
        throw NativeAccountException(QStringLiteral("This account section cannot be changed."));
    return QStringLiteral("/users-2/") + *word + QLatin1Char('/') + action.toString()
        + QLatin1Char('/');
}

std::optional<QString> nativeAccountRowIdField(NativeAccountSection section)
{
    // Has a value for the same three sections as changeWord; the two must stay in step, or a row
    // could be named for removal without a path to post it to.
    switch (section) {
    case NativeAccountSection::permissions:
        return QStringLiteral("grant_id");
    case NativeAccountSection::qualifications:
        return QStringLiteral("qual_id");
    case NativeAccountSection::driverIds:
        return QStringLiteral("driverid_id");
    default:
        return std::nullopt;
    }
}

QString nativeAccountSectionTitle(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::permissions:
        return QStringLiteral("Permissions");
    case NativeAccountSection::qualifications:
        return QStringLiteral("Qualifications");
    case NativeAccountSection::driverIds:
        return QStringLiteral("Driver IDs");
    case NativeAccountSection::history:
        return QStringLiteral("History");
    default:
        return QStringLiteral("My account");
    }
}

std::optional<QString> nativeAccountAddLabel(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::permissions:
        return QStringLiteral("Add permission");
    case NativeAccountSection::qualifications:
        return QStringLiteral("Add qualification");
    case NativeAccountSection::driverIds:
        return QStringLiteral("Add driver ID");
    default:
        return std::nullopt;
    }
}
