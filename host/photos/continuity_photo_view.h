#pragma once

#include <QCameraDevice>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PhotoScratchDirectory;
class QCamera;
class QImage;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QStackedWidget;
class QVideoWidget;

// How a photo dialog ended: with a photo file, with a failure to report as
// a channel error, or cancelled.
struct PhotoOutcome
{
    enum class Kind { Cancelled, Photo, Failure };

    Kind kind = Kind::Cancelled;
    QString path;
    QString code;
    QString message;

    static PhotoOutcome cancelled() { return {}; }
    static PhotoOutcome photo(QString path) { return {Kind::Photo, std::move(path), {}, {}}; }
    static PhotoOutcome failure(QString code, QString message)
    {
        return {Kind::Failure, {}, std::move(code), std::move(message)};
    }
};

// The "Pre-start photo" dialog: the user takes a photo with a camera, where
// one exists, or chooses an image file. It ends exactly once, handing its
// outcome to the completion; after that it ignores every action.
class ContinuityPhotoView : public QDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kMaximumPhotoBytes = 52'428'800;

    using Completion = std::function<void(PhotoOutcome)>;

    // `window` is the window it is modal on, or null for a dialog of its own.
    ContinuityPhotoView(QWidget *window, std::shared_ptr<PhotoScratchDirectory> files,
                        Completion completion);
    // A dialog destroyed before it ended ends as cancelled.
    ~ContinuityPhotoView() override;

    bool isFinished() const { return m_finished; }

    // The menu of the camera button: each camera, then "Choose image file…".
    void deviceMenu();
    // Opens the file chooser on this dialog.
    void chooseFile();
    void cancel();
    // A photo from a camera, kept as PNG. False when the image cannot be
    // taken over, and the dialog stays open.
    bool acceptDevicePhoto(const QImage &image);
    // The file the user chose: copied unchanged, keeping its extension.
    void acceptChosenFile(const QString &path);
    void finish(PhotoOutcome outcome);

    // The file chooser while it is open.
    QFileDialog *fileDialog() const { return m_fileDialog; }

    // Escape and closing the window cancel.
    void reject() override;

private:
    QWidget *makePromptPage(bool hasCamera);
    QWidget *makeCameraPage();
    void startCamera(const QCameraDevice &device);
    void stopCamera();
    void showPrompt();

    std::shared_ptr<PhotoScratchDirectory> m_files;
    Completion m_completion;
    bool m_finished = false;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_cameraButton = nullptr;
    QLabel *m_cameraStatus = nullptr;
    QVideoWidget *m_viewfinder = nullptr;
    QPointer<QFileDialog> m_fileDialog;
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QImageCapture *m_imageCapture = nullptr;
};
