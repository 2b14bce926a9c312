/*
 * Holds the decisions of the saved-tab dialogs as plain functions of their arguments, without
 * widgets. The dialogs call them to check input, label owners and build the final set, and show a
 * returned text as it is.
 */
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/saved_tabs/saved_tabs_dialogs.h"

#include <QStringList>
#include <QUuid>

namespace SavedTabsDialogRules {

std::optional<QString> requiredName(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Enter a name.");
    return std::nullopt;
}

QString userLabel(const SavedTabEntry *tab)
{
    // The target id alone decides: without it the answer is "You" even if a user name is present.
    // Target 42 with a blank name gives "User 42".
    if (!tab || !tab->targetWebsiteUserId)
        return QStringLiteral("You");
    if (tab->userName && !tab->userName->trimmed().isEmpty())
        return tab->userName->trimmed();
    return QStringLiteral("User ") + QString::number(*tab->targetWebsiteUserId);
}

std::optional<QUrl> pageAddress(const QString &text, const QUrl &origin)
{
    // Trimming forgives spaces around a pasted address; strict parsing then rejects malformed text
    // before the origin rule is asked.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !savedTabUrlIsAllowed(url, origin))
        return std::nullopt;
    return url;
}

SavedTabSet newSet(const QString &name, const QList<SavedTabEntry> &entries,
                   const std::optional<QString> &activeEntryId)
{
    SavedTabSet set;
    set.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    set.name = name.trimmed();
    set.tabs = entries;
    // The active tab may be one that was left out; its id would then name no tab, which
    // SavedTabSet::fromJson rejects. The first entry is taken instead, and an empty list gets no
    // selection.
    const bool activeIsHere = activeEntryId
        && std::any_of(entries.begin(), entries.end(),
                       [&](const SavedTabEntry &e) { return e.id == *activeEntryId; });
    if (activeIsHere)
        set.selectedTabId = activeEntryId;
    else if (!entries.isEmpty())
        set.selectedTabId = entries.first().id;
    return set;
}

// For 1 and 2 the result is "Not in this set: 1 native screen (tab sets hold platform pages only)
// and 2 pages without a reusable address."
QString leftOutNote(int nativeScreens, int pages)
{
    const auto count = [](int n, const char *one, const char *many) {
        return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
    };
    QStringList parts;
    if (nativeScreens > 0)
        parts.append(count(nativeScreens, "native screen", "native screens")
                     + QStringLiteral(" (tab sets hold platform pages only)"));
    if (pages > 0)
        parts.append(count(pages, "page", "pages") + QStringLiteral(" without a reusable address"));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Not in this set: ") + parts.join(QStringLiteral(" and ")) + u'.';
}

} // namespace SavedTabsDialogRules
