#include "app/bridges/scanner_screen.h"

#include "app/widgets/cv_button.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

ScannerScreen::TestAnswer &testAnswer()
{
    static ScannerScreen::TestAnswer answer;
    return answer;
}

// A photo of a code needs no more than this; larger files are not read.
constexpr int kMaxImageSide = 8000;

} // namespace

ScannerScreen::ScannerScreen(const QString &type, QWidget *parent)
    : QDialog(parent)
    , m_type(type)
{
    setWindowTitle(tr("Scan"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_message = new QLabel(tr("No camera is available on this device. "
                              "Choose a picture of the code instead."),
                           this);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    auto *choose = new CVButton(
        tr("Choose picture"), [this] { chooseImage(); }, this);
    choose->setIconName(QStringLiteral("photo_library"));
    layout->addWidget(choose);
    layout->addWidget(new CVButton(
        tr("Cancel"), [this] { reject(); }, this));
}

void ScannerScreen::setTestAnswer(TestAnswer answer)
{
    testAnswer() = std::move(answer);
}

std::optional<QString> ScannerScreen::decode(const QImage &image, const QString &type)
{
    if (image.isNull())
        return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    if (type == u"qr")
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

std::optional<QString> ScannerScreen::decodeFile(const QString &path) const
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide)
        return std::nullopt;
    return decode(reader.read(), m_type);
}

void ScannerScreen::chooseImage()
{
    auto *picker = new QFileDialog(this, tr("Choose a picture of the code"), QString(),
                                   tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFile);
    connect(picker, &QFileDialog::fileSelected, this, [this](const QString &path) {
        const std::optional<QString> text = decodeFile(path);
        if (!text) {
            m_message->setText(tr("No code was found in that picture. Try another one."));
            return;
        }
        m_scanned = text;
        accept();
    });
    picker->open();
}

QCoro::Task<std::optional<QString>> ScannerScreen::scan(QWidget *context, QString type)
{
    if (testAnswer())
        co_return testAnswer()(type);
    if (!context)
        co_return std::nullopt;
    detail::ScanEnd end;
    std::optional<QString> scanned;
    // The end is announced through the event loop, so that the screen is not
    // deleted inside its own signal.
    const auto announce = [&end] {
        QMetaObject::invokeMethod(&end, &detail::ScanEnd::ended, Qt::QueuedConnection);
    };
    auto *screen = new ScannerScreen(type, context->window());
    QObject::connect(screen, &QDialog::finished, &end, [screen, &scanned, announce] {
        scanned = screen->scannedText();
        screen->deleteLater();
        announce();
    });
    QObject::connect(screen, &QObject::destroyed, &end, announce);
    screen->open();
    co_await qCoro(&end, &detail::ScanEnd::ended);
    const std::optional<QString> answer = scanned;
    co_return answer;
}
