#pragma once

#include <QDir>
#include <QString>

// Every camera file is downloaded into a folder of its own, named
// "corvessen-camera-" and something random, in the temporary directory.

// Deletes the folder that holds `file` with everything in it, when it is a
// camera folder; ignores file-system errors.
void removeDashcamFolder(const QString &file);

// Removes the camera folders that a previous run of the app left in `parent`
// (a crash, a kill): only the user's own directories, and never through a
// symbolic link. Meant for the start of the app, after it made sure no other
// instance runs, so that no folder in use is touched.
void sweepStaleDashcamFolders(const QString &parent = QDir::tempPath());
