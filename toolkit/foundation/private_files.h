#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileInfo;

// What the app keeps for itself under the user's folders (wallpaper, theme,
// recovery and preference files) is the user's alone, whatever the umask:
// folders 0700, files 0600.

// Creates `folder` and its missing parents, each 0700, and makes `folder`
// itself 0700 when it already existed. False when that fails.
bool makePrivateFolder(const QString &folder);

// Replaces the file at `path` with `bytes`, 0600, in a private folder: the
// bytes go to a temporary file beside it that is renamed over the old one
// once complete, so that a failed write leaves the old file as it was.
// `beforeReplace`, when given, is asked once the bytes are safely on disk,
// just before they take the old file's place: false leaves the old file and
// fails the write (a store closed while its write ran on another thread).
bool writePrivateFile(const QString &path, const QByteArray &bytes,
                      const std::function<bool()> &beforeReplace = {});

// Whether `folder` is a temporary folder of this app: a folder (not a
// symbolic link) whose name begins with `prefix`, owned by this user.
bool isOwnTemporaryFolder(const QFileInfo &folder, const QString &prefix);

// Removes, with everything in them, the temporary folders of this app in
// `parent` whose names begin with `prefix`: what an earlier run left behind
// (a crash, a kill). Meant for the start of the app, after it made sure no
// other instance runs, so that no folder in use is touched; file-system
// errors are ignored.
void sweepOwnTemporaryFolders(const QString &parent, const QString &prefix);
