#pragma once

#include "platform/scanner/camera_scanner.h"

#include <QFutureWatcher>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

class QCamera;
class QVideoWidget;

// The Linux scanner: the default Qt Multimedia camera, its frames decoded
// away from the UI thread one at a time. A frame that arrives while another
// is being decoded is dropped: a code stays in view for many frames, and a
// queue would only lag behind the camera.
class QtCameraScanner : public CameraScanner
{
    Q_OBJECT

public:
    explicit QtCameraScanner(QObject *parent = nullptr);
    ~QtCameraScanner() override;

    QWidget *createPreview(QWidget *parent) override;
    void start() override;
    void stop() override;
    QCoro::Task<QStringList> analyzeImage(QString path) override;

    // Where the camera's frames arrive; each one is shown and decoded.
    QVideoSink *videoSink() { return &m_sink; }

private:
    void onFrame(const QVideoFrame &frame);
    void onDecoded();
    void updateState();

    // Gone in this order: the camera, its session, then the sink it fed.
    QVideoSink m_sink;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QPointer<QVideoWidget> m_preview;
    QFutureWatcher<QStringList> m_decoding;
    bool m_failed = false;
    bool m_decodingFrame = false;
};

// Registered with the engine by the library entry.
class QtCameraScannerService : public CameraScannerService
{
    Q_OBJECT

public:
    using CameraScannerService::CameraScannerService;

    std::unique_ptr<CameraScanner> createScanner() override;
};
