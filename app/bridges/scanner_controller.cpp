/*
 * Decides when the camera runs and which code ends the scan. Typed text, camera frames and images
 * all lead to accept, which lets one code through and ignores what follows. The camera is meant to
 * run only while wantsCamera holds, and onScannerState turns off one that reports running at any
 * other time. Listeners hear of a change through changed and then read the state again.
 */
#include "app/bridges/scanner_controller.h"

#include "platform/file_picker/file_picker.h"

#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isControl(QChar c)
{
    return c.unicode() <= 0x1f || c.unicode() == 0x7f;
}

// The length counts UTF-16 units. A space inside a code is allowed, but a tab or line break in the
// middle refuses it; accept has already trimmed those at the ends, so "AB\n" passes as "AB".
bool isValidCode(const QString &code)
{
    return code.size() <= ScannerController::kMaxCodeLength
        && std::none_of(code.begin(), code.end(), isControl);
}

} // namespace

ScannerController::ScannerController(QString type, CameraScannerService *service, FilePicker *files,
                                     bool resumed, QObject *parent)
    : QObject(parent)
    , m_type(std::move(type))
    , m_service(service)
    , m_files(files)
    , m_resumed(resumed)
{ }

ScannerController::~ScannerController()
{
    stopCamera();
}

bool ScannerController::isAll() const
{
    return m_type == u"all";
}

// Also true before the first use of the camera, as the scanner is made only then.
bool ScannerController::cameraFailed() const
{
    return !m_scanner || m_scanner->error() != CameraScannerError::none;
}

QString ScannerController::title() const
{
    if (m_manual)
        return u"Enter or scan code"_s;
    return isAll() ? u"Scan QR code or barcode"_s : u"Scan "_s + m_type.toUpper();
}

QString ScannerController::explanation() const
{
    return isAll() ? u"Type or paste a code or identifier, or use a USB barcode scanner."_s
                   : u"Type or paste the sticker code, or use a USB barcode scanner."_s;
}

QString ScannerController::fieldLabel() const
{
    return isAll() ? u"Code or identifier"_s : u"Sticker code or link"_s;
}

QString ScannerController::cameraFailure() const
{
    const bool refused = m_scanner && m_scanner->error() == CameraScannerError::permissionDenied;
    return (refused ? u"Camera access is unavailable. You can enter "_s
                    : u"No usable camera is available. You can enter "_s)
        + (isAll() ? u"a code or identifier"_s : u"the sticker code"_s)
        + u" or read an image instead."_s;
}

void ScannerController::accept(const QString &text)
{
    const QString code = text.trimmed();
    // Blank text is dropped without a message, so pressing Return in an empty field shows no
    // error.
    if (m_accepted || code.isEmpty())
        return;
    if (!isValidCode(code)) {
        setMessage(isAll() ? u"Enter a valid code or identifier."_s
                           : u"Enter a valid sticker code or link."_s);
        return;
    }
    // Set before the camera stops, so that a code detected meanwhile cannot be accepted as a
    // second one.
    m_accepted = true;
    stopCamera();
    Q_EMIT changed();
    Q_EMIT codeAccepted(code);
}

// Codes " ", "A1" and "B2" in one frame give "A1". Only that one is tried: if it is invalid, its
// message shows and "B2" is not looked at.
void ScannerController::onDetect(const QStringList &codes)
{
    const auto usable = std::find_if(codes.begin(), codes.end(),
                                     [](const QString &code) { return !code.trimmed().isEmpty(); });
    if (usable != codes.end())
        accept(*usable);
}

void ScannerController::setManual(bool manual)
{
    if (manual)
        stopCamera();
    m_manual = manual;
    m_message.reset();
    // This does not ask wantsCamera first; a camera that starts while the application is not
    // resumed is stopped again by onScannerState.
    if (!manual)
        startCamera();
    Q_EMIT changed();
}

void ScannerController::setResumed(bool resumed)
{
    m_resumed = resumed;
    if (!resumed) {
        stopCamera();
        return;
    }
    // Coming back never creates a scanner, and one that was refused permission is left off.
    if (wantsCamera() && m_scanner && m_scanner->isInitialized()
        && m_scanner->error() != CameraScannerError::permissionDenied)
        m_scanner->start();
}

bool ScannerController::wantsCamera() const
{
    return m_resumed && !m_manual && !m_readingImage && !m_accepted;
}

// Made at the first use and kept afterwards. Null when there is no service, or when the service
// went away before that use.
CameraScanner *ScannerController::ensureScanner()
{
    if (m_scanner || !m_service)
        return m_scanner.get();
    m_scanner = m_service->createScanner();
    connect(m_scanner.get(), &CameraScanner::stateChanged, this,
            &ScannerController::onScannerState);
    connect(m_scanner.get(), &CameraScanner::detected, this, &ScannerController::onDetect);
    return m_scanner.get();
}

void ScannerController::startCamera()
{
    if (CameraScanner *scanner = ensureScanner())
        scanner->start();
}

void ScannerController::stopCamera()
{
    if (m_scanner)
        m_scanner->stop();
}

void ScannerController::onScannerState()
{
    if (m_scanner->isRunning() && !wantsCamera()) {
        // Not inside the scanner's own signal: it may be starting up.
        QTimer::singleShot(0, this, [this] {
            // Asked again, because the camera may be wanted once more by the time this runs.
            if (m_scanner && !wantsCamera())
                m_scanner->stop();
        });
    }
    Q_EMIT changed();
}

void ScannerController::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    Q_EMIT changed();
}

QCoro::Task<void> ScannerController::readImage()
{
    return readImageSteps(this);
}

// Static and holding a QPointer, because the controller can be deleted while the picker or the
// analysis is pending. The pointer is checked after each wait, and a deleted controller ends the
// task quietly.
QCoro::Task<void> ScannerController::readImageSteps(QPointer<ScannerController> self)
{
    if (self->m_readingImage)
        co_return;
    // Keeps wantsCamera false until the read is over, and turns away a second call meanwhile.
    self->m_readingImage = true;
    self->setMessage(std::nullopt);
    self->stopCamera();
    try {
        QStringList picked;
        if (self->m_files) {
            FilePickOptions options;
            options.title = u"Read code from image"_s;
            options.nameFilters = {u"Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"_s};
            picked = co_await self->m_files->pickFiles(options);
        }
        // An empty choice, or no picker at all, goes straight to the end without a message.
        if (self && !picked.isEmpty()) {
            CameraScanner *scanner = self->ensureScanner();
            if (!scanner)
                throw CameraScannerImageError("No image reader.");
            const QStringList codes = co_await scanner->analyzeImage(picked.first());
            if (!self)
                co_return;
            // Blank codes count as none here, since onDetect would ignore them and the user would
            // see nothing happen.
            if (std::any_of(codes.begin(), codes.end(),
                            [](const QString &code) { return !code.trimmed().isEmpty(); }))
                self->onDetect(codes);
            else
                self->setMessage(u"No readable code found. Try another image or enter the code."_s);
        }
    } catch (const std::exception &) {
        if (self)
            self->setMessage(u"Could not read that image. Enter the code or try another image."_s);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike. It must be cleared before wantsCamera is asked; an
    // accepted code or manual entry still keeps the camera off.
    self->m_readingImage = false;
    if (self->wantsCamera() && self->m_scanner)
        self->m_scanner->start();
    Q_EMIT self->changed();
}
