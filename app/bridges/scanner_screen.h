#pragma once

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CameraScannerService;
class CVButton;
class CVIconButton;
class CVProgressIndicator;
class FilePicker;
class QLabel;
class QLineEdit;
class QStackedWidget;
class ScannerController;

namespace detail {
// Announces that one scan ended, however its screen went: closed, or gone
// with its window. Lives in the scanning coroutine, so it outlives the wait.
class ScanEnd : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void ended();
};
} // namespace detail

// The code scanner over the whole window. It opens in manual entry (typed,
// pasted or from a USB barcode scanner) and offers the camera and reading
// a code from an image.
class ScannerScreen : public QDialog
{
    Q_OBJECT

public:
    // `type`: "all" for any code or identifier, else a sticker code or link.
    // The camera comes from `service` and images from `files`; without them,
    // from the engine's plug-ins.
    explicit ScannerScreen(const QString &type, QWidget *parent = nullptr,
                           CameraScannerService *service = nullptr, FilePicker *files = nullptr);
    ~ScannerScreen() override;

    // Shows the screen over `context` and completes with the accepted code,
    // or none when the screen closed without one (or `context` went away).
    static QCoro::Task<std::optional<QString>> scan(QWidget *context, QString type);

    // Tests answer in place of the screen: while set, scan() shows nothing
    // and completes with what the hook answers for the type.
    using TestAnswer = std::function<std::optional<QString>(const QString &type)>;
    static void setTestAnswer(TestAnswer answer);

    ScannerController &controller() { return *m_controller; }
    std::optional<QString> scannedText() const { return m_scanned; }

private:
    void build();
    QWidget *buildManual();
    QWidget *buildCameraFailure();
    void showCamera();
    void refresh();

    ScannerController *m_controller = nullptr;
    QLabel *m_title = nullptr;
    CVIconButton *m_close = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_manualPage = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_cameraPage = nullptr;
    QWidget *m_preview = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QLabel *m_message = nullptr;
    CVButton *m_switch = nullptr;
    CVButton *m_readImage = nullptr;
    CVProgressIndicator *m_reading = nullptr;
    std::optional<QString> m_scanned;
};
