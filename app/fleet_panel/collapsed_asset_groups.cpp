/*
 * Keeps distinct keys in the order they were last added and drops from the front to stay within
 * kLimit.
 */
#include "app/fleet_panel/collapsed_asset_groups.h"

CollapsedAssetGroups::CollapsedAssetGroups(const QStringList &keys)
{
    for (const QString &key : keys) {
        // Removing first moves a repeated key to its last place: a, b, a becomes b, a.
        m_keys.removeAll(key);
        m_keys.append(key);
    }
    if (m_keys.size() > kLimit)
        m_keys.remove(0, m_keys.size() - kLimit);
}

bool CollapsedAssetGroups::toggle(const QString &key)
{
    if (m_keys.removeAll(key) > 0)
        return false;
    if (m_keys.size() >= kLimit)
        m_keys.removeFirst();
    m_keys.append(key);
    return true;
}
