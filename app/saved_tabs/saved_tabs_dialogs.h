#pragma once

#include "app/saved_tabs/records/saved_tab_set.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The three dialogs that edit saved tabs. They store nothing: each gives a
// record, or none on "Cancel" or dismissal. Each needs a navigator above
// `context`.

// Names a new set made of captured tabs ("Save tab" when `single`, else
// "Save current tabs"); each entry can be edited on the way, none removed.
// `origin` is the platform origin the editor checks addresses against;
// `leftOut`, when not empty, says which tabs the set does not hold.
QCoro::Task<std::optional<SavedTabSet>>
showSaveTabsDialog(QWidget *context, std::optional<QString> activeEntryId, bool single,
                   QList<SavedTabEntry> entries, QUrl origin, QString leftOut = {});
// A set name, trimmed.
QCoro::Task<std::optional<QString>>
showSavedTabsNameDialog(QWidget *context, QString title = QStringLiteral("New tab set"),
                        QString initialName = {});
// A new page (no `entry`) or the edited one, whose id and owner stay.
QCoro::Task<std::optional<SavedTabEntry>>
showSavedTabEditor(QWidget *context, std::optional<SavedTabEntry> entry, QUrl origin);

// What the dialogs decide, without widgets.
namespace SavedTabsDialogRules {

// "Enter a name." for a blank text; none otherwise.
std::optional<QString> requiredName(const QString &text);
// "You" for an own tab, else the trimmed user name, else "User " and the id.
QString userLabel(const SavedTabEntry *tab);
// None for a text that is no reusable page address of `origin`.
std::optional<QUrl> pageAddress(const QString &text, const QUrl &origin);
// The set the save-tabs dialog closes with: a new UUID v4, the trimmed
// name, the entries, and the active entry selected when it is among them
// (else the first).
SavedTabSet newSet(const QString &name, const QList<SavedTabEntry> &entries,
                   const std::optional<QString> &activeEntryId);
// What a set of the open tabs leaves out, and why: native screens (a set
// holds platform pages only) and pages without a reusable address. Empty
// when nothing is left out.
QString leftOutNote(int nativeScreens, int pages);

} // namespace SavedTabsDialogRules
