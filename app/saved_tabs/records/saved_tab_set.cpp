/*
 * Reads and writes one set, leaving each tab to SavedTabEntry. Reading first collects the tabs,
 * then checks the rules that span them, since unique ids and the selection can only be judged once
 * the whole list is known. An exception from a single tab rejects the entire set.
 */
#include "app/saved_tabs/records/saved_tab_set.h"

#include "app/saved_tabs/records/saved_tabs_format_exception.h"
#include "app/saved_tabs/records/saved_tabs_json.h"
#include "app/storage/ordered_json.h"

#include <QJsonDocument>
#include <QSet>

SavedTabSet SavedTabSet::fromJson(const QJsonObject &json)
{
    SavedTabSet set;
    // The size limit is enforced before the first tab is parsed.
    for (const QJsonValue &tab : SavedTabsJson::list(json, u"tabs", kMaxTabs, u"tabs")) {
        if (!tab.isObject())
            throw SavedTabsFormatException(QStringLiteral("Invalid saved tab data."));
        set.tabs.append(SavedTabEntry::fromJson(tab.toObject()));
    }
    set.selectedTabId = SavedTabsJson::optionalText(json, u"selected_tab_id", SavedTabEntry::kMaxId,
                                                    u"selected tab");
    QSet<QString> ids;
    for (const SavedTabEntry &tab : std::as_const(set.tabs))
        ids.insert(tab.id);
    // The QSet drops duplicates, so tab ids a, b, a leave 2 ids for 3 tabs and throw. A set
    // without tabs passes only when it also has no selection.
    if (ids.size() != set.tabs.size() || (set.selectedTabId && !ids.contains(*set.selectedTabId)))
        throw SavedTabsFormatException(QStringLiteral("Invalid saved tab selection."));
    set.id = SavedTabsJson::text(json, u"id", kMaxId, u"set identifier");
    set.name = SavedTabsJson::text(json, u"name", kMaxName, u"set name");
    return set;
}

QByteArray SavedTabSet::toJsonText() const
{
    QList<QByteArray> encodedTabs;
    encodedTabs.reserve(tabs.size());
    for (const SavedTabEntry &tab : tabs)
        encodedTabs.append(tab.toJsonText());
    OrderedJsonMembers members {
        {QStringLiteral("id"), jsonString(id)},
        {QStringLiteral("name"), jsonString(name)},
        {QStringLiteral("tabs"), jsonArrayOf(encodedTabs)},
    };
    if (selectedTabId)
        members.append({QStringLiteral("selected_tab_id"), jsonString(*selectedTabId)});
    return orderedJsonObject(members);
}

QJsonObject SavedTabSet::toJson() const
{
    return QJsonDocument::fromJson(toJsonText()).object();
}
