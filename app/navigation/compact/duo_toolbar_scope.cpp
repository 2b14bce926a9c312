/*
 * Answers toolbar questions for a widget from its nearest scope, and judges compactness from a
 * screen's size.
 */
#include "app/navigation/compact/duo_toolbar_scope.h"

#include "toolkit/widgets/scope.h"

#include <algorithm>

DuoToolbarScope::DuoToolbarScope(bool active, bool compact, QObject *parent)
    : QObject(parent)
    , m_active(active)
    , m_compact(compact)
{ }

bool DuoToolbarScope::isActiveOf(const QWidget *context)
{
    const DuoToolbarScope *scope = findScope<DuoToolbarScope>(context);
    return scope && scope->m_active;
}

bool DuoToolbarScope::isCompactOf(const QWidget *context)
{
    const DuoToolbarScope *scope = findScope<DuoToolbarScope>(context);
    return scope && scope->m_active && scope->m_compact;
}

bool DuoToolbarScope::compactFor(const QSizeF &screen)
{
    // The bound is strict and ignores rotation: 599 x 900 is compact, 600 x 900 is not.
    return std::min(screen.width(), screen.height()) < 600;
}
