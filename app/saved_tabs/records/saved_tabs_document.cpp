/*
 * Reads and writes the whole collection of sets, the top of the chain from document to set to tab.
 * Each level checks its own rules and lets exceptions from below pass through, so one bad tab
 * rejects the document. Rules that span sets are checked here, after the sets are read.
 */
#include "app/saved_tabs/records/saved_tabs_document.h"

#include "app/saved_tabs/records/saved_tabs_format_exception.h"
#include "app/saved_tabs/records/saved_tabs_json.h"
#include "app/storage/ordered_json.h"

#include <QJsonDocument>
#include <QSet>

SavedTabsDocument SavedTabsDocument::fromJson(const QJsonObject &json)
{
    SavedTabsDocument document;
    for (const QJsonValue &set : SavedTabsJson::list(json, u"sets", kMaxSets, u"sets")) {
        if (!set.isObject())
            throw SavedTabsFormatException(QStringLiteral("Invalid saved tab data."));
        document.sets.append(SavedTabSet::fromJson(set.toObject()));
    }
    document.startupSetId
        = SavedTabsJson::optionalText(json, u"startup_set_id", SavedTabSet::kMaxId, u"startup set");
    // Only set ids are compared here; the same tab id may occur in two different sets.
    QSet<QString> ids;
    for (const SavedTabSet &set : std::as_const(document.sets))
        ids.insert(set.id);
    // The total needs its own limit because 100 sets of 500 tabs would pass the separate ones. Two
    // full sets make 1000 and pass; one more tab throws.
    if (ids.size() != document.sets.size() || document.totalTabs() > kMaxTotalTabs
        || (document.startupSetId && !ids.contains(*document.startupSetId)))
        throw SavedTabsFormatException(QStringLiteral("Invalid saved tab sets."));
    return document;
}

QByteArray SavedTabsDocument::toJsonText() const
{
    QList<QByteArray> encodedSets;
    encodedSets.reserve(sets.size());
    for (const SavedTabSet &set : sets)
        encodedSets.append(set.toJsonText());
    OrderedJsonMembers members {{QStringLiteral("sets"), jsonArrayOf(encodedSets)}};
    if (startupSetId)
        members.append({QStringLiteral("startup_set_id"), jsonString(*startupSetId)});
    return orderedJsonObject(members);
}

QJsonObject SavedTabsDocument::toJson() const
{
    return QJsonDocument::fromJson(toJsonText()).object();
}

qsizetype SavedTabsDocument::totalTabs() const
{
    qsizetype total = 0;
    for (const SavedTabSet &set : sets)
        total += set.tabs.size();
    return total;
}

// The pointer refers into `sets`, so it must not be used after that list changes or the document
// is gone.
const SavedTabSet *SavedTabsDocument::set(const QString &id) const
{
    for (const SavedTabSet &candidate : sets) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}
