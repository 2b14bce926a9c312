#pragma once

#include "app/maintenance/data/maintenance_section.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The keys of the maintenance workspace.
enum class MaintenanceShortcut {
    none,
    create,
    search,
    refresh,
    next,
    previous,
    escape,
    tick,
    help
};

struct MaintenanceShortcutMatch
{
    MaintenanceShortcut shortcut = MaintenanceShortcut::none;
    // Left to a text field that has the focus.
    bool skipWhileTyping = false;
};

// Ctrl+N, Ctrl+F and Ctrl+R with exactly that modifier; the arrows, Escape
// and Space without modifiers; "?" with or without Shift.
MaintenanceShortcutMatch maintenanceShortcutFor(int key, Qt::KeyboardModifiers modifiers,
                                                const QString &text);

// The "Keyboard shortcuts" dialog: the rows as the section offers them.
QCoro::Task<void> showMaintenanceShortcuts(QWidget *context, MaintenanceSection section,
                                           bool canCreate);

// The rows of that dialog: key cap and meaning.
QList<QPair<QString, QString>> maintenanceShortcutRows(MaintenanceSection section, bool canCreate);
