#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The AI panel page's own questions (its confirm() and prompt()), asked in
// the app's theme as dialogs on the navigator above `context`. Each counts
// as cancelled when there is no navigator there, when the user dismisses
// it, and when `context` goes while it is open (the dialog closes then).

// The page's message, "Continue?" without one, over "Cancel" and "OK";
// true only for "OK".
QCoro::Task<bool> showAiSidebarConfirmDialog(QWidget *context, QString message);

// Titled with the page's message ("Edit" without one), a one-line field
// holding `defaultValue` and the focus, over "Cancel" and "Save". The
// field's text on "Save" or the keyboard's submit; none otherwise.
QCoro::Task<std::optional<QString>>
showAiSidebarPromptDialog(QWidget *context, QString defaultValue, QString message);
