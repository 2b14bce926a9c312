#pragma once

#include <QString>
#include <QStringList>

// The keys of the list groups the user collapsed, oldest first, saved with
// the view. At most `kLimit`: collapsing one more forgets the oldest.
class CollapsedAssetGroups
{
public:
    static constexpr int kLimit = 1000;

    CollapsedAssetGroups() = default;
    // Keeps the last `kLimit` distinct keys of `keys`.
    explicit CollapsedAssetGroups(const QStringList &keys);

    bool contains(const QString &key) const { return m_keys.contains(key); }
    // Collapses an expanded group, expands a collapsed one; true when it is
    // now collapsed.
    bool toggle(const QString &key);
    void expand(const QString &key) { m_keys.removeAll(key); }
    void expandAll() { m_keys.clear(); }
    const QStringList &keys() const { return m_keys; }

private:
    QStringList m_keys;
};
