/*
 * Turns a toolbar action, and the actions nested in its menu, into a variant map with fixed keys.
 */
#include "app/navigation/compact/duo_toolbar_action.h"

#include <QVariantList>

QVariantMap DuoToolbarAction::toMap() const
{
    QVariantMap map {
        {QStringLiteral("id"), id},
        {QStringLiteral("label"), label},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("selected"), selected},
        {QStringLiteral("destructive"), destructive},
    };
    // Tests presence, not value, so a badge of 0 is still written.
    if (badge)
        map.insert(QStringLiteral("badge"), qint64(*badge));
    if (group)
        map.insert(QStringLiteral("group"), *group);
    if (!menu.isEmpty()) {
        QVariantList items;
        // Recursion carries nested menus of any depth.
        for (const DuoToolbarAction &action : menu)
            items.append(action.toMap());
        map.insert(QStringLiteral("menu"), items);
    }
    return map;
}
