#pragma once

class QDialog;
class QScrollArea;

// The history screen's dialogs open over its dark page, whose style sheet
// reaches them: they take the page's colours so that its white texts read
// on them.
void historyDialogLook(QDialog *dialog);

// A dialog's scrolled content shows whole while the screen has room for it.
void historyDialogFits(QScrollArea *scroll);
