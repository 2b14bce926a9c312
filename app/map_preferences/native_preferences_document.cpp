/*
 * Holds the sync state in memory, reads it from saved JSON and writes it back. fromJson checks the
 * structure and the links between queued edits, leaving single items to their own parsers. Entries
 * sit in a list of optional slots with an index from item key to position, so lookups are quick
 * and the order stays stable; removal empties a slot, and compactEntries later closes the gaps.
 * Each entry's JSON text is cached until the entry is replaced, so repeated saves encode just what
 * changed. fitLimits trims what can be spared and throws if that is not enough.
 */
#include "app/map_preferences/native_preferences_document.h"

#include "app/map_preferences/native_preference_rules.h"
#include "app/map_preferences/native_preferences_exception.h"

#include <QJsonArray>

namespace {

NativePreferencePending readPending(const QJsonValue &json, const QUrl &origin)
{
    const QJsonObject object = json.toObject();
    // "after" has to be present: a missing member is undefined, which is neither null nor a UUID,
    // and is refused.
    const QJsonValue after = object.value(u"after");
    if (!json.isObject() || !object.value(u"operation").isObject()
        || !object.value(u"sent").isBool()
        || !(after.isNull() || NativePreferenceRules::isUuid(after)))
        failPreferencesFormat(u"Invalid pending map preference.");
    NativePreferencePending pending;
    pending.operation = NativePreferenceOperation::fromJson(object.value(u"operation"), origin);
    pending.sent = object.value(u"sent").toBool();
    if (after.isString())
        pending.after = after.toString();
    // An edit that still waits for another cannot have been sent, so the two states exclude each
    // other.
    if (pending.sent && pending.after)
        failPreferencesFormat(u"Invalid pending dependency.");
    return pending;
}

OrderedTextSet readMarkers(const QJsonArray &markers)
{
    // Counts the raw array, before duplicates are folded together by the set.
    if (markers.size() > NativePreferencesDocument::kMaxItems)
        failPreferencesFormat(u"Too many map import markers.");
    OrderedTextSet set;
    for (const QJsonValue &marker : markers) {
        const QString text = marker.toString();
        // Splits at the first bar, as no kind contains one: "favourite|account:12" gives
        // "favourite" and "account:12". This is the form of itemKey(), which lets fitLimits look
        // up an entry by its marker.
        const qsizetype bar = text.indexOf(u'|');
        if (!marker.isString() || text.size() > NativePreferencesDocument::kMaxMarkerLength
            || bar < 0)
            failPreferencesFormat(u"Invalid map import marker.");
        NativePreferenceRules::identity(text.left(bar), text.mid(bar + 1));
        set.add(text);
    }
    return set;
}

QByteArray markersJson(const OrderedTextSet &set)
{
    QList<QByteArray> items;
    for (const QString &marker : set.items())
        items.append(compactJson(marker));
    return jsonArrayOf(items);
}

} // namespace

void OrderedTextSet::add(const QString &text)
{
    if (m_index.contains(text))
        return;
    m_index.insert(text);
    m_items.append(text);
}

// Only the index forgets the text. The list keeps it, which spares a search, and m_removed tells
// items() that the list can no longer be returned as it stands.
void OrderedTextSet::remove(const QString &text)
{
    if (m_index.remove(text))
        ++m_removed;
}

QStringList OrderedTextSet::items() const
{
    if (m_removed == 0)
        return m_items;
    QStringList kept;
    kept.reserve(m_index.size());
    QSet<QString> emitted;
    for (const QString &text : m_items) {
        // A text that was removed and added again is in the list twice. After adding a and b,
        // removing a and adding it again, the list is a, b, a and the result is a, b: the old
        // place is kept.
        if (m_index.contains(text) && !emitted.contains(text)) {
            emitted.insert(text);
            kept.append(text);
        }
    }
    return kept;
}

NativePreferencesDocument NativePreferencesDocument::fromJson(const QJsonObject &object,
                                                              const QUrl &origin)
{
    const QJsonValue conflicts = object.value(u"conflicts");
    // The integer test on "conflicts" keeps out fractions, so toInteger() below returns the stored
    // count and not its default. The limits are tested before any item is parsed.
    const bool shapeValid = NativePreferenceRules::isRevision(object.value(u"cursor"))
        && conflicts.isDouble() && conflicts.toDouble() >= 0
        && conflicts.toVariant().typeId() == QMetaType::LongLong
        && object.value(u"entries").isArray() && object.value(u"outbox").isArray()
        && object.value(u"imported").isArray() && object.value(u"unavailable").isArray()
        && object.value(u"entries").toArray().size() <= kMaxItems
        && object.value(u"outbox").toArray().size() <= kMaxItems;
    if (!shapeValid)
        failPreferencesFormat(u"Invalid saved map sync data.");
    NativePreferencesDocument document;
    document.cursor = object.value(u"cursor").toString();
    document.conflicts = conflicts.toInteger();
    for (const QJsonValue &json : object.value(u"entries").toArray()) {
        NativePreferenceEntry entry = NativePreferenceEntry::fromJson(json, origin);
        // putEntry would silently replace an earlier entry with the same key, so a duplicate has
        // to be caught first.
        if (document.entry(entry.itemKey()))
            failPreferencesFormat(u"Duplicate synced item.");
        document.putEntry(std::move(entry));
    }
    QSet<QString> opIds;
    for (const QJsonValue &json : object.value(u"outbox").toArray()) {
        NativePreferencePending pending = readPending(json, origin);
        // "after" may name only an operation already read. With B waiting for A, the order A, B
        // passes and B, A fails; this also rules out cycles and an edit waiting for itself. The id
        // is therefore recorded after the test.
        if (opIds.contains(pending.operation.opId)
            || (pending.after && !opIds.contains(*pending.after)))
            failPreferencesFormat(u"Invalid pending map edit order.");
        opIds.insert(pending.operation.opId);
        document.outbox.append(std::move(pending));
    }
    document.imported = readMarkers(object.value(u"imported").toArray());
    document.unavailable = readMarkers(object.value(u"unavailable").toArray());
    return document;
}

const QByteArray &NativePreferencesDocument::entryText(const Stored &stored)
{
    // Empty means not yet made, as an encoded entry has at least its braces. The cache is written
    // through a const reference, so encoding a document is not a pure read.
    if (stored.text.isEmpty())
        stored.text = stored.entry.toJsonText();
    return stored.text;
}

OrderedJsonMembers NativePreferencesDocument::membersBesideEntries() const
{
    QList<QByteArray> outboxTexts;
    outboxTexts.reserve(outbox.size());
    for (const NativePreferencePending &pending : outbox) {
        outboxTexts.append(orderedJsonObject({
            {QStringLiteral("operation"), pending.operation.toJsonText()},
            {QStringLiteral("after"),
             pending.after ? jsonString(*pending.after) : QByteArrayLiteral("null")},
            {QStringLiteral("sent"),
             pending.sent ? QByteArrayLiteral("true") : QByteArrayLiteral("false")},
        }));
    }
    return {
        {QStringLiteral("cursor"), jsonString(cursor)},
        {QStringLiteral("conflicts"), QByteArray::number(conflicts)},
        {QStringLiteral("outbox"), jsonArrayOf(outboxTexts)},
        {QStringLiteral("imported"), markersJson(imported)},
        {QStringLiteral("unavailable"), markersJson(unavailable)},
    };
}

OrderedJsonMembers NativePreferencesDocument::toJsonMembers() const
{
    QList<QByteArray> entryTexts;
    entryTexts.reserve(m_entryIndex.size());
    for (const std::optional<Stored> &stored : m_entries) {
        if (stored)
            entryTexts.append(entryText(*stored));
    }
    OrderedJsonMembers members = membersBesideEntries();
    // Position 2 puts the entries after "cursor" and "conflicts", the same place encodeAfter gives
    // them. A change to the order in membersBesideEntries must be matched in both.
    members.insert(2, {QStringLiteral("entries"), jsonArrayOf(entryTexts)});
    return members;
}

// `head` must be an object left open with at least one member in it, because each member added
// here starts with a comma and the closing brace is written at the end. A head of {"a":1 continues
// as {"a":1,"cursor":"0","conflicts":0,"entries":[ and so on.
void NativePreferencesDocument::encodeAfter(const QByteArray &head, QByteArray &text) const
{
    // Entries are most of the file: their texts are made (once) and
    // counted first, so that the buffer is allocated once.
    qsizetype size = head.size() + 256;
    for (const std::optional<Stored> &stored : m_entries) {
        // Beyond counting, this call fills the cache that the writing loop below reads directly;
        // without it, entries not encoded before would come out empty. The 1 is for the comma.
        if (stored)
            size += entryText(*stored).size() + 1;
    }
    const OrderedJsonMembers rest = membersBesideEntries();
    for (const auto &[key, value] : rest)
        size += key.size() + value.size() + 4;
    // resize(0) rather than clear(), so that a buffer used again can keep its allocation.
    text.resize(0);
    text.reserve(size);
    text += head;
    for (const auto &[key, value] : rest) {
        if (key == u"conflicts") {
            text += ",\"conflicts\":";
            text += value;
            text += ",\"entries\":[";
            bool first = true;
            for (const std::optional<Stored> &stored : m_entries) {
                if (!stored)
                    continue;
                if (!first)
                    text += ',';
                first = false;
                text += stored->text;
            }
            text += ']';
            continue;
        }
        text += ',';
        text += jsonString(key);
        text += ':';
        text += value;
    }
    text += '}';
}

void NativePreferencesDocument::fitLimits()
{
    if (entryCount() > kMaxItems) {
        // entries() returns a copy, so removing inside the loop does not disturb it. The count is
        // tested each time, so that only the surplus goes, earliest in the list first: two over
        // the limit means two removals, even if more would qualify.
        for (const NativePreferenceEntry &stored : entries()) {
            if (entryCount() <= kMaxItems)
                break;
            // Live entries stay, and so do deletions with a revision newer than the cursor. With
            // the cursor at "120", a deletion at "99" may go and one at "121" may not.
            if (!stored.deleted
                || NativePreferenceRules::compareRevisions(stored.revision, cursor) > 0)
                continue;
            removeEntry(stored.itemKey());
            // The marker takes the place of the dropped deletion, so the document still records
            // that the item was dealt with.
            imported.add(stored.itemKey());
        }
    }
    if (imported.size() > kMaxItems) {
        for (const QString &marker : imported.items()) {
            if (imported.size() <= kMaxItems)
                break;
            // A marker is spared only while its entry is present and speaks for the item. Those
            // added by the loop above have just lost their entry, so they are kept.
            if (entry(marker))
                imported.remove(marker);
        }
    }
    // The outbox and the unavailable markers are never trimmed, since dropping a queued edit would
    // lose a change; if either is too long, this throws.
    if (entryCount() > kMaxItems || outbox.size() > kMaxItems || imported.size() > kMaxItems
        || unavailable.size() > kMaxItems)
        throw NativePreferencesFormatException(QStringLiteral("Saved map sync data is full."));
}

QList<NativePreferenceEntry> NativePreferencesDocument::entries() const
{
    QList<NativePreferenceEntry> list;
    list.reserve(m_entryIndex.size());
    for (const std::optional<Stored> &stored : m_entries) {
        if (stored)
            list.append(stored->entry);
    }
    return list;
}

// The pointer leads into the list and must not be kept across putEntry or removeEntry, which may
// replace, empty or move the slot. The index names only filled slots, so the optional can be read
// unchecked.
const NativePreferenceEntry *NativePreferencesDocument::entry(const QString &itemKey) const
{
    const auto found = m_entryIndex.constFind(itemKey);
    return found == m_entryIndex.cend() ? nullptr : &m_entries[found.value()]->entry;
}

void NativePreferencesDocument::putEntry(NativePreferenceEntry entry)
{
    const QString itemKey = entry.itemKey();
    const auto found = m_entryIndex.constFind(itemKey);
    if (found != m_entryIndex.cend()) {
        // Replaces in place, so the entry keeps its position, and resets the cached text, which
        // would otherwise describe the old entry.
        m_entries[found.value()] = Stored {std::move(entry), {}};
        return;
    }
    // The size before the append is the position the new entry will take.
    m_entryIndex.insert(itemKey, m_entries.size());
    m_entries.append(Stored {std::move(entry), {}});
}

void NativePreferencesDocument::removeEntry(const QString &itemKey)
{
    const auto found = m_entryIndex.constFind(itemKey);
    if (found == m_entryIndex.cend())
        return;
    // The slot is emptied, not erased, since erasing would shift the later entries and make their
    // index positions wrong.
    m_entries[found.value()].reset();
    m_entryIndex.erase(found);
    // Compacting walks the whole list, so it waits for the 1025th removal instead of running on
    // each one.
    if (++m_removedEntries > 1024)
        compactEntries();
}

void NativePreferencesDocument::compactEntries()
{
    QList<std::optional<Stored>> kept;
    // Has to come before the index is cleared, as it takes the number of live entries from it.
    kept.reserve(m_entryIndex.size());
    m_entryIndex.clear();
    for (std::optional<Stored> &stored : m_entries) {
        if (!stored)
            continue;
        // The key is read before the move below empties the entry. With slots A, empty, C, the
        // entry C goes from position 2 to 1.
        m_entryIndex.insert(stored->entry.itemKey(), kept.size());
        kept.append(std::move(stored));
    }
    m_entries = std::move(kept);
    m_removedEntries = 0;
}
