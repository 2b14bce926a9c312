// A downloaded photo decoded off the UI thread: turned upright, in the
// painter's format, with a preview no larger than the view needs.
#include "app/asset_inspector/cameras/dashcam_video_view.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Writes a JPEG whose pixels keep the given size; the turn is stored only as metadata, so whoever
// decodes the file has to apply it.
QString writePhoto(const QTemporaryDir &dir, const QString &name, QSize size,
                   QImageIOHandler::Transformation turn)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    QImageWriter writer(path, "jpeg");
    writer.setTransformation(turn);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

} // namespace

TEST(DashcamPhotoTest, aPhotoComesUprightInThePaintersFormatWithAPreviewThatFits)
{
    QTemporaryDir dir;
    // A quarter turn makes 4000 x 3000 into 3000 x 4000. The preview is scaled by 2560 / 4000 =
    // 0.64, which gives 1920 x 2560. The small photo already fits, so its preview is not enlarged.
    const struct
    {
        const char *name;
        QSize stored;
        QImageIOHandler::Transformation turn;
        QSize upright;
        QSize preview;
    } cases[] = {
        {"turnedLarge",
         {4000, 3000},
         QImageIOHandler::TransformationRotate90,
         {3000, 4000},
         {1920, 2560}},
        {"small", {800, 600}, QImageIOHandler::TransformationNone, {800, 600}, {800, 600}},
    };
    for (const auto &c : cases) {
        const QString path
            = writePhoto(dir, QString::fromLatin1(c.name) + u".jpg"_s, c.stored, c.turn);
        const DashcamPhoto photo = awaitTask(decodeDashcamPhoto(path));
        EXPECT_EQ(photo.image.size(), c.upright) << c.name;
        EXPECT_EQ(photo.image.format(), QImage::Format_RGB32) << c.name;
        EXPECT_EQ(photo.preview.size(), c.preview) << c.name;
        EXPECT_TRUE(DashcamPhotoView(photo).decoded()) << c.name;
    }
}

TEST(DashcamPhotoTest, aFileThatIsNoPictureGivesNoPhoto)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"cut.jpg"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first three bytes pass the JPEG signature check of the download, so such a file can
    // reach the decoder. It must answer with a null image, and the view must then report nothing
    // decoded.
    file.write("\xFF\xD8\xFF\xE0 not the rest of a picture");
    file.close();
    const DashcamPhoto photo = awaitTask(decodeDashcamPhoto(file.fileName()));
    EXPECT_TRUE(photo.image.isNull());
    EXPECT_FALSE(DashcamPhotoView(photo).decoded());
}
