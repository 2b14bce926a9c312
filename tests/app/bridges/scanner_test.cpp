/*
 * Tests code scanning at three levels: the controller's rules for accepting a code, the screen's
 * change between camera and typed entry, and the decoding in QtCameraScanner. Codes from typing,
 * camera frames and image files all end at the controller, which reports a usable one through
 * codeAccepted and otherwise may set a message. Fakes replace camera and file dialog where only
 * the control flow matters, while the decoding tests draw real codes with ZXing.
 */
#include "app/bridges/scanner_controller.h"
#include "app/bridges/scanner_screen.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "platform/file_picker/file_picker.h"
#include "platform/scanner/qt_camera_scanner.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCameraDevice>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QImage drawnCode(const std::string &text,
                 ZXing::BarcodeFormat format = ZXing::BarcodeFormat::QRCode)
{
    const ZXing::BitMatrix matrix
        = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, 240, 240);
    const ZXing::Matrix<uint8_t> pixels = ZXing::ToMatrix<uint8_t>(matrix);
    // QImage only wraps the pixel buffer, which dies with this function; the conversion makes the
    // copy that is returned. The width is passed as line length because the rows are packed, while
    // QImage would otherwise expect rows aligned to four bytes.
    return QImage(pixels.data(), pixels.width(), pixels.height(), pixels.width(),
                  QImage::Format_Grayscale8)
        .convertToFormat(QImage::Format_RGB32);
}

// The image must be RGB32, whose bytes lie as BGRX on little-endian machines, so rows can be
// copied unchanged.
QVideoFrame frameOf(const QImage &image)
{
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRX8888));
    frame.map(QVideoFrame::WriteOnly);
    // Copied row by row, since the frame's rows may be longer than the pixels need: 240 pixels
    // take 960 bytes, and bytesPerLine() can be more.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
                    static_cast<size_t>(image.width()) * 4);
    frame.unmap();
    return frame;
}

class FakeScanner : public CameraScanner
{
public:
    QWidget *createPreview(QWidget *parent) override { return new QWidget(parent); }
    void start() override { setState(true, true, CameraScannerError::none); }
    // Stopping keeps the initialized state, so a paused camera differs from one that was never
    // started.
    void stop() override { setState(false, isInitialized(), CameraScannerError::none); }
    QCoro::Task<QStringList> analyzeImage(QString) override { co_return QStringList(); }
    // Emits whether or not the scanner is running, which lets a test deliver a code after the
    // camera has stopped.
    void detect(const QStringList &codes) { Q_EMIT detected(codes); }
};

class FakeScannerService : public CameraScannerService
{
public:
    std::unique_ptr<CameraScanner> createScanner() override
    {
        auto scanner = std::make_unique<FakeScanner>();
        // The caller owns the scanner; this pointer only observes it and is valid as long as the
        // caller keeps it. While it is null, no scanner has been asked for.
        made = scanner.get();
        return scanner;
    }
    FakeScanner *made = nullptr;
};

class FakeFilePicker : public FilePicker
{
public:
    QCoro::Task<QStringList> pickFiles(FilePickOptions) override
    {
        const QStringList answer = picked;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(FileSaveOptions) override
    {
        co_return std::nullopt;
    }
    // The answer pickFiles() gives without opening a dialog.
    QStringList picked;
};

QString repeated(qsizetype count)
{
    return QString(count, u'x');
}

} // namespace

TEST(ScannerCodeTest, AcceptsTrimmedValidCodesAndRefusesTheRest)
{
    struct Case
    {
        QString type;
        QString typed;
        std::optional<QString> accepted;
        std::optional<QString> message;
    };
    const QString sticker = u"Enter a valid sticker code or link."_s;
    // The limit is 8192 characters, so 8193 are refused. Control characters inside a code are
    // refused too, among them a line break and U+007F, while a tab at the end is trimmed away.
    // Blank input is ignored without a message, and the wording of a refusal depends on the type.
    const QList<Case> cases {
        {u"sticker"_s, u"  CPS-0042 \t"_s, u"CPS-0042"_s, std::nullopt},
        {u"sticker"_s, repeated(8192), repeated(8192), std::nullopt},
        {u"sticker"_s, repeated(8193), std::nullopt, sticker},
        {u"sticker"_s, u"CPS\u0007-1"_s, std::nullopt, sticker},
        {u"sticker"_s, u"CPS\u007f-1"_s, std::nullopt, sticker},
        {u"all"_s, u"a\nb"_s, std::nullopt, u"Enter a valid code or identifier."_s},
        {u"all"_s, u"   "_s, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        ScannerController controller(c.type, nullptr, nullptr, true);
        QSignalSpy accepted(&controller, &ScannerController::codeAccepted);
        controller.accept(c.typed);
        // The second call checks that one controller accepts only once; a refused code must give
        // no signal either time.
        controller.accept(c.typed);
        SCOPED_TRACE(c.typed.left(20).toStdString());
        EXPECT_EQ(accepted.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(accepted.first().first().toString(), *c.accepted);
        }
        EXPECT_EQ(controller.message(), c.message);
    }
}

TEST(ScannerScreenTest, TheCameraGivesTheFirstUsableCodeOnceAndStopsWhileInTheBackground)
{
    FakeScannerService service;
    // Declared after the service and owning the screen, so the screen is destroyed while the
    // service still exists.
    auto window = std::make_unique<QWidget>();
    auto *screen = new ScannerScreen(u"sticker"_s, window.get(), &service);
    ScannerController &controller = screen->controller();
    EXPECT_TRUE(controller.manual());
    EXPECT_EQ(controller.title(), u"Enter or scan code");
    EXPECT_EQ(service.made, nullptr) << "the camera waits until it is asked for";

    // Leaving manual entry is what creates the scanner, and it starts at once.
    controller.setManual(false);
    ASSERT_NE(service.made, nullptr);
    EXPECT_TRUE(service.made->isRunning());
    EXPECT_EQ(controller.title(), u"Scan STICKER");
    controller.setResumed(false);
    EXPECT_FALSE(service.made->isRunning());
    controller.setResumed(true);
    EXPECT_TRUE(service.made->isRunning());

    QSignalSpy accepted(&controller, &ScannerController::codeAccepted);
    // Blank codes must not use up the single acceptance, or the real code that follows would be
    // lost.
    service.made->detect({u""_s, u"   "_s});
    EXPECT_EQ(accepted.size(), 0);
    // The blank entry is skipped and the next one trimmed to CPS-0042; CPS-0043 in the same list
    // is dropped. The later CPS-0044 comes after acceptance and changes nothing.
    service.made->detect({u"  "_s, u" CPS-0042 "_s, u"CPS-0043"_s});
    service.made->detect({u"CPS-0044"_s});
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(screen->scannedText(), u"CPS-0042");
    EXPECT_EQ(screen->result(), QDialog::Accepted);
    EXPECT_FALSE(service.made->isRunning());
}

TEST(ScannerScreenTest, WithoutACameraOffersTheCodeEntry)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        auto *page = new QWidget;
        CVThemeHost host(page);
        host.resize(720, 520);
        auto *screen = new ScannerScreen(u"sticker"_s, page, nullptr);
        screen->show();
        saveScreenshot(
            screen, theme == CVTheme::light ? u"scanner-manual-light"_s : u"scanner-manual-dark"_s);
        // The screen was given no scanner service, so asking for the camera leads straight to the
        // failure view.
        screen->controller().setManual(false);
        auto *enter = screen->findChild<QAbstractButton *>(u"scannerFailureEnterCode"_s);
        ASSERT_TRUE(enter);
        EXPECT_TRUE(enter->isVisible());
        const QList<QLabel *> labels = screen->findChildren<QLabel *>();
        // Only visible labels count, since a hidden view may hold texts as well.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->isVisible()
                && label->text()
                == u"No usable camera is available. You can enter the sticker code or read an "
                   "image instead.";
        }));
        saveScreenshot(screen,
                       theme == CVTheme::light ? u"scanner-no-camera-light"_s
                                               : u"scanner-no-camera-dark"_s);
        enter->click();
        EXPECT_TRUE(screen->controller().manual());
        EXPECT_TRUE(screen->findChild<QLineEdit *>(u"scannerCode"_s)->isVisible());
    }
    // The platform theme is shared by the whole process, so it is reset for the tests that follow.
    platformTheme().setValue(std::nullopt);
}

TEST(QtCameraScannerTest, WithoutACameraReportsItUnavailable)
{
    // With a camera present, starting would not have to fail.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    QtCameraScannerService service;
    std::unique_ptr<CameraScanner> scanner = service.createScanner();
    scanner->start();
    EXPECT_FALSE(scanner->isRunning());
    EXPECT_EQ(scanner->error(), CameraScannerError::unavailable);
}

TEST(QtCameraScannerTest, DecodesTheCodesInFramesOfEveryKind)
{
    QtCameraScanner scanner;
    QSignalSpy detected(&scanner, &CameraScanner::detected);
    for (const auto format : {ZXing::BarcodeFormat::QRCode, ZXing::BarcodeFormat::Code128}) {
        // Dropped so that the QR code's detection cannot pass for that of the Code 128 frame.
        detected.clear();
        // Frames put into the sink are decoded without start(), so no camera is needed. The result
        // is awaited because it need not come within this call.
        scanner.videoSink()->setVideoFrame(frameOf(drawnCode("CPS-0042", format)));
        ASSERT_TRUE(awaitCondition([&detected] { return !detected.isEmpty(); }));
        EXPECT_EQ(detected.first().first().toStringList(), QStringList {u"CPS-0042"_s});
    }
}

TEST(QtCameraScannerTest, ReadsTheCodeInAChosenImage)
{
    QTemporaryDir folder;
    const QString code = folder.filePath(u"code.png"_s);
    drawnCode("CPS-0042").save(code);
    // A readable picture without a code, so that its message can be told apart from that of the
    // file that is no picture at all.
    QImage blankImage(200, 200, QImage::Format_RGB32);
    blankImage.fill(Qt::white);
    const QString blank = folder.filePath(u"blank.png"_s);
    blankImage.save(blank);
    const QString broken = folder.filePath(u"broken.png"_s);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    struct Case
    {
        QString path;
        std::optional<QString> accepted;
        std::optional<QString> message;
    };
    const QList<Case> cases {
        {code, u"CPS-0042"_s, std::nullopt},
        {blank, std::nullopt, u"No readable code found. Try another image or enter the code."_s},
        {broken, std::nullopt,
         u"Could not read that image. Enter the code or try another image."_s},
    };
    // A new controller for each image, because one that has accepted a code takes no other.
    for (const Case &c : cases) {
        QtCameraScannerService service;
        FakeFilePicker files;
        files.picked = {c.path};
        ScannerController controller(u"sticker"_s, &service, &files, true);
        QSignalSpy accepted(&controller, &ScannerController::codeAccepted);
        awaitTask(controller.readImage());
        SCOPED_TRACE(c.path.toStdString());
        // The busy flag must be cleared after a failure too, not only after a code was found.
        EXPECT_FALSE(controller.readingImage());
        EXPECT_EQ(accepted.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(accepted.first().first().toString(), *c.accepted);
        }
        EXPECT_EQ(controller.message(), c.message);
    }
}
