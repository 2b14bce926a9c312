/*
 * Turns a JSON reply into a NativePreferencesResponse, or throws on the first rule it breaks, so
 * callers get a whole checked reply or none. parse() checks the outer members first and stores the
 * cursor, because readEntries() measures revisions against it. readResults() runs only when
 * operations were pushed and matches the reply's results to them by op id. The checks across
 * members (duplicates, overlaps, completeness) are what lets the merge apply a reply without
 * asking again.
 */
#include "app/map_preferences/native_preferences_response.h"

#include "app/map_preferences/native_preference_rules.h"
#include "app/map_preferences/native_preferences_exception.h"

#include <QJsonArray>

namespace {

// With a size of two and both names present there is no room for a third member, so an unknown
// extra one fails the check.
bool hasExactlyKeys(const QJsonObject &object, const char *first, const char *second)
{
    return object.size() == 2 && object.contains(QLatin1StringView(first))
        && object.contains(QLatin1StringView(second));
}

void readEntries(const QJsonObject &reply, const QUrl &origin, NativePreferencesResponse &response)
{
    // Holds the item keys of the entries, and is used again below so that one reply cannot send an
    // item and also call it unavailable.
    QSet<QString> seen;
    for (const QJsonValue &json : reply.value(u"entries").toArray()) {
        NativePreferenceEntry entry = NativePreferenceEntry::fromJson(json, origin);
        // An entry may be at the cursor but not past it: with cursor 7, revision 7 passes and
        // revision 8 fails. Otherwise the stored cursor would lag behind an item that is already
        // stored.
        if (seen.contains(entry.itemKey())
            || NativePreferenceRules::compareRevisions(entry.revision, response.cursor) > 0)
            failPreferencesFormat(u"Invalid synced revision.");
        seen.insert(entry.itemKey());
        response.entries.append(std::move(entry));
    }
    QSet<QString> unavailable;
    for (const QJsonValue &json : reply.value(u"unavailable").toArray()) {
        const QJsonObject item = json.toObject();
        // toObject() gives an empty object for anything that is not one, so the type is asked of
        // the value itself.
        if (!json.isObject() || !hasExactlyKeys(item, "kind", "key"))
            failPreferencesFormat(u"Invalid unavailable map item.");
        NativePreferenceRules::identity(item.value(u"kind"), item.value(u"key"));
        const QString itemKey = NativePreferenceEntry::itemKeyOf(item.value(u"kind").toString(),
                                                                 item.value(u"key").toString());
        if (unavailable.contains(itemKey) || seen.contains(itemKey))
            failPreferencesFormat(u"Duplicate map availability.");
        unavailable.insert(itemKey);
        response.unavailable.append(itemKey);
    }
}

// Sorts the pushed operations into outcomes: an op id is either acknowledged or in conflict, and
// an acknowledged one has either a new revision or a rejection. The order of the loops matters, as
// the later ones check against the sets the earlier ones filled.
void readResults(const QJsonObject &reply, const QList<NativePreferenceOperation> &pushed,
                 const QUrl &origin, NativePreferencesResponse &response)
{
    const QJsonValue acknowledged = reply.value(u"acknowledged_op_ids");
    const QJsonValue revisions = reply.value(u"acknowledged_revisions");
    const QJsonValue conflicts = reply.value(u"conflicts");
    const QJsonValue rejected = reply.value(u"rejected");
    if (!acknowledged.isArray() || !revisions.isObject() || !conflicts.isArray()
        || !rejected.isArray())
        failPreferencesFormat(u"Missing map operation results.");
    // The pointers lead into `pushed`, which the caller keeps alive and unchanged during this
    // call.
    QHash<QString, const NativePreferenceOperation *> byId;
    for (const NativePreferenceOperation &operation : pushed)
        byId.insert(operation.opId, &operation);

    QSet<QString> acknowledgedIds;
    for (const QJsonValue &id : acknowledged.toArray()) {
        if (!id.isString() || !byId.contains(id.toString())
            || acknowledgedIds.contains(id.toString()))
            failPreferencesFormat(u"Unexpected map acknowledgement.");
        acknowledgedIds.insert(id.toString());
        response.acknowledged.append(id.toString());
    }
    const QJsonObject revisionMap = revisions.toObject();
    for (auto it = revisionMap.begin(); it != revisionMap.end(); ++it) {
        // Revision "0" is refused because a queued change uses it as the base of an item that has
        // no stored entry; it cannot be the result of an accepted edit.
        if (!acknowledgedIds.contains(it.key()) || !NativePreferenceRules::isRevision(it.value())
            || it.value().toString() == u"0")
            failPreferencesFormat(u"Invalid acknowledged revision.");
        response.revisions.insert(it.key(), it.value().toString());
    }
    QSet<QString> conflictIds;
    for (const QJsonValue &json : conflicts.toArray()) {
        const QJsonObject conflict = json.toObject();
        const QString id = conflict.value(u"op_id").toString();
        if (!json.isObject() || !hasExactlyKeys(conflict, "op_id", "entry")
            || !conflict.value(u"op_id").isString() || !byId.contains(id)
            || acknowledgedIds.contains(id) || conflictIds.contains(id))
            failPreferencesFormat(u"Invalid map conflict.");
        NativePreferenceEntry entry
            = NativePreferenceEntry::fromJson(conflict.value(u"entry"), origin);
        // The merge stores this entry and drops queued changes by its item key, so an entry of
        // another item would discard edits that were never in conflict.
        if (entry.itemKey() != byId.value(id)->itemKey())
            failPreferencesFormat(u"Conflict item mismatch.");
        conflictIds.insert(id);
        response.conflicts.append({id, std::move(entry)});
    }
    for (const QJsonValue &json : rejected.toArray()) {
        const QJsonObject item = json.toObject();
        const QString id = item.value(u"op_id").toString();
        // A rejection is a kind of acknowledgement: its id must be among the acknowledged ones,
        // and must not have been given a revision as well.
        if (!json.isObject() || !hasExactlyKeys(item, "op_id", "reason")
            || item.value(u"reason") != QJsonValue(QStringLiteral("unavailable"))
            || !item.value(u"op_id").isString() || !acknowledgedIds.contains(id)
            || response.rejected.contains(id) || response.revisions.contains(id))
            failPreferencesFormat(u"Invalid rejected map edit.");
        response.rejected.insert(id);
    }
    // Counting is enough here, since both sets hold pushed ids alone and share none. With three
    // pushed, two acknowledged and one in conflict pass; two and none fail.
    if (acknowledgedIds.size() + conflictIds.size() != pushed.size())
        failPreferencesFormat(u"Incomplete map operation results.");
    // An acknowledged id with neither outcome would leave a change that waits for it without a
    // base revision.
    for (const QString &id : acknowledgedIds) {
        if (!response.rejected.contains(id) && !response.revisions.contains(id))
            failPreferencesFormat(u"Incomplete map operation results.");
    }
}

} // namespace

NativePreferencesResponse
NativePreferencesResponse::parse(const QJsonObject &reply, qint64 websiteUserId,
                                 const QList<NativePreferenceOperation> &pushed, const QUrl &origin)
{
    // The comparison with 1 also holds for a number stored as a double; toVariant() gives a
    // LongLong only for one stored as an integer. The user id must be a string, so "42" can match
    // and the number 42 cannot. The array sizes are checked here, before the loops walk them.
    const bool verified = reply.value(u"version") == QJsonValue(1)
        && reply.value(u"version").toVariant().typeId() == QMetaType::LongLong
        && reply.value(u"website_user_id") == QJsonValue(QString::number(websiteUserId))
        && NativePreferenceRules::isRevision(reply.value(u"cursor"))
        && reply.value(u"has_more").isBool() && reply.value(u"entries").isArray()
        && reply.value(u"unavailable").isArray()
        && reply.value(u"entries").toArray().size() <= kMaxEntries
        && reply.value(u"unavailable").toArray().size() <= kMaxUnavailable;
    if (!verified)
        failPreferencesFormat(u"Map sync account or response could not be verified.");
    NativePreferencesResponse response;
    response.cursor = reply.value(u"cursor").toString();
    response.hasMore = reply.value(u"has_more").toBool();
    readEntries(reply, origin, response);
    // For a pull the result members are not looked at, and the result fields stay empty.
    if (!pushed.isEmpty())
        readResults(reply, pushed, origin, response);
    return response;
}
