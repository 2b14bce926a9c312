/*
 * Runs the image picker on real files in a temporary folder, with a scripted file picker in place
 * of a dialog. A test sets the path to be chosen, awaits the pick and decodes the returned bytes
 * as JPEG to see the resulting size. The cases cover fitting into a 1600 by 1600 box, orientation
 * tags, a cancelled choice and files that cannot be read.
 */
#include "platform/file_picker/file_picker.h"
#include "platform/image_picker/dialog_image_picker.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

// Answers every pick with the files it was given.
class ScriptedFilePicker : public FilePicker
{
public:
    // An empty list stands for a cancelled dialog.
    QStringList chosen;
    FilePickOptions asked;

    QCoro::Task<QStringList> pickFiles(FilePickOptions options) override
    {
        asked = options;
        co_return chosen;
    }
    QCoro::Task<std::optional<QString>> saveFile(FileSaveOptions) override
    {
        co_return std::nullopt;
    }
};

class DialogImagePickerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared before the picker that points to it, so it is built first and destroyed last.
    ScriptedFilePicker files;
    DialogImagePicker picker {&files};

    QString writeImage(const QString &name, QSize size, const char *format,
                       QImageIOHandler::Transformations transform
                       = QImageIOHandler::TransformationNone)
    {
        QImage image(size, QImage::Format_ARGB32);
        // Partly transparent, so the PNG cases also take an alpha channel through the conversion
        // to JPEG, which has none.
        image.fill(QColor(40, 120, 200, 180));
        const QString path = dir.filePath(name);
        QImageWriter writer(path, format);
        // For JPEG this writes an orientation tag and leaves the pixels as they are.
        writer.setTransformation(transform);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path;
    }

    std::optional<PickedImage> pick(const QString &path)
    {
        files.chosen = path.isEmpty() ? QStringList() : QStringList {path};
        return awaitTask(picker.pickImage({.maxWidth = 1600, .maxHeight = 1600, .quality = 80}));
    }

    static QImage decoded(const PickedImage &picked)
    {
        QBuffer buffer;
        buffer.setData(picked.bytes);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        return reader.read();
    }
};

TEST_F(DialogImagePickerTest, ScalesDownToFitButNeverEnlarges)
{
    struct Case
    {
        QSize source;
        QSize expected;
    };
    // One factor applies to both sides. 4000x3000 is limited by its width, 1600/4000 = 0.4, giving
    // 1600x1200; 1200x2400 by its height, 1600/2400 = 2/3, giving 800x1600. The last two already
    // fit and keep their size.
    const Case cases[] = {
        {{4000, 3000}, {1600, 1200}},
        {{1200, 2400}, {800, 1600}},
        {{1600, 1600}, {1600, 1600}},
        {{320, 200}, {320, 200}},
    };
    for (const Case &c : cases) {
        const std::optional<PickedImage> picked = pick(
            writeImage(QStringLiteral("p%1x%2.png").arg(c.source.width()).arg(c.source.height()),
                       c.source, "png"));
        ASSERT_TRUE(picked) << c.source.width();
        EXPECT_EQ(decoded(*picked).size(), c.expected) << c.source.width();
        EXPECT_TRUE(picked->fileName.startsWith(u'p'));
    }
    EXPECT_FALSE(files.asked.nameFilters.isEmpty());
}

TEST_F(DialogImagePickerTest, TurnsAPhotoUprightByItsOrientationTag)
{
    // Stored as 300x100 with a quarter turn in the tag, so the upright result is 100x300.
    const QString path = writeImage(QStringLiteral("turned.jpg"), {300, 100}, "jpeg",
                                    QImageIOHandler::TransformationRotate90);
    const std::optional<PickedImage> picked = pick(path);
    ASSERT_TRUE(picked);
    EXPECT_EQ(decoded(*picked).size(), QSize(100, 300));
}

TEST_F(DialogImagePickerTest, CancelGivesNothingAndAnUnreadableFileFails)
{
    EXPECT_FALSE(pick(QString()));

    // The suffix promises a JPEG but the content is text, so the failure has to come from reading
    // the file.
    QFile notAPicture(dir.filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("not a picture at all");
    notAPicture.close();
    EXPECT_THROW(pick(notAPicture.fileName()), ImagePickError);
    EXPECT_THROW(pick(dir.filePath(QStringLiteral("missing.png"))), ImagePickError);
}

} // namespace
