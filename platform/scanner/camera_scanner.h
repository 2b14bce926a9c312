#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QWidget;

// Why a camera scanner is not scanning.
enum class CameraScannerError {
    none,
    // The user refused the camera (never reported by Qt 6.4 on Linux).
    permissionDenied,
    // No camera, or one that failed.
    unavailable,
};

// The image handed to `CameraScanner::analyzeImage` cannot be read.
class CameraScannerImageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Drives one camera and reads codes from its frames and from image files.
// UI thread only; starting and stopping never throw, failures show in
// error().
class CameraScanner : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isRunning() const { return m_running; }
    // Whether the camera answered the first start, running or failed.
    bool isInitialized() const { return m_initialized; }
    CameraScannerError error() const { return m_error; }

    // A view of the camera's picture, owned by `parent`.
    virtual QWidget *createPreview(QWidget *parent) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The texts of the codes in the image file at `path`, empty when it holds
    // none; CameraScannerImageError when the file is no readable picture.
    virtual QCoro::Task<QStringList> analyzeImage(QString path) = 0;

Q_SIGNALS:
    void stateChanged();
    // The texts of the codes found in one camera frame, in the order read.
    void detected(const QStringList &codes);

protected:
    void setState(bool running, bool initialized, CameraScannerError error)
    {
        if (running == m_running && initialized == m_initialized && error == m_error)
            return;
        m_running = running;
        m_initialized = initialized;
        m_error = error;
        Q_EMIT stateChanged();
    }

private:
    bool m_running = false;
    bool m_initialized = false;
    CameraScannerError m_error = CameraScannerError::none;
};

// The engine plug-in that makes a scanner for each screen that scans.
class CameraScannerService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::unique_ptr<CameraScanner> createScanner() = 0;
};
