#pragma once

#include "platform/image_picker/image_picker.h"

#include <QPointer>

class FilePicker;

// Picture picking on the desktop: the file dialog of `files`, then the
// chosen file read and re-encoded as the options say. There is no camera.
class DialogImagePicker : public ImagePicker
{
    Q_OBJECT
public:
    explicit DialogImagePicker(FilePicker *files, QObject *parent = nullptr);

    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickOptions options) override;

private:
    QPointer<FilePicker> m_files;
};
