#pragma once

#include "app/map_preferences/native_preference_entry.h"
#include "app/storage/ordered_json.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A queued local change: held back while `after` names an earlier change of
// the same item that was sent and not yet answered.
struct NativePreferencePending
{
    NativePreferenceOperation operation;
    std::optional<QString> after;
    bool sent = false;

    QString itemKey() const { return operation.itemKey(); }
};

// An insertion-ordered set of texts.
class OrderedTextSet
{
public:
    bool contains(const QString &text) const { return m_index.contains(text); }
    void add(const QString &text);
    void remove(const QString &text);
    // In the order they were added.
    QStringList items() const;
    qsizetype size() const { return m_index.size(); }

private:
    QStringList m_items;
    QSet<QString> m_index;
    qsizetype m_removed = 0;
};

// The local sync document of one account: the items as the platform last
// sent them, the outbox of local changes, the cursor and the markers.
// Plain data; the sync reads it afresh for every action and writes it whole.
class NativePreferencesDocument
{
public:
    static constexpr qsizetype kMaxItems = 20000;
    static constexpr qsizetype kMaxMarkerLength = 150;
    static constexpr qint64 kMaxFileBytes = 33554432;
    static constexpr qsizetype kMaxOperationBytes = 2097152;

    QString cursor = QStringLiteral("0");
    qint64 conflicts = 0;
    QList<NativePreferencePending> outbox;
    OrderedTextSet imported;
    OrderedTextSet unavailable;

    // Reads the members after the account members of the file
    // (NativePreferencesFormatException with the document's sentences).
    static NativePreferencesDocument fromJson(const QJsonObject &object, const QUrl &origin);
    // "cursor", "conflicts", "entries", "outbox", "imported", "unavailable".
    OrderedJsonMembers toJsonMembers() const;
    // The whole file's text, into `text` (whose allocation is kept, so
    // that a buffer kept from one write to the next is not mapped afresh
    // each time): `head` (an object's opening members, without the closing
    // brace) followed by these members.
    void encodeAfter(const QByteArray &head, QByteArray &text) const;
    // Keeps the document within its read limits: once the entries or the
    // markers would pass them, tombstones the platform sent at or below the
    // cursor go first (their items become import markers, so that no old
    // local copy comes back), then import markers of items the entries
    // already block. Fails with "Saved map sync data is full." when that is
    // not enough, so that a written file always reads back.
    void fitLimits();

    // The stored items, in the order they were first stored.
    QList<NativePreferenceEntry> entries() const;
    const NativePreferenceEntry *entry(const QString &itemKey) const;
    // Replaces in place, or appends.
    void putEntry(NativePreferenceEntry entry);
    void removeEntry(const QString &itemKey);
    qsizetype entryCount() const { return m_entryIndex.size(); }

private:
    struct Stored
    {
        NativePreferenceEntry entry;
        // The entry's JSON text once written: a document written after
        // every page encodes each entry once.
        mutable QByteArray text;
    };

    static const QByteArray &entryText(const Stored &stored);
    OrderedJsonMembers membersBesideEntries() const;

    QList<std::optional<Stored>> m_entries;
    QHash<QString, qsizetype> m_entryIndex;
    qsizetype m_removedEntries = 0;

    void compactEntries();
};
