#include "platform/image_picker/dialog_image_picker.h"

#include "platform/file_picker/file_picker.h"
#include "platform/image_picker/picked_image.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

QString imageNameFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return QStringLiteral("Images (") + patterns.join(u' ') + u')';
}

} // namespace

DialogImagePicker::DialogImagePicker(FilePicker *files, QObject *parent)
    : ImagePicker(parent)
    , m_files(files)
{ }

QCoro::Task<std::optional<PickedImage>> DialogImagePicker::pickImage(ImagePickOptions options)
{
    if (!m_files)
        co_return std::nullopt;
    FilePickOptions pick;
    pick.title = options.title;
    pick.nameFilters = {imageNameFilter()};
    const QStringList chosen = co_await m_files->pickFiles(pick);
    if (chosen.isEmpty())
        co_return std::nullopt;
    std::optional<QByteArray> bytes = encodePickedImage(chosen.first(), options);
    if (!bytes)
        throw ImagePickError("The chosen file is not a readable picture.");
    co_return PickedImage {QFileInfo(chosen.first()).fileName(), std::move(*bytes)};
}
