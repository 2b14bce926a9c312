#pragma once

#include "platform/file_picker/file_picker.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// An account document put where other applications can read it: a file in
// a folder of its own (mode 0700, named "corvessen-account-" and something
// random) under the temporary directory, removed at sign-out or when the
// application ends, and swept at the next start after a crash.
struct NativeAccountSharedFile
{
    QString path;
    QString fileName;
    QString contentType;
    QByteArray bytes;
    // Whether the desktop's default application may open it: a PDF, a
    // picture or plain text whose bytes are what its type says, named with
    // that type's extension. The platform names the other files (an
    // "x.jar", an "x.html"), so they are only saved.
    bool openable = false;
};

// Writes `bytes` as `fileName` into a fresh private temporary folder. A
// name that could leave or hide in that folder (".", "..", a leading ".",
// a path) is written as "account-document"; an openable file takes the
// extension of its checked type. Throws NativeAccountException when the
// folder or the file cannot be made.
NativeAccountSharedFile writeNativeAccountSharedFile(const QByteArray &bytes, QString fileName,
                                                     QString contentType);

// Deletes every file written by writeNativeAccountSharedFile in this run:
// an account's documents do not outlast its sign-in.
void removeNativeAccountSharedFiles();
// Deletes the shared files' folders that an earlier run left in `parent`.
// Meant for the start of the app, after it made sure no other instance runs.
void sweepStaleNativeAccountSharedFiles(const QString &parent = QDir::tempPath());

// Where "Save or share" hands a file. The defaults are the platform's file
// picker and the desktop's default application.
struct NativeAccountShareTargets
{
    // Where to save a copy; none when the user cancelled.
    std::function<QCoro::Task<std::optional<QString>>(FileSaveOptions)> chooseSaveLocation;
    // Opens the file in the application the desktop chooses; false when none did.
    std::function<bool(const QUrl &)> openFile;

    static NativeAccountShareTargets platform();
};

// The "Save or share" choices for `file` in a dialog over the navigator
// above `context`: save a copy, open it with the default application (an
// openable file only), or copy it to the clipboard. Completes when the dialog closes. Throws
// std::logic_error without a navigator.
QCoro::Task<void> showNativeAccountShareDialog(QWidget *context, NativeAccountSharedFile file,
                                               NativeAccountShareTargets targets);
