#pragma once

#include "platform/file_picker/file_picker.h"

class QFileDialog;

// File picking with QFileDialog (the desktop's own dialog where the platform
// theme offers one), shown without blocking the event loop.
class DialogFilePicker : public FilePicker
{
    Q_OBJECT
public:
    using FilePicker::FilePicker;

    QCoro::Task<QStringList> pickFiles(FilePickOptions options) override;
    QCoro::Task<std::optional<QString>> saveFile(FileSaveOptions options) override;

Q_SIGNALS:
    // The dialog of a pick or save, once shown.
    void dialogShown(QFileDialog *dialog);
};
