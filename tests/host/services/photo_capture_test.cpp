/*
 * Drives the photo capture service from the library's end of its method channel: a test sends a
 * capture call, works the dialog the service opens, then awaits the answer. The fixture joins
 * engine, window, channel and service, and its helpers keep starting a call apart from awaiting
 * it, because the answer comes only once the dialog is finished. A capture ends in a file path, an
 * invalid variant when cancelled, or a platform exception with a code and message. Files handed
 * out stay on the service's list until they are discarded or the service is destroyed, so tests
 * check both that list and the disk.
 */
#include "host/photos/continuity_photo_capture.h"
#include "host/photos/continuity_photo_view.h"
#include "tests/support/async.h"
#include "toolkit/engine/engine_view.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// 50 * 1024 * 1024 bytes, the largest size still accepted; one byte more is refused.
constexpr qint64 kLimit = 52'428'800;

// Gives the permission bits without the file type bits. A failed stat gives -1, which equals no
// real mode, so a missing file fails the comparison instead of passing by chance.
int modeOf(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Image files for the chooser: a real PNG, or a PNG header padded to a size.
class PhotoFiles
{
public:
    QString png(const QString &name)
    {
        const QString path = m_directory.filePath(name);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The explicit format keeps the content PNG whatever the name says, which the cases named
        // "scan" and "odd.p-g" rely on.
        image.save(path, "PNG");
        return path;
    }

    // Writes at most the eight header bytes and lets the resize supply the rest. Size 0 skips the
    // write and leaves an empty file.
    QString sized(const QString &name, qint64 size)
    {
        const QString path = m_directory.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        if (size > 0)
            file.write(QByteArray::fromHex("89504e470d0a1a0a").left(size));
        file.resize(size);
        return path;
    }

    QString text(const QString &name)
    {
        const QString path = m_directory.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("not an image");
        return path;
    }

private:
    QTemporaryDir m_directory;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A workspace window (the engine's view 0 in a visible window) with the
// service over it and the library's end of its channel.
class PhotoCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.createView(&window);
        window.resize(800, 600);
        window.show();
        service = std::make_unique<ContinuityPhotoCapture>(
            engine, ContinuityPhotoCapture::WindowProvider(), scratch.path());
    }

    // Hands back the running call without awaiting it. Awaiting here would hang, as nothing would
    // be left to work the dialog.
    QCoro::Task<QVariant> capture() { return library.invokeMethod(QStringLiteral("capture")); }

    // Waits for the service to open its dialog and gives null if the wait runs out, so callers
    // assert the result before using it.
    ContinuityPhotoView *awaitView()
    {
        const bool opened = awaitCondition([&] { return service->capture() != nullptr; });
        return opened ? service->capture() : nullptr;
    }

    QVariant discard(const QVariant &path)
    {
        return awaitTask(library.invokeMethod(QStringLiteral("discardCapture"),
                                              QVariantMap {{QStringLiteral("path"), path}}));
    }

    // The code and message a capture fails with.
    static std::pair<QString, QString> errorOf(QCoro::Task<QVariant> call)
    {
        try {
            awaitTask(std::move(call));
        } catch (const PlatformException &error) {
            return {error.code(), error.message()};
        }
        return {};
    }

    // Members are destroyed in reverse order: the service goes before the channel, window and
    // engine it works with, and this folder, which holds its files, goes last.
    QTemporaryDir scratch;
    PhotoFiles files;
    UiEngine engine;
    QWidget window;
    MethodChannel library {QString::fromLatin1(ContinuityPhotoCapture::kChannelName),
                           MethodChannel::Side::Library, &engine};
    // Held by pointer so that it can be built after the window is shown and destroyed early by the
    // teardown test.
    std::unique_ptr<ContinuityPhotoCapture> service;
};

} // namespace

TEST_F(PhotoCaptureTest, choosingAnImageAnswersAPrivateCopyThatKeepsItsExtension)
{
    const QString source = files.png(QStringLiteral("dent.PNG"));
    auto call = capture();
    ContinuityPhotoView *view = awaitView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Pre-start photo"));

    view->chooseFile();
    QFileDialog *chooser = view->fileDialog();
    ASSERT_TRUE(chooser);
    chooser->selectFile(source);
    // The cast is needed because QFileDialog declares accept() protected while QDialog has it
    // public; the virtual call still reaches the file dialog's own version.
    static_cast<QDialog *>(chooser)->accept();
    const QString path = awaitTask(std::move(call)).toString();

    const QFileInfo photo(path);
    EXPECT_TRUE(photo.isAbsolute());
    // The name is a fixed prefix, an upper-case UUID and the source's extension with its case
    // kept, so "dent.PNG" must end in ".PNG" and not ".png".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^corvessen-continuity-[0-9A-F]{8}-[0-9A-F]{4}-"
                                                  "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.PNG$"))
                    .match(photo.fileName())
                    .hasMatch())
        << photo.fileName().toStdString();
    EXPECT_EQ(contentOf(path), contentOf(source));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(photo.absolutePath()), 0700);
    // The copy sits in a folder of its own directly below the scratch folder, and that folder is
    // closed to other users as well.
    EXPECT_EQ(QFileInfo(photo.absolutePath()).absolutePath(), QDir(scratch.path()).absolutePath());
    EXPECT_TRUE(service->temporaryFiles().contains(path));
    EXPECT_FALSE(service->capture());
}

TEST_F(PhotoCaptureTest, chosenFilesAreCheckedForSizeAndContent)
{
    struct Case
    {
        QString source;
        QString code;
        QString suffix;
    };
    const QString tooLarge = QStringLiteral("capture_too_large");
    const QString failed = QStringLiteral("capture_failed");
    // An empty code marks a case that must succeed. The limit itself passes and limit + 1 does
    // not, while an empty file gets the same code as one that is too large. A missing or unusual
    // extension becomes "jpg" even though the content is PNG. The file "limit.png" is only a
    // header and padding, so acceptance does not depend on a picture that decodes.
    const QList<Case> cases {
        {files.sized(QStringLiteral("limit.png"), kLimit), {}, QStringLiteral("png")},
        {files.sized(QStringLiteral("over.png"), kLimit + 1), tooLarge, {}},
        {files.sized(QStringLiteral("empty.png"), 0), tooLarge, {}},
        {files.png(QStringLiteral("scan")), {}, QStringLiteral("jpg")},
        {files.png(QStringLiteral("odd.p-g")), {}, QStringLiteral("jpg")},
        {files.text(QStringLiteral("notes.png")), failed, {}},
        {scratch.filePath(QStringLiteral("missing.png")), failed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QFileInfo(c.source).fileName().toStdString());
        auto call = capture();
        ContinuityPhotoView *view = awaitView();
        ASSERT_TRUE(view);
        view->acceptChosenFile(c.source);
        if (c.code.isEmpty()) {
            const QString path = awaitTask(std::move(call)).toString();
            EXPECT_EQ(QFileInfo(path).suffix(), c.suffix);
            // Equal sizes show that the chosen file is copied rather than encoded again.
            EXPECT_EQ(QFileInfo(path).size(), QFileInfo(c.source).size());
        } else {
            const auto [code, message] = errorOf(std::move(call));
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(message,
                      c.code == tooLarge
                          ? QStringLiteral("Choose a photo smaller than 50 MB.")
                          : QStringLiteral("The image could not be opened. Try again."));
        }
    }
    // The three accepted cases, limit.png, scan and odd.p-g, each leave a copy on the list; the
    // four refused ones add nothing.
    EXPECT_EQ(service->temporaryFiles().size(), 3);
}

TEST_F(PhotoCaptureTest, cameraPhotoIsAlwaysKeptAsPng)
{
    auto call = capture();
    ContinuityPhotoView *view = awaitView();
    ASSERT_TRUE(view);
    // A null image is turned down without ending the capture, so the same view can take the valid
    // image below and answer the same call.
    EXPECT_FALSE(view->acceptDevicePhoto(QImage())) << "an unreadable photo leaves the dialog open";
    EXPECT_FALSE(view->isFinished());

    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    EXPECT_TRUE(view->acceptDevicePhoto(image));
    const QString path = awaitTask(std::move(call)).toString();

    EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
    QImage saved;
    EXPECT_TRUE(saved.load(path, "PNG"));
    EXPECT_EQ(saved.size(), image.size());
    EXPECT_EQ(modeOf(path), 0600);
}

TEST_F(PhotoCaptureTest, escapeCancelsWithoutAFile)
{
    auto call = capture();
    // The view may be deleted while the answer is awaited. QPointer then turns null, which the
    // check further down depends on.
    const QPointer<ContinuityPhotoView> view = awaitView();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Escape);

    // Cancelling is an ordinary answer without a value, not an error.
    EXPECT_FALSE(awaitTask(std::move(call)).isValid());
    EXPECT_TRUE(service->temporaryFiles().isEmpty());
    EXPECT_FALSE(service->capture());
    // Actions reaching a finished dialog, while it still exists, change nothing.
    if (view)
        view->acceptChosenFile(files.png(QStringLiteral("late.png")));
    EXPECT_TRUE(service->temporaryFiles().isEmpty());
}

TEST_F(PhotoCaptureTest, secondCaptureWhileTheDialogIsOpenIsBusy)
{
    auto first = capture();
    ContinuityPhotoView *view = awaitView();
    ASSERT_TRUE(view);

    // The refusal goes to the second call alone; the first keeps its dialog and is still answered
    // after the cancel below.
    EXPECT_EQ(errorOf(capture()),
              std::make_pair(QStringLiteral("capture_busy"),
                             QStringLiteral("Finish the current photo first.")));
    EXPECT_EQ(service->capture(), view);
    EXPECT_FALSE(view->isFinished());
    view->cancel();
    EXPECT_FALSE(awaitTask(std::move(first)).isValid());
}

TEST_F(PhotoCaptureTest, captureIsBusyWhileTheWindowShowsAnotherDialog)
{
    QDialog other(&window);
    other.open();

    // Same code as for a second capture but another message, because here the user has to close a
    // dialog that is not the service's.
    EXPECT_EQ(errorOf(capture()),
              std::make_pair(QStringLiteral("capture_busy"),
                             QStringLiteral("Close the current dialog before adding a photo.")));
    EXPECT_FALSE(service->capture());
}

TEST_F(PhotoCaptureTest, dialogNeverAttachesToAHiddenWindow)
{
    window.hide();
    auto call = capture();
    ContinuityPhotoView *view = awaitView();
    ASSERT_TRUE(view);
    // Without a visible window the dialog opens as a top-level window of its own, so the user can
    // still see and finish it.
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_TRUE(view->isVisible());
    view->cancel();
    EXPECT_FALSE(awaitTask(std::move(call)).isValid());
}

TEST_F(PhotoCaptureTest, discardDeletesOnlyFilesItHandedOutByTheirExactPath)
{
    auto call = capture();
    ASSERT_TRUE(awaitView());
    service->capture()->acceptChosenFile(files.png(QStringLiteral("dent.png")));
    const QString path = awaitTask(std::move(call)).toString();
    const QFileInfo photo(path);
    // Names the same file through an extra "/./", so the path is valid on disk but differs as a
    // string from the one handed out.
    const QString otherForm = photo.absolutePath() + QStringLiteral("/./") + photo.fileName();
    const QString usersOwn = files.png(QStringLiteral("own.png"));

    // Every discard answers without a value, whether or not it deleted something, so only the
    // checks on disk tell the cases apart. Wrong types and a missing argument are ignored in the
    // same way.
    EXPECT_FALSE(discard(otherForm).isValid());
    EXPECT_FALSE(discard(usersOwn).isValid());
    EXPECT_FALSE(discard(42).isValid());
    EXPECT_FALSE(awaitTask(library.invokeMethod(QStringLiteral("discardCapture"))).isValid());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(usersOwn));

    EXPECT_FALSE(discard(path).isValid());
    EXPECT_FALSE(QFile::exists(path));
    // Repeating a discard is harmless: the path has left the list and the answer stays the same.
    EXPECT_FALSE(discard(path).isValid());
    EXPECT_TRUE(service->temporaryFiles().isEmpty());
}

TEST_F(PhotoCaptureTest, teardownAnswersTheOpenCaptureAndDeletesLeftoverFiles)
{
    auto first = capture();
    ASSERT_TRUE(awaitView());
    service->capture()->acceptChosenFile(files.png(QStringLiteral("dent.png")));
    const QString leftover = awaitTask(std::move(first)).toString();
    auto open = capture();
    ASSERT_TRUE(awaitView());

    // Destroys the service with one finished file undiscarded and one dialog still open. The
    // pending call has to be answered as if cancelled, or the library would wait for ever.
    service.reset();

    EXPECT_FALSE(awaitTask(std::move(open)).isValid());
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST_F(PhotoCaptureTest, unknownMethodIsNotImplemented)
{
    EXPECT_THROW(awaitTask(library.invokeMethod(QStringLiteral("pick"))), MissingPluginException);
}
