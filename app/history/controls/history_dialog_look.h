#pragma once

class QDialog;
class QScrollArea;

// The history screen's dialogs open over its page, whose style sheet
// reaches them: they take the page's colours in the app's theme (or the
// dark glass of the map's own dialogs, with `glass`), so that the page's
// texts read on them.
void historyDialogLook(QDialog *dialog, bool glass = false);

// A dialog's scrolled content shows whole while the screen has room for it.
void historyDialogFits(QScrollArea *scroll);
