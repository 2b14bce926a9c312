/*
 * Downloads one account document and shows it as a PDF, an image, readable text or a file card,
 * with a way to save or share it. load() drops the old body, waits for the download and for any
 * decoding on a worker, and then builds the new body; showState() picks the spinner, the failure
 * page or the body from the members. A generation number lets a later load overrule an earlier
 * one, and a guarded pointer covers a screen closed during a wait. A page of answers also gets
 * media previews, which load in the same way and can open a further document screen.
 */
#include "app/native_account/screens/native_account_document_screen.h"

#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/screens/native_account_document_text.h"
#include "app/native_account/screens/native_account_labels.h"
#include "app/native_account/screens/native_account_readable_document.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_image_view.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Compared with the whole path of the requested address, final slash included; only that page
// offers its media as previews.
const QString kAnswersPath = QStringLiteral("/asset-usage-history-answers/");
// The limit itself is still allowed: 8000 by 5000 is exactly 40,000,000 pixels and is decoded,
// 8000 by 5001 is not.
constexpr qint64 kMostPixels = 40'000'000;
constexpr double kMostPdfZoom = 20;
constexpr double kMostImageZoom = 5;
// Characters of readable text that fill more than any window.
constexpr qsizetype kSureToScroll = 20000;

// Returns a null image for data that is too large, unreadable or of unknown size, so callers have
// one case to handle.
QImage decodedImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is asked for before decoding, so an oversized image never takes up its full memory.
    // The wide type matters: 50,000 by 50,000 gives 2,500,000,000, more than an int holds.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMostPixels)
        return {};
    return reader.read();
}

// Decoded on a worker: tens of megapixels take longer than a frame.
QCoro::Task<QImage> decodeInBackground(QByteArray bytes, QSize fitting = {})
{
    // The bytes move into the closure, so the worker does not depend on the widget that asked.
    return runInBackground(backgroundWorkers(), [bytes = std::move(bytes), fitting] {
        const QImage image = decodedImage(bytes);
        // Shrinks but never enlarges. Within 560 by 320, an image of 300 by 200 is returned as it
        // is, while one of 1600 by 640 becomes 560 by 224. Without a fitting size the full image
        // comes back.
        if (image.isNull() || !fitting.isValid() || image.size().boundedTo(fitting) == image.size())
            return image;
        return image.scaled(fitting, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
}

// Either sign is enough, so a file named REPORT.PDF counts even when its content type is a general
// one. The callers test this before the other kinds, so it wins over a text or image type.
bool isPdf(const NativeAccountDownload &download)
{
    return download.contentType.contains(u"pdf")
        || download.fileName.toLower().endsWith(QStringLiteral(".pdf"));
}

bool isHtml(const NativeAccountDownload &download)
{
    return download.contentType.contains(u"text/html");
}

using Readable = NativeAccountDocumentScreen::Readable;

// Runs on a worker and must therefore touch nothing but its arguments. Plain text is passed on as
// decoded; HTML that cannot be parsed within the parser's bounds gives an empty result, which
// textBody() replaces with a sentence.
Readable readable(QByteArray bytes, bool html, bool answers, QUrl uri)
{
    const QString decoded = QString::fromUtf8(bytes);
    if (!html)
        return {decoded, {}};
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(decoded);
    if (!page)
        return {};
    Readable result {nativeAccountReadableDocument(*page), {}};
    if (answers)
        result.media = offeredNativeAccountMedia(*page, uri);
    return result;
}

// The layout moves the child into the box, so deleting the box deletes the child too.
QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// The preview of one medium of a pre-start's answers: its image when it is
// one, and "Open attachment" for a document screen of its own.
class AccountMediaPreview : public CVCard
{
public:
    AccountMediaPreview(std::shared_ptr<NativeAccountTransport> transport, QUrl uri,
                        QWidget *parent)
        : CVCard(nullptr, parent)
        , m_transport(std::move(transport))
        , m_uri(std::move(uri))
    {
        setObjectName(QStringLiteral("native-account-media-preview"));
        auto *content = new QWidget(this);
        m_column = new QVBoxLayout(content);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(10);
        setChild(content);
        // Comes last because it starts at once and fills the column made above.
        load();
    }

    ~AccountMediaPreview() override { ++m_generation; }

private:
    // Taking an item out of the layout hands it over, so it is deleted here. The widgets go later,
    // since load() can be called by the "Try again" button, which is itself among them and must
    // outlive its own press.
    void clear()
    {
        while (QLayoutItem *item = m_column->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
    }

    QCoro::Task<void> load()
    {
        // Marks this run as the current one; an older run still waiting finds another number and
        // gives up.
        const int generation = ++m_generation;
        clear();
        m_column->addWidget(new CVProgressIndicator(24, 3, CV::accent(this), this), 0,
                            Qt::AlignCenter);
        // After each wait the preview may be gone, so members are used again only once this
        // pointer has been tested. The local transport stays alive for the whole download.
        QPointer<AccountMediaPreview> self(this);
        std::shared_ptr<NativeAccountTransport> transport = m_transport;
        std::optional<NativeAccountDownload> download;
        try {
            // Whatever goes wrong here simply leaves no download, which the code below shows as a
            // failed attachment.
            download = co_await transport->download(m_uri);
        } catch (...) { }
        std::optional<QImage> preview;
        // The pointer comes first, so nothing is decoded for a preview that has already closed.
        // Other types skip this step and leave the preview unset.
        if (self && download && download->contentType.startsWith(u"image/")) {
            // Under the progress indicator, on a worker.
            const QSize fitting(560, 320);
            QCoro::Task<QImage> decoding = decodeInBackground(download->bytes, fitting);
            preview = co_await std::move(decoding);
        }
        // Tested once more because decoding was a second wait.
        if (!self || generation != m_generation)
            co_return;
        clear();
        if (!download) {
            m_column->addWidget(nativeAccountLabel(
                QStringLiteral("This attachment could not load."), NativeAccountText::body, this));
            auto *retry = new CVButton(
                QStringLiteral("Try again"), [this] { load(); }, this);
            retry->setQuiet(true);
            retry->setIconName(QStringLiteral("refresh"));
            m_column->addWidget(retry, 0, Qt::AlignLeft);
            co_return;
        }
        // Unset means the attachment is not an image; set but null means an image that could not
        // be decoded, which showImage() answers with a hint. The button below is added in both
        // cases.
        if (preview)
            showImage(*preview);
        auto *open = new CVButton(
            QStringLiteral("Open attachment"), [this] { openAttachment(); }, this);
        open->setObjectName(QStringLiteral("native-account-media-open"));
        open->setQuiet(true);
        open->setIconName(QStringLiteral("open_in_new"));
        m_column->addWidget(open, 0, Qt::AlignLeft);
    }

    void showImage(const QImage &image)
    {
        if (image.isNull()) {
            m_column->addWidget(
                nativeAccountLabel(QStringLiteral("Use Open attachment to view this image."),
                                   NativeAccountText::muted, this));
            return;
        }
        auto *view = new QLabel(this);
        view->setObjectName(QStringLiteral("native-account-media-image"));
        view->setAlignment(Qt::AlignCenter);
        view->setPixmap(QPixmap::fromImage(image));
        m_column->addWidget(view);
    }

    // Passes on the address, not the bytes, so the new screen does its own download.
    void openAttachment() { openNativeAccountDocument(this, m_transport, m_uri); }

    std::shared_ptr<NativeAccountTransport> m_transport;
    QUrl m_uri;
    QVBoxLayout *m_column = nullptr;
    int m_generation = 0;
};

} // namespace

NativeAccountDocumentScreen::NativeAccountDocumentScreen(
    std::shared_ptr<NativeAccountTransport> transport, QUrl uri,
    NativeAccountShareTargets shareTargets, QWidget *parent)
    : QWidget(parent)
    , m_transport(std::move(transport))
    , m_uri(std::move(uri))
    , m_shareTargets(std::move(shareTargets))
{
    setObjectName(QStringLiteral("native-account-document"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *back = new CVIconButton(QStringLiteral("chevron_left"),
                                  QStringLiteral("Back to My account"), {40, 40}, 26, this);
    back->setObjectName(QStringLiteral("native-account-document-back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    m_title = nativeAccountLabel(QStringLiteral("Document"), NativeAccountText::heading, this);
    m_title->setObjectName(QStringLiteral("native-account-document-title"));
    m_shareButton = new CVIconButton(QStringLiteral("share"), QStringLiteral("Save or share"),
                                     {40, 40}, 22, this);
    m_shareButton->setObjectName(QStringLiteral("native-account-document-share"));
    connect(m_shareButton, &QAbstractButton::clicked, this, [this] { share(); });
    header->addWidget(back);
    header->addWidget(m_title, 1);
    header->addWidget(m_shareButton);
    column->addLayout(header);
    // Run once here for the first colours and handed to the theme dependency, which belongs to
    // this screen and so does not outlive the buttons it colours.
    auto recolour = [this, back] {
        back->setColour(CV::ink(this));
        m_shareButton->setColour(CV::ink(this));
    };
    recolour();
    new CVThemeDependency(this, recolour);

    // The spinner and the failure page stay in the stack for good; load() adds and removes the
    // third page, the body.
    auto *stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_spinner = centred(new CVProgressIndicator(32, 3, CV::accent(this), stackHost), stackHost);
    m_stack->addWidget(m_spinner);
    auto *failure = new QWidget(stackHost);
    auto *failureColumn = new QVBoxLayout(failure);
    m_failureText = nativeAccountLabel({}, NativeAccountText::body, failure);
    m_failureText->setObjectName(QStringLiteral("native-account-document-error"));
    m_failureText->setAlignment(Qt::AlignCenter);
    auto *retry = new CVButton(
        QStringLiteral("Try again"), [this] { load(); }, failure);
    retry->setObjectName(QStringLiteral("native-account-document-retry"));
    retry->setIconName(QStringLiteral("refresh"));
    failureColumn->addStretch(1);
    failureColumn->addWidget(m_failureText);
    failureColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failureColumn->addStretch(1);
    m_failure = failure;
    m_stack->addWidget(m_failure);
    column->addWidget(stackHost, 1);
    // Has to be last: it calls showState() before its first wait, and that uses the share button,
    // the failure text and the stack.
    load();
}

// The view and the PDF document are destroyed with the other children after this body has run.
// Detaching the view first means their order does not matter.
NativeAccountDocumentScreen::~NativeAccountDocumentScreen()
{
    ++m_generation;
    if (m_pdfView)
        m_pdfView->setDocument(nullptr);
}

// The text as it was loaded, without the sentence shown in place of an empty one; PDFs and images
// have none.
QString NativeAccountDocumentScreen::shownText() const
{
    return m_text;
}

// Serves the first load and each retry. The last download is not cleared, so it can still be
// shared while a retry runs or after it has failed.
QCoro::Task<void> NativeAccountDocumentScreen::load()
{
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    dropBody();
    showState();
    // What the waits need is copied into locals, because the screen may be destroyed before they
    // end.
    QPointer<NativeAccountDocumentScreen> self(this);
    std::shared_ptr<NativeAccountTransport> transport = m_transport;
    const QUrl uri = m_uri;
    std::optional<NativeAccountDownload> download;
    std::optional<QString> error;
    Readable shown;
    QImage image;
    try {
        download = co_await transport->download(uri);
        const bool html = isHtml(*download);
        // A PDF is left out first, whatever its content type says. It and other files need no work
        // here, as their body is built from the bytes alone.
        if (!isPdf(*download) && (html || download->contentType.startsWith(u"text/"))) {
            // Whether media are offered depends on the address asked for, while the media are
            // collected with the address the download reports.
            QCoro::Task<Readable> reading = runInBackground(
                backgroundWorkers(),
                [bytes = download->bytes, html, answers = uri.path() == kAnswersPath,
                 from = download->uri] { return readable(bytes, html, answers, from); });
            shown = co_await std::move(reading);
        } else if (!isPdf(*download) && download->contentType.startsWith(u"image/")) {
            QCoro::Task<QImage> decoding = decodeInBackground(download->bytes);
            image = co_await std::move(decoding);
        }
    } catch (...) {
        error = NativeAccountScreenRules::failureMessage(
            std::current_exception(),
            QStringLiteral("This document could not load. Please try again."));
    }
    // Nothing above this test writes to the screen after a wait, so a run that was overtaken or
    // outlived its screen leaves no trace.
    if (!self || generation != m_generation)
        co_return;
    // Cleared before the body is built, because a PDF can fail while it is being opened and
    // pdfFailed() ignores failures during loading.
    m_loading = false;
    m_error = error;
    // Also done when the later decoding threw: the error is shown, but the file has arrived and
    // can be shared.
    if (download) {
        m_download = std::move(download);
        m_text = shown.text;
        m_image = std::move(image);
        m_title->setText(m_download->fileName);
    }
    // The members above must be set by now, since the functions behind body() read the download
    // and the image from them.
    if (!m_error && m_download) {
        m_body = body(shown);
        m_stack->addWidget(m_body);
    }
    showState();
}

// Keeps the order of the tests in load(): PDF, then image, then text. If the two differed, a body
// could be built without the data decoded for it. Whatever is left gets the file card.
QWidget *NativeAccountDocumentScreen::body(const Readable &shown)
{
    if (isPdf(*m_download))
        return pdfBody();
    if (m_download->contentType.startsWith(u"image/"))
        return imageBody();
    if (!isHtml(*m_download) && !m_download->contentType.startsWith(u"text/"))
        return fileCard();
    return textBody(shown.text, shown.media);
}

// Detaches the view before the document is let go, so the view never works on a document that is
// being deleted. Calling it with nothing shown does no harm.
void NativeAccountDocumentScreen::dropBody()
{
    if (m_pdfView)
        m_pdfView->setDocument(nullptr);
    m_pdfView = nullptr;
    if (m_pdf)
        m_pdf->deleteLater();
    m_pdf = nullptr;
    if (!m_body)
        return;
    // Removing a page from the stack leaves the widget alive, so it has to be deleted separately.
    m_stack->removeWidget(m_body);
    m_body->deleteLater();
    m_body = nullptr;
}

// Brings the widgets in line with the members and has to follow each change to the loading, error,
// download or sharing state. Loading wins over an error, and an error over a body, so a PDF that
// fails after it was shown gives way to the failure page.
void NativeAccountDocumentScreen::showState()
{
    m_shareButton->setEnabled(m_download && !m_sharing);
    if (m_cardShare)
        m_cardShare->setEnabled(!m_sharing);
    m_failureText->setText(m_error.value_or(QString()));
    if (m_loading)
        m_stack->setCurrentWidget(m_spinner);
    else if (m_error || !m_body)
        m_stack->setCurrentWidget(m_failure);
    else
        m_stack->setCurrentWidget(m_body);
}

QWidget *NativeAccountDocumentScreen::pdfBody()
{
    m_pdf = new QPdfDocument(this);
    // The document reads its bytes as it needs them: they go with it.
    auto *bytes = new QBuffer(m_pdf);
    // The buffer holds its own reference to the data, so a later download replacing m_download
    // does not pull the bytes away from this document.
    bytes->setData(m_download->bytes);
    bytes->open(QIODevice::ReadOnly);
    m_pdfView = new QPdfView(this);
    m_pdfView->setObjectName(QStringLiteral("native-account-document-pdf"));
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
    m_pdfView->setPageSpacing(12);
    m_pdfView->setDocument(m_pdf);
    // Wheel events reach the viewport, not the view around it, so the filter has to sit there.
    m_pdfView->viewport()->installEventFilter(this);
    // Starts each document at its smallest zoom, whatever the previous one was left at.
    setZoom(1);
    // Connected before loading starts, so no change of status is missed. A document that opens but
    // has no pages counts as failed, since it would show an empty view.
    connect(m_pdf, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Error
            || (status == QPdfDocument::Status::Ready && m_pdf->pageCount() == 0))
            pdfFailed();
    });
    m_pdf->load(bytes);
    // Queued, so that load() can first store the new body and show it. If the signal has already
    // reported the same error, the second call finds m_error set and does nothing.
    if (m_pdf->status() == QPdfDocument::Status::Error)
        QMetaObject::invokeMethod(this, &NativeAccountDocumentScreen::pdfFailed,
                                  Qt::QueuedConnection);
    return m_pdfView;
}

// During a load the call can only concern the document being replaced, so it is ignored. The
// download stays, which is why the message can point to sharing.
void NativeAccountDocumentScreen::pdfFailed()
{
    if (m_loading || m_error)
        return;
    m_error = QStringLiteral("This PDF could not be displayed. Try again or use Save or share.");
    showState();
}

// Keeps the zoom between 1 and 20: a step in from 18 asks for 21.6 and gets 20, a step out from 1
// stays at 1.
void NativeAccountDocumentScreen::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 1.0, kMostPdfZoom);
    if (m_pdfView)
        m_pdfView->setZoomFactor(m_zoom);
}

QWidget *NativeAccountDocumentScreen::imageBody()
{
    // Null when the bytes could not be decoded or the image is over the pixel limit; the file
    // itself can still be shared.
    if (m_image.isNull()) {
        QLabel *failed = nativeAccountLabel(
            QStringLiteral("This image could not be displayed. Use Save or share to open it."),
            NativeAccountText::body, this);
        failed->setObjectName(QStringLiteral("native-account-document-image-error"));
        failed->setAlignment(Qt::AlignCenter);
        return centred(failed, this);
    }
    auto *view = new CVImageView(m_image, 1, kMostImageZoom, this);
    view->setObjectName(QStringLiteral("native-account-document-image"));
    return view;
}

// For files that cannot be shown here. Its button runs the same share() as the one in the header,
// and showState() disables both while sharing.
QWidget *NativeAccountDocumentScreen::fileCard()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);
    column->addWidget(new CVIconView(QStringLiteral("description"), CV::muted(this), 48, content),
                      0, Qt::AlignHCenter);
    QLabel *name = nativeAccountLabel(m_download->fileName, NativeAccountText::heading, content);
    name->setObjectName(QStringLiteral("native-account-document-file-name"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    QLabel *text = nativeAccountLabel(
        QStringLiteral(
            "This file is ready. Use Save or share to save it or open it in another app."),
        NativeAccountText::body, content);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    m_cardShare = new CVButton(
        QStringLiteral("Save or share"), [this] { share(); }, content);
    m_cardShare->setObjectName(QStringLiteral("native-account-document-card-share"));
    m_cardShare->setIconName(QStringLiteral("share"));
    column->addWidget(m_cardShare);
    auto *card = new CVCard(content, this);
    card->setObjectName(QStringLiteral("native-account-document-file-card"));
    card->setMaximumWidth(420);
    card->setPadding({24, 24, 24, 24});
    return centred(card, this);
}

QWidget *NativeAccountDocumentScreen::textBody(const QString &text, const QList<QUrl> &media)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("native-account-document-text-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    // Only the label gets the replacement sentence; m_text stays empty, so the sentence never ends
    // up in a shared file.
    const QString shown
        = text.isEmpty() ? QStringLiteral("No details are available in this document.") : text;
    // A history runs to megabytes: laid out on a worker, painted by the
    // lines in view. A text that is sure to scroll has its scroll bar from
    // the start, so that its lines are not found again once it appears.
    if (shown.size() > kSureToScroll)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *label = new NativeAccountDocumentText(shown, content);
    styleNativeAccountText(label, NativeAccountText::body);
    column->addWidget(label);
    // Each preview starts its own download as soon as it is made, so all of them load side by side
    // and one failure does not hold up the rest.
    for (const QUrl &medium : media)
        column->addWidget(new AccountMediaPreview(m_transport, medium, content));
    // Takes the spare height, so a short text stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    // The page's own surface shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// HTML is shared as its readable text under a fixed name, not as page source; other files go out
// with their own bytes, name and type.
QCoro::Task<void> NativeAccountDocumentScreen::share()
{
    // One share at a time: the flag is set before the first wait, so a second press returns here.
    if (!m_download || m_sharing)
        co_return;
    m_sharing = true;
    showState();
    QPointer<NativeAccountDocumentScreen> self(this);
    const bool html = isHtml(*m_download);
    bool failed = false;
    try {
        // Writing the file is inside the try block too, so a failed write is reported like a
        // dialog that does not open.
        NativeAccountSharedFile file = html
            ? writeNativeAccountSharedFile(m_text.toUtf8(), QStringLiteral("account-history.txt"),
                                           QStringLiteral("text/plain"))
            : writeNativeAccountSharedFile(m_download->bytes, m_download->fileName,
                                           m_download->contentType);
        QCoro::Task<void> shown
            = showNativeAccountShareDialog(this, std::move(file), m_shareTargets);
        co_await std::move(shown);
    } catch (...) {
        // Just noted here; the message needs the screen, which has to be checked first.
        failed = true;
    }
    // The share dialog can stay open for long, and the screen may be gone by the time it ends.
    if (!self)
        co_return;
    if (failed) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(SnackBar {
                .message
                = QStringLiteral("Could not open the save or share options. Please try again."),
                .duration = 4s});
    }
    // Reached after success and failure alike, or the share buttons would stay disabled.
    m_sharing = false;
    showState();
}

// Paints the surface that shows through the transparent text page.
void NativeAccountDocumentScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}

bool NativeAccountDocumentScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pdfView && watched == m_pdfView->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Up multiplies by 1.2 and down divides by it, so opposite steps cancel out: 2 goes to
            // 2.4 and back to 2. The clamp breaks this only at the two ends.
            setZoom(m_zoom * (wheel->angleDelta().y() > 0 ? 1.2 : 1 / 1.2));
            // Consumed, so the page does not scroll while it zooms. Without Ctrl the event passes
            // on and scrolls as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> openNativeAccountDocument(QWidget *context,
                                            std::shared_ptr<NativeAccountTransport> transport,
                                            QUrl uri)
{
    // Looked up before the screen is made, because its constructor already starts the download.
    // Without a context or a navigator nothing is opened and the task ends at once.
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    auto *screen = new NativeAccountDocumentScreen(std::move(transport), std::move(uri));
    auto *host = new CVThemeHost(screen, true);
    auto *route = new Route(QStringLiteral("native-account-document"), host);
    QCoro::Task<QVariant> pushed = navigator->push(route);
    co_await std::move(pushed);
}
