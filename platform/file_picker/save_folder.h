#pragma once

#include <QString>

// Where a save dialog opens: the folder the user last saved into while it is
// still there, else the user's downloads folder, else their documents, else
// their home; never the program's working directory, which for a desktop
// program is wherever it happened to be started.
QString saveDialogFolder();

// Notes the folder of `chosenPath`, a file the user chose to save, as the
// one the next save dialog opens in (also after a restart).
void rememberSaveFolder(const QString &chosenPath);
