/*
 * Keeps two disjoint sets per kind, open and closed by hand, so that a default opening can tell an
 * untouched id from one the user shut.
 */
#include "app/navigation/menu/mobile_workspace_drawer_expansion.h"

void MobileWorkspaceDrawerExpansion::toggle(QSet<QString> &expanded, QSet<QString> &collapsed,
                                            const QString &id)
{
    // An id in neither set counts as closed, so its first toggle opens it; a second moves it to
    // collapsed.
    if (expanded.remove(id)) {
        collapsed.insert(id);
    } else {
        collapsed.remove(id);
        expanded.insert(id);
    }
}

void MobileWorkspaceDrawerExpansion::toggleGroup(const QString &id)
{
    toggle(m_expandedGroups, m_collapsedGroups, id);
    Q_EMIT changed();
}

void MobileWorkspaceDrawerExpansion::toggleApp(const QString &id)
{
    toggle(m_expandedApps, m_collapsedApps, id);
    Q_EMIT changed();
}

void MobileWorkspaceDrawerExpansion::openGroup(const QString &id)
{
    if (!m_collapsedGroups.contains(id))
        m_expandedGroups.insert(id);
}

void MobileWorkspaceDrawerExpansion::openApp(const QString &id)
{
    if (!m_collapsedApps.contains(id))
        m_expandedApps.insert(id);
}
