#pragma once

#include "platform/file_picker/file_picker.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// An account document put where other applications can read it: a file in
// a folder of its own (mode 0700) under the temporary directory, removed
// when the application ends.
struct NativeAccountSharedFile
{
    QString path;
    QString fileName;
    QString contentType;
    QByteArray bytes;
};

// Writes `bytes` as `fileName` into a fresh private temporary folder. A
// name that could leave or hide in that folder (".", "..", a leading ".",
// a path) is written as "account-document". Throws NativeAccountException
// when the folder or the file cannot be made.
NativeAccountSharedFile writeNativeAccountSharedFile(const QByteArray &bytes, QString fileName,
                                                     QString contentType);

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
// above `context`: save a copy, open it with the default application, or
// copy it to the clipboard. Completes when the dialog closes. Throws
// std::logic_error without a navigator.
QCoro::Task<void> showNativeAccountShareDialog(QWidget *context, NativeAccountSharedFile file,
                                               NativeAccountShareTargets targets);
