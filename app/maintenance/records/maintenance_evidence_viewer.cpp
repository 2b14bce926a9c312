/*
 * Shows one evidence file on its own page, as a PDF or an image, and saves it on request. The
 * constructor builds the bar, progress line and error label first, then takes the PDF or the image
 * path by the file's type. State lives in `m_saving`, `m_decoding` and `m_error`; code changes
 * these first and then calls refresh(), which brings the widgets into line. The coroutines
 * showImage() and save() can outlast the viewer, so each holds a QPointer and tests it after its
 * co_await before touching a member.
 */
#include "app/maintenance/records/maintenance_evidence_viewer.h"

#include "app/maintenance/data/maintenance_files.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_tool_page.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_image_view.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kMostPixels = 40'000'000;

} // namespace

QImage maintenanceEvidenceImage(const QByteArray &bytes)
{
    // The reader works on a device, so the bytes are wrapped in a buffer, which must be open for
    // reading before the size is asked for.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // An image whose size cannot be read up front is refused too, as its cost is unknown. Exactly
    // 8000 x 5000 = 40,000,000 pixels passes, 8001 x 5000 does not. The product is taken in 64
    // bits, since 50,000 x 50,000 would overflow an int.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMostPixels)
        return {};
    return reader.read();
}

MaintenanceEvidenceViewer::MaintenanceEvidenceViewer(MaintenanceEvidenceFile file,
                                                     std::function<void(bool)> onSavingChanged,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_file(std::move(file))
    , m_onSavingChanged(std::move(onSavingChanged))
{
    setObjectName(QStringLiteral("maintenance-evidence-viewer"));
    applyMaintenanceTheme(this);
    auto *column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("maintenance-evidence-viewer-back"));
    back->setIcon(maintenanceIcon(QStringLiteral("arrow_back"), CV::ink(this)));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    // The navigator is looked up at the click, and maybePop() leaves it to the navigator whether
    // the page may go.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    m_save = new QToolButton(this);
    m_save->setObjectName(QStringLiteral("maintenance-evidence-save"));
    m_save->setIcon(maintenanceIcon(QStringLiteral("download"), CV::ink(this)));
    m_save->setToolTip(QStringLiteral("Save file"));
    m_save->setAutoRaise(true);
    connect(m_save, &QToolButton::clicked, this, [this] { save(); });
    column->addWidget(maintenanceToolBar(m_file.name, back, {m_save}, this));
    m_progress = new QProgressBar(this);
    // A range from 0 to 0 makes the bar run without a percentage, as neither decoding nor saving
    // reports how far it is.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    column->addWidget(m_progress);
    m_errorText = maintenanceToolLabel({}, this);
    m_errorText->setObjectName(QStringLiteral("maintenance-evidence-viewer-error"));
    m_errorText->setContentsMargins(16, 8, 16, 8);
    setMaintenanceTextColour(m_errorText, QColor(0xFFC0392B));
    column->addWidget(m_errorText);
    if (m_file.isPdf()) {
        // The document reads from this buffer, so it is a member and not a local: it has to stay
        // open and alive after the constructor returns.
        m_buffer.setData(m_file.bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_pdf = new QPdfDocument(this);
        m_pdfView = new QPdfView(this);
        m_pdfView->setObjectName(QStringLiteral("maintenance-evidence-pdf"));
        m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
        m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        m_pdfView->setPageSpacing(12);
        m_pdfView->setDocument(m_pdf);
        // Wheel events of a scroll area arrive at its viewport, so the filter that handles Ctrl
        // and the wheel is installed there and not on the view.
        m_pdfView->viewport()->installEventFilter(this);
        column->addWidget(m_pdfView, 1);
        // Connected before load(), so that a status change during the call is not missed.
        connect(m_pdf, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
            // A document without pages shows nothing either.
            if (status == QPdfDocument::Status::Error
                || (status == QPdfDocument::Status::Ready && pdfPageCount() == 0))
                pdfFailed();
        });
        m_pdf->load(&m_buffer);
        // Also looks at the status directly after loading. Reaching pdfFailed() twice does no
        // harm, as it sets the same text again.
        if (m_pdf->status() == QPdfDocument::Status::Error)
            pdfFailed();
    } else {
        // Set before showImage() starts, so the refresh() at the end of the constructor already
        // shows the progress bar.
        m_decoding = true;
        showImage();
    }
    refresh();
}

QCoro::Task<void> MaintenanceEvidenceViewer::showImage()
{
    QPointer<MaintenanceEvidenceViewer> self(this);
    // The worker gets its own handle to the bytes and never reads the viewer, which may be
    // destroyed while decoding runs.
    QCoro::Task<QImage> decoding = runInBackground(
        backgroundWorkers(), [bytes = m_file.bytes] { return maintenanceEvidenceImage(bytes); });
    QImage image = co_await std::move(decoding);
    if (!self) {
        // With the viewer gone, nobody needs the picture, and it is handed to a worker so that
        // freeing it does not hold up the interface thread.
        releaseInBackground(backgroundWorkers(), std::move(image));
        co_return;
    }
    m_decoding = false;
    if (image.isNull()) {
        // This failure has a label of its own in place of the picture, not `m_error`, so it stays
        // when save() clears that error.
        QLabel *failed = maintenanceToolLabel(QStringLiteral("This image could not be displayed."),
                                              this, 13, 400, true);
        failed->setObjectName(QStringLiteral("maintenance-evidence-image-error"));
        failed->setAlignment(Qt::AlignCenter);
        m_column->addWidget(failed, 1);
    } else {
        m_image = std::move(image);
        m_imageView = new CVImageView(m_image, 0.25, 8, this);
        m_imageView->setObjectName(QStringLiteral("maintenance-evidence-image"));
        m_column->addWidget(m_imageView, 1);
    }
    refresh();
}

MaintenanceEvidenceViewer::~MaintenanceEvidenceViewer()
{
    // Detaches the view while both objects still exist, so it does not hold on to the document as
    // the child widgets are torn down.
    if (m_pdfView)
        m_pdfView->setDocument(nullptr);
    // The view's copy goes first, so that the last of the picture is freed
    // on a worker: tens of megapixels take longer than a frame to free.
    delete m_imageView;
    if (!m_image.isNull())
        releaseInBackground(backgroundWorkers(), std::move(m_image));
}

// Asks the document only once it is ready, so loading, failed and absent documents all count as 0
// pages.
int MaintenanceEvidenceViewer::pdfPageCount() const
{
    return m_pdf && m_pdf->status() == QPdfDocument::Status::Ready ? m_pdf->pageCount() : 0;
}

const QImage &MaintenanceEvidenceViewer::image() const
{
    return m_image;
}

void MaintenanceEvidenceViewer::pdfFailed()
{
    m_error = QStringLiteral(
        "This PDF could not be displayed. You can save it and open it with another app.");
    refresh();
}

void MaintenanceEvidenceViewer::refresh()
{
    m_save->setEnabled(!m_saving);
    m_progress->setVisible(m_saving || m_decoding);
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
}

QCoro::Task<void> MaintenanceEvidenceViewer::save()
{
    // The button is disabled during a save, but save() is public, so a second call has to be
    // turned away here as well.
    if (m_saving)
        co_return;
    // Held apart from the viewer, which may go while the save runs.
    const std::function<void(bool)> report = m_onSavingChanged;
    if (report)
        report(true);
    m_saving = true;
    // An earlier error is cleared at the start, so a retry does not run under the old message.
    m_error.reset();
    refresh();
    QPointer<MaintenanceEvidenceViewer> self(this);
    bool saved = false;
    bool failed = false;
    try {
        saved = co_await MaintenanceFiles::save(m_file.bytes, m_file.mime, m_file.name);
    } catch (...) {
        // Failure is kept apart from `saved`: if the call returns false without throwing, neither
        // an error nor "File saved." is shown.
        failed = true;
    }
    if (self && failed)
        m_error = QStringLiteral("Could not save this file. Try again.");
    if (self && saved) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(
                SnackBar {.message = QStringLiteral("File saved."), .duration = 4s});
    }
    // Comes before the check of `self`, so the listener hears the end even when the viewer has
    // gone.
    if (report)
        report(false);
    if (!self)
        co_return;
    m_saving = false;
    refresh();
}

void MaintenanceEvidenceViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}

// Turns Ctrl and the wheel over the PDF into zooming; every other event goes on to the base class.
bool MaintenanceEvidenceViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pdfView && watched == m_pdfView->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One step up multiplies by 1.2 and one step down divides by it, so the two cancel
            // out. From 5.5, a step up gives 6.6, which is clamped to 6.0.
            const double factor
                = m_pdfView->zoomFactor() * (wheel->angleDelta().y() > 0 ? 1.2 : 1 / 1.2);
            // A zoom factor takes effect only in custom mode; in the fit-to-width mode set at the
            // start, the width decides the scale.
            m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
            m_pdfView->setZoomFactor(std::clamp(factor, 0.25, 6.0));
            // Consuming the event keeps the view from scrolling as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> showMaintenanceEvidenceViewer(QWidget *context, MaintenanceEvidenceFile file,
                                                std::function<void(bool saving)> onSavingChanged)
{
    // Without a context or a navigator above it, the call ends quietly: no viewer is created and
    // `onSavingChanged` is never called.
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    auto *viewer
        = new MaintenanceEvidenceViewer(std::move(file), std::move(onSavingChanged), navigator);
    auto *route = new Route(QStringLiteral("maintenance-evidence-file"), viewer);
    // The task is kept and awaited last, because it ends only when the page is left; awaiting it
    // here would delay show() until then.
    QCoro::Task<QVariant> pushed = navigator->push(route);
    viewer->show();
    co_await std::move(pushed);
}
