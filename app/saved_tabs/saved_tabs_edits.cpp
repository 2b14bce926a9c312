#include "app/saved_tabs/saved_tabs_edits.h"

#include <QUuid>

namespace SavedTabsEdits {

namespace {

template<typename T> QList<T> moved(QList<T> list, int index, int delta)
{
    const int target = index + delta;
    if (index < 0 || index >= list.size() || target < 0 || target >= list.size())
        return list;
    list.move(index, target);
    return list;
}

const SavedTabSet *setIn(const SavedTabsDocument &document, const QString &setId)
{
    return document.set(setId);
}

} // namespace

SavedTabsDocument appendSet(const SavedTabsDocument &document, const QString &name)
{
    SavedTabsDocument result = document;
    SavedTabSet set;
    set.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    set.name = name;
    result.sets.append(set);
    return result;
}

SavedTabsDocument replaceSet(const SavedTabsDocument &document, const SavedTabSet &set)
{
    SavedTabsDocument result = document;
    for (SavedTabSet &existing : result.sets) {
        if (existing.id == set.id)
            existing = set;
    }
    if (set.tabs.isEmpty() && result.startupSetId == set.id)
        result.startupSetId.reset();
    return result;
}

SavedTabsDocument renameSet(const SavedTabsDocument &document, const QString &setId,
                            const QString &name)
{
    const SavedTabSet *set = setIn(document, setId);
    if (!set)
        return document;
    SavedTabSet renamed = *set;
    renamed.name = name;
    return replaceSet(document, renamed);
}

SavedTabsDocument moveSet(const SavedTabsDocument &document, int index, int delta)
{
    SavedTabsDocument result = document;
    result.sets = moved(result.sets, index, delta);
    return result;
}

SavedTabsDocument deleteSet(const SavedTabsDocument &document, const QString &setId)
{
    SavedTabsDocument result = document;
    result.sets.removeIf([&](const SavedTabSet &set) { return set.id == setId; });
    if (result.startupSetId == setId)
        result.startupSetId.reset();
    return result;
}

SavedTabsDocument toggleStartup(const SavedTabsDocument &document, const QString &setId)
{
    SavedTabsDocument result = document;
    if (result.startupSetId == setId)
        result.startupSetId.reset();
    else
        result.startupSetId = setId;
    return result;
}

SavedTabsDocument putTab(const SavedTabsDocument &document, const QString &setId,
                         const SavedTabEntry &entry)
{
    const SavedTabSet *found = setIn(document, setId);
    if (!found)
        return document;
    SavedTabSet set = *found;
    const auto existing
        = std::find_if(set.tabs.begin(), set.tabs.end(),
                       [&](const SavedTabEntry &tab) { return tab.id == entry.id; });
    if (existing == set.tabs.end())
        set.tabs.append(entry);
    else
        *existing = entry;
    if (!set.selectedTabId)
        set.selectedTabId = entry.id;
    return replaceSet(document, set);
}

SavedTabsDocument moveTab(const SavedTabsDocument &document, const QString &setId, int index,
                          int delta)
{
    const SavedTabSet *found = setIn(document, setId);
    if (!found)
        return document;
    SavedTabSet set = *found;
    set.tabs = moved(set.tabs, index, delta);
    return replaceSet(document, set);
}

SavedTabsDocument deleteTab(const SavedTabsDocument &document, const QString &setId,
                            const QString &tabId)
{
    const SavedTabSet *found = setIn(document, setId);
    if (!found)
        return document;
    SavedTabSet set = *found;
    set.tabs.removeIf([&](const SavedTabEntry &tab) { return tab.id == tabId; });
    if (set.selectedTabId == tabId) {
        if (set.tabs.isEmpty())
            set.selectedTabId.reset();
        else
            set.selectedTabId = set.tabs.first().id;
    }
    return replaceSet(document, set);
}

} // namespace SavedTabsEdits
