#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

struct FilePickOptions
{
    QString title;
    // As QFileDialog takes them: "Images (*.png *.jpg)".
    QStringList nameFilters;
    bool allowMultiple = false;
    QString startDirectory;
};

struct FileSaveOptions
{
    QString title;
    QString suggestedName;
    QStringList nameFilters;
    QString startDirectory;
};

// Lets the user choose files to open or where to save one.
class FilePicker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The chosen existing files; empty when the user cancelled.
    virtual QCoro::Task<QStringList> pickFiles(FilePickOptions options) = 0;
    // The chosen path to save to; nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(FileSaveOptions options) = 0;
};
