#pragma once

#include "platform/scanner/camera_scanner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class FilePicker;

// What the scanner screen shows and does, without its widgets: manual entry
// or the camera, the code it accepts, reading a code from an image, and
// keeping the camera off while it is not wanted. The camera scanner comes
// from `service` at its first use; without one, the camera counts as
// unavailable. UI thread only.
class ScannerController : public QObject
{
    Q_OBJECT

public:
    // The longest code accepted.
    static constexpr qsizetype kMaxCodeLength = 8192;

    // `type` names the kind of code: "all" for any code or identifier, any
    // other text for a sticker code or link.
    ScannerController(QString type, CameraScannerService *service, FilePicker *files, bool resumed,
                      QObject *parent = nullptr);
    ~ScannerController() override;

    bool manual() const { return m_manual; }
    bool readingImage() const { return m_readingImage; }
    bool accepted() const { return m_accepted; }
    const std::optional<QString> &message() const { return m_message; }
    // The camera scanner, once the camera or an image was first asked for.
    CameraScanner *scanner() const { return m_scanner.get(); }
    // Whether the camera view shows its failure in place of the picture:
    // no scanner, or one that failed.
    bool cameraFailed() const;

    QString title() const;
    QString explanation() const;
    QString fieldLabel() const;
    QString cameraFailure() const;

    // Trims `text` and accepts it when it is a valid code.
    void accept(const QString &text);
    // The codes found at once in one camera frame: the first usable one wins.
    void onDetect(const QStringList &codes);
    void setManual(bool manual);
    void setResumed(bool resumed);
    QCoro::Task<void> readImage();

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // Emitted once: the screen closes with `code`.
    void codeAccepted(const QString &code);

private:
    bool isAll() const;
    bool wantsCamera() const;
    CameraScanner *ensureScanner();
    void startCamera();
    void stopCamera();
    void onScannerState();
    void setMessage(std::optional<QString> message);
    static QCoro::Task<void> readImageSteps(QPointer<ScannerController> self);

    QString m_type;
    QPointer<CameraScannerService> m_service;
    QPointer<FilePicker> m_files;
    std::unique_ptr<CameraScanner> m_scanner;
    bool m_manual = true;
    bool m_accepted = false;
    bool m_readingImage = false;
    bool m_resumed = true;
    std::optional<QString> m_message;
};
