#include "platform/scanner/qt_camera_scanner.h"

#include "platform/scanner/code_reader.h"

#include <QCamera>
#include <QImageReader>
#include <QMediaDevices>
#include <QVideoWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>

namespace {

// A photo of a code needs no more than this; larger pictures are not read.
constexpr int kMaxImageSide = 8000;

// None when the file is no picture this program can read.
std::optional<QStringList> readCodesInFile(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return readCodes(image);
}

} // namespace

QtCameraScanner::QtCameraScanner(QObject *parent)
    : CameraScanner(parent)
{
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, &QtCameraScanner::onFrame);
    connect(&m_decoding, &QFutureWatcher<QStringList>::finished, this, &QtCameraScanner::onDecoded);
}

QtCameraScanner::~QtCameraScanner()
{
    stop();
    // The decoder reads a frame this object owns no more once it is gone.
    m_decoding.waitForFinished();
}

QWidget *QtCameraScanner::createPreview(QWidget *parent)
{
    auto *preview = new QVideoWidget(parent);
    m_preview = preview;
    return preview;
}

void QtCameraScanner::start()
{
    if (!m_camera) {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            setState(false, true, CameraScannerError::unavailable);
            return;
        }
        // Made only now: a capture session starts the media framework.
        m_session = std::make_unique<QMediaCaptureSession>();
        m_session->setVideoSink(&m_sink);
        m_camera = std::make_unique<QCamera>(device);
        m_session->setCamera(m_camera.get());
        connect(m_camera.get(), &QCamera::activeChanged, this, &QtCameraScanner::updateState);
        connect(m_camera.get(), &QCamera::errorOccurred, this, [this] {
            m_failed = true;
            updateState();
        });
    }
    m_failed = false;
    m_camera->start();
    updateState();
}

void QtCameraScanner::stop()
{
    if (m_camera)
        m_camera->stop();
    updateState();
}

void QtCameraScanner::updateState()
{
    if (m_failed) {
        setState(false, true, CameraScannerError::unavailable);
        return;
    }
    const bool running = m_camera && m_camera->isActive();
    setState(running, isInitialized() || running, CameraScannerError::none);
}

void QtCameraScanner::onFrame(const QVideoFrame &frame)
{
    if (m_preview)
        m_preview->videoSink()->setVideoFrame(frame);
    if (m_decodingFrame || !frame.isValid())
        return;
    m_decodingFrame = true;
    m_decoding.setFuture(QtConcurrent::run([frame] { return readCodes(frame.toImage()); }));
}

void QtCameraScanner::onDecoded()
{
    m_decodingFrame = false;
    const QStringList codes = m_decoding.result();
    if (!codes.isEmpty())
        Q_EMIT detected(codes);
}

QCoro::Task<QStringList> QtCameraScanner::analyzeImage(QString path)
{
    // Named first: g++ 12 destroys a capturing lambda inside co_await twice.
    QFuture<std::optional<QStringList>> reading
        = QtConcurrent::run([path] { return readCodesInFile(path); });
    const std::optional<QStringList> codes = co_await reading;
    if (!codes)
        throw CameraScannerImageError("The image cannot be read.");
    co_return *codes;
}

std::unique_ptr<CameraScanner> QtCameraScannerService::createScanner()
{
    return std::make_unique<QtCameraScanner>();
}
