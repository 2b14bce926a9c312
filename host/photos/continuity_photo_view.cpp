/*
 * Shows the photo dialog and reports exactly one outcome through its completion. A prompt page
 * leads either to a camera page, whose image goes to acceptDevicePhoto, or to a file chooser,
 * whose choice goes to acceptChosenFile; both store the picture through m_files and end in
 * finish(). Cancelling ends there too, while the destructor covers a dialog that goes away
 * unfinished. m_finished is the shared guard: once it is set, late camera, menu or chooser events
 * no longer have any effect on the outcome.
 */
#include "host/photos/continuity_photo_view.h"

#include "host/photos/photo_scratch_directory.h"

#include <QBuffer>
#include <QCamera>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QImageReader>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

const QSize kPromptSize(480, 220);
const QSize kCameraSize(640, 540);

const QString kTooLarge = QStringLiteral("Choose a photo smaller than 50 MB.");
const QString kNotSaved = QStringLiteral("The photo could not be saved. Try again.");
const QString kNotOpened = QStringLiteral("The image could not be opened. Try again.");

PhotoOutcome tooLarge()
{
    return PhotoOutcome::failure(QStringLiteral("capture_too_large"), kTooLarge);
}

PhotoOutcome failed(const QString &message)
{
    return PhotoOutcome::failure(QStringLiteral("capture_failed"), message);
}

// Every format the image reader knows, in both cases, since file names on
// Linux are matched as they are written.
QString imageNameFilter()
{
    // For the format "png" this adds "*.png" and "*.PNG", which end up in one filter such as
    // "Images (*.png *.PNG)".
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toLower();
        patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    }
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

bool readableImage(const QString &path)
{
    QImageReader reader(path);
    // The content decides, so a picture with a wrong or missing suffix is still accepted.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

} // namespace

// The window flags give a title bar without asking for a close button, so the user leaves by
// Cancel or Escape. Window modality blocks the parent window and is also what makes this dialog
// count as one in the way when another capture is requested. The camera page is not built here but
// on first use.
ContinuityPhotoView::ContinuityPhotoView(QWidget *window,
                                         std::shared_ptr<PhotoScratchDirectory> files,
                                         Completion completion)
    : QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_files(std::move(files))
    , m_completion(std::move(completion))
{
    setWindowTitle(QStringLiteral("Pre-start photo"));
    setWindowModality(Qt::WindowModal);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(makePromptPage(!QMediaDevices::videoInputs().isEmpty()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    setFixedSize(kPromptSize);
}

// A dialog can be deleted without being finished, for example together with its parent window. The
// completion is still called, as otherwise the call waiting for the photo would never get an
// outcome. The camera objects need no handling here, being children of this dialog.
ContinuityPhotoView::~ContinuityPhotoView()
{
    if (m_finished)
        return;
    m_finished = true;
    if (const Completion completion = std::exchange(m_completion, nullptr))
        completion(PhotoOutcome::cancelled());
}

// hasCamera is settled once, when the dialog is built: without a camera at that moment there is no
// camera button, even if one is plugged in later. The page has no parent until the stacked widget
// takes it over.
QWidget *ContinuityPhotoView::makePromptPage(bool hasCamera)
{
    auto *page = new QWidget;
    auto *heading = new QLabel(QStringLiteral("Add pre-start photo"), page);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(18);
    heading->setFont(headingFont);

    auto *text
        = new QLabel(hasCamera ? QStringLiteral("Take a photo with a connected camera, or choose "
                                                "an image file.")
                               : QStringLiteral("Choose an image file for this pre-start check."),
                     page);
    text->setWordWrap(true);
    text->setFixedWidth(420);

    m_cameraStatus = new QLabel(page);
    m_cameraStatus->hide();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    if (hasCamera) {
        m_cameraButton = new QPushButton(QStringLiteral("Camera…"), page);
        connect(m_cameraButton, &QPushButton::clicked, this, &ContinuityPhotoView::deviceMenu);
        buttons->addWidget(m_cameraButton);
    }
    auto *choose = new QPushButton(QStringLiteral("Choose image…"), page);
    connect(choose, &QPushButton::clicked, this, &ContinuityPhotoView::chooseFile);
    buttons->addWidget(choose);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), page);
    // Keeps Cancel from becoming the button that Enter presses by default.
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &ContinuityPhotoView::cancel);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(20);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(m_cameraStatus);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

QWidget *ContinuityPhotoView::makeCameraPage()
{
    auto *page = new QWidget;
    m_viewfinder = new QVideoWidget(page);
    auto *take = new QPushButton(QStringLiteral("Take photo"), page);
    connect(take, &QPushButton::clicked, this, [this] {
        // The page outlives each camera, so m_imageCapture is null after stopCamera(). A click
        // while the capture is not ready, such as during a shot still being taken, is ignored.
        if (m_imageCapture && m_imageCapture->isReadyForCapture())
            m_imageCapture->capture();
    });
    auto *back = new QPushButton(QStringLiteral("Back"), page);
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &ContinuityPhotoView::showPrompt);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(take);
    buttons->addWidget(back);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addWidget(m_viewfinder, 1);
    layout->addLayout(buttons);
    return page;
}

void ContinuityPhotoView::deviceMenu()
{
    if (m_finished || !m_cameraButton)
        return;
    // popup() returns at once, so the menu has to outlive this method and deletes itself when
    // closed. The devices are listed anew each time, and each action keeps its own copy of the
    // device it stands for.
    auto *menu = new QMenu(QStringLiteral("Photo source"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        menu->addAction(camera.description(), this, [this, camera] { startCamera(camera); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Choose image file…"), this, &ContinuityPhotoView::chooseFile);
    menu->popup(m_cameraButton->mapToGlobal(QPoint(0, m_cameraButton->height())));
}

void ContinuityPhotoView::startCamera(const QCameraDevice &device)
{
    if (m_finished)
        return;
    // Releases a camera that is still running before another is opened, and keeps the pointers
    // from being overwritten while they own objects.
    stopCamera();
    // Page 0 is the prompt, so a count below 2 means the camera page has not been made yet. It
    // must exist before the session is given m_viewfinder, and it is reused for later cameras.
    if (m_pages->count() < 2)
        m_pages->addWidget(makeCameraPage());
    m_camera = new QCamera(device, this);
    m_imageCapture = new QImageCapture(this);
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_imageCapture);
    m_session->setVideoOutput(m_viewfinder);
    connect(m_imageCapture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage &image) { acceptDevicePhoto(image); });
    // A camera error is not an outcome: the user returns to the prompt with a message and can pick
    // another source.
    connect(m_camera, &QCamera::errorOccurred, this, [this] {
        showPrompt();
        m_cameraStatus->setText(QStringLiteral("The camera could not be started."));
        m_cameraStatus->show();
    });
    m_cameraStatus->hide();
    m_pages->setCurrentIndex(1);
    setFixedSize(kCameraSize);
    m_camera->start();
}

void ContinuityPhotoView::stopCamera()
{
    if (m_camera)
        m_camera->stop();
    // The session goes first because it refers to the other two. Each pointer is null before its
    // object is deleted, so calling this with no camera running does nothing.
    delete std::exchange(m_session, nullptr);
    delete std::exchange(m_imageCapture, nullptr);
    delete std::exchange(m_camera, nullptr);
}

// The way back from the camera page, both for the Back button and after an error; it frees the
// device, so choosing a camera again starts from scratch.
void ContinuityPhotoView::showPrompt()
{
    stopCamera();
    m_pages->setCurrentIndex(0);
    setFixedSize(kPromptSize);
}

void ContinuityPhotoView::chooseFile()
{
    // The prompt button and the camera menu both lead here, so a chooser that is already open must
    // not be doubled.
    if (m_finished || m_fileDialog)
        return;
    auto *dialog = new QFileDialog(this, QStringLiteral("Choose image"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(imageNameFilter());
    dialog->setWindowModality(Qt::WindowModal);
    m_fileDialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // The chooser is still emitting its signal, so it is deleted later, which also leaves it
        // readable for selectedFiles(). m_fileDialog is cleared before the choice is accepted, or
        // finish() would try to close a chooser that has already ended.
        dialog->deleteLater();
        m_fileDialog = nullptr;
        const QStringList chosen = dialog->selectedFiles();
        // Dismissing the chooser leaves this dialog open for another try.
        if (result == QDialog::Accepted && !chosen.isEmpty())
            acceptChosenFile(chosen.constFirst());
    });
    dialog->open();
}

void ContinuityPhotoView::cancel()
{
    finish(PhotoOutcome::cancelled());
}

// Escape and close requests reach QDialog through reject(). Sending them to cancel() makes sure
// the completion gets its outcome; the base version would just hide the dialog.
void ContinuityPhotoView::reject()
{
    cancel();
}

// Returns true when the image ended the dialog, be it with a photo or a failure, and false when it
// was ignored and the dialog stays as it was. The image is encoded in memory first, so the limit
// applies to the PNG bytes and nothing oversized is written to disk.
bool ContinuityPhotoView::acceptDevicePhoto(const QImage &image)
{
    if (m_finished || image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    if (png.isEmpty() || png.size() > kMaximumPhotoBytes) {
        finish(tooLarge());
        return true;
    }
    const std::optional<QString> path = m_files->write(png, QStringLiteral("png"));
    finish(path ? PhotoOutcome::photo(*path) : failed(kNotSaved));
    return true;
}

// Unlike dismissing the chooser, a file that fails a check ends the whole dialog with a failure.
// The cheap checks on kind and size come before the file is opened to look at its content.
void ContinuityPhotoView::acceptChosenFile(const QString &path)
{
    if (m_finished)
        return;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return finish(failed(kNotOpened));
    if (info.size() <= 0 || info.size() > kMaximumPhotoBytes)
        return finish(tooLarge());
    if (!readableImage(path))
        return finish(failed(kNotOpened));
    // The outcome must name a copy: the host deletes the files it has handed out, and the user's
    // own picture would be lost. The limit is passed along again because the file may have grown
    // since its size was read.
    const std::optional<QString> copy = m_files->copy(
        path, PhotoScratchDirectory::safeExtension(info.suffix()), kMaximumPhotoBytes);
    finish(copy ? PhotoOutcome::photo(*copy) : failed(kNotOpened));
}

// The first outcome wins and later calls return at once. The flag is set before anything else
// because closing the chooser runs its finished handler, which comes back into this object.
void ContinuityPhotoView::finish(PhotoOutcome outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    stopCamera();
    if (m_fileDialog)
        m_fileDialog->close();
    hide();
    // The completion is moved out so that it runs once. It comes last because it can resume the
    // waiting call, which arranges for this view to be deleted.
    if (const Completion completion = std::exchange(m_completion, nullptr))
        completion(std::move(outcome));
}
