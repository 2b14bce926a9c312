#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

struct ImagePickOptions
{
    QString title;
    // The picture is scaled down to fit (never up); 0 leaves a side free.
    int maxWidth = 0;
    int maxHeight = 0;
    // JPEG quality, 0 to 100.
    int quality = 80;
};

struct PickedImage
{
    // The chosen file's name, without its folder.
    QString fileName;
    // The re-encoded JPEG.
    QByteArray bytes;
};

// The chosen file is not a picture this program can read.
class ImagePickError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Lets the user choose one picture, re-encoded at a size and quality.
class ImagePicker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // nullopt when the user cancelled; ImagePickError when the file cannot
    // be read as a picture.
    virtual QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickOptions options) = 0;
};
