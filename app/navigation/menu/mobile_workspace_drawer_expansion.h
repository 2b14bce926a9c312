#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Which groups and apps of the navigation menu are open, as the user left
// them. Every menu of one account shares one (the home's sidebar and each
// window's), so that a group opened in one is still open in the next; each
// menu shows the change as it comes.
class MobileWorkspaceDrawerExpansion : public QObject
{
    Q_OBJECT
public:
    bool groupExpanded(const QString &id) const { return m_expandedGroups.contains(id); }
    bool appExpanded(const QString &id) const { return m_expandedApps.contains(id); }

    // The user's own toggles: a group or app closed this way stays closed
    // through new pages and catalogues, and one opened stays open.
    void toggleGroup(const QString &id);
    void toggleApp(const QString &id);
    // What a menu opens by default (the favourites, the group of the page in
    // front), never over what the user closed.
    void openGroup(const QString &id);
    void openApp(const QString &id);

Q_SIGNALS:
    // A toggle: the menus that share this redraw.
    void changed();

private:
    static void toggle(QSet<QString> &expanded, QSet<QString> &collapsed, const QString &id);

    QSet<QString> m_expandedGroups;
    QSet<QString> m_collapsedGroups;
    QSet<QString> m_expandedApps;
    QSet<QString> m_collapsedApps;
};
