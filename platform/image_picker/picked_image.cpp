#include "platform/image_picker/picked_image.h"

#include "platform/image_picker/image_picker.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// Enough for a 8000 x 8000 photo at four bytes a pixel; a larger or forged
// header is refused before any pixel is decoded.
constexpr int decodeLimitMegabytes = 256;

QSize boundedSize(QSize size, const ImagePickOptions &options)
{
    const int width = options.maxWidth > 0 ? options.maxWidth : size.width();
    const int height = options.maxHeight > 0 ? options.maxHeight : size.height();
    if (size.width() <= width && size.height() <= height)
        return size;
    return size.scaled(width, height, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

std::optional<QByteArray> encodePickedImage(const QString &path, const ImagePickOptions &options)
{
    QImageReader reader(path);
    reader.setAllocationLimit(decodeLimitMegabytes);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSize target = boundedSize(image.size(), options);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", options.quality))
        return std::nullopt;
    return bytes;
}
