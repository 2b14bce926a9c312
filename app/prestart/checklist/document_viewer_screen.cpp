/*
 * Fetches one PDF document, shows it, and offers the confirm button only after a rendered page
 * proves to have content. Control runs from open() through fetchDocument() to showOpened(), then
 * loaded() and checkRendered(); an unusable file ends in failed(). Since these steps finish
 * asynchronously, each carries the generation number open() gave its attempt and stops when
 * m_generation has moved on. The steps only set m_loading, m_readable and m_message, and
 * showState() turns those three into what is visible.
 */
#include "app/prestart/checklist/document_viewer_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/widgets/navigator.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The parameters are taken by value because the coroutine runs on after open() has returned, when
// references to its arguments could dangle. The cache copy also lets a download finish after the
// screen is gone; only the callback is then skipped.
QCoro::Task<> fetchDocument(QPointer<DocumentViewerScreen> screen, DocumentCache cache, qint64 id,
                            QString address, QUrl base,
                            std::function<void(std::optional<QString>)> done)
{
    std::optional<QString> file = co_await cache.fileFor(id);
    // A path the cache still names may point to a file that failed() has removed, so existence is
    // tested before the path is used.
    if (!file || !QFile::exists(*file))
        file = co_await cache.download(id, address, base);
    if (screen)
        done(file);
}

} // namespace

DocumentViewerScreen::DocumentViewerScreen(CachedDocument document, DocumentCache cache, QUrl base,
                                           QWidget *parent)
    : QWidget(parent)
    , m_document(std::move(document))
    , m_cache(std::move(cache))
    , m_base(std::move(base))
{
    setObjectName(QStringLiteral("prestart-document-viewer"));
    auto *bar = new MacosAppBar(m_document.title && !m_document.title->isEmpty()
                                    ? *m_document.title
                                    : QStringLiteral("Document"));
    stylePrestartAppBar(bar);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_spinner = new QWidget(body);
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addWidget(new CVProgressIndicator(32, 3, CV::accent(this), m_spinner), 0,
                             Qt::AlignCenter);
    m_stack->addWidget(m_spinner);

    m_failure = new QWidget(body);
    auto *failureColumn = new QVBoxLayout(m_failure);
    failureColumn->addStretch(1);
    m_failureText = prestartLabel(&CV::body, QString(), m_failure);
    m_failureText->setObjectName(QStringLiteral("prestart-document-message"));
    m_failureText->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(m_failureText);
    failureColumn->addWidget(new CVButton(
        QStringLiteral("Try again"), [this] { open(); }, m_failure));
    failureColumn->addStretch(1);
    m_stack->addWidget(m_failure);

    m_pages = new QWidget(body);
    auto *pagesColumn = new QVBoxLayout(m_pages);
    pagesColumn->setContentsMargins(0, 0, 0, 0);
    if (m_document.context && !m_document.context->isEmpty())
        pagesColumn->addWidget(
            new CVBanner(*m_document.context, CV::brand(), QStringLiteral("info"), m_pages));
    m_pdf = new QPdfDocument(this);
    m_renderer = new QPdfPageRenderer(this);
    m_renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
    m_renderer->setDocument(m_pdf);
    m_view = new QPdfView(m_pages);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setDocument(m_pdf);
    pagesColumn->addWidget(m_view, 1);
    m_stack->addWidget(m_pages);

    // `pop(true)` is the result the route hands back, and it is sent only from this button.
    m_read = new CVButton(QStringLiteral("I have read this"), [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(true);
    });
    m_read->setObjectName(QStringLiteral("prestart-document-read"));
    m_read->setIconName(QStringLiteral("check"));
    auto *bottom = new QWidget;
    auto *bottomRow = new QVBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 16);
    // Adding the button to this layout makes `bottom` its parent. showState() relies on that when
    // it hides the whole bar through the button's parent.
    bottomRow->addWidget(m_read);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PrestartScaffold(body, bar, std::nullopt, bottom, this));
    // This comes last because open() calls showState() at once, which needs the stack, the message
    // label and the button to exist.
    open();
}

DocumentViewerScreen::~DocumentViewerScreen()
{
    // Puts callbacks of the current attempt out of date before the base class destructor deletes
    // the child objects that may still signal.
    ++m_generation;
}

void DocumentViewerScreen::open()
{
    // Also runs for "Try again": raising the number makes late results of the previous attempt
    // drop out at their generation check.
    const int generation = ++m_generation;
    // The document is closed before its device is deleted, so it never holds a pointer to a
    // deleted file. The device is a direct child of m_pdf, which is how it is found here.
    m_pdf->close();
    // The file the last document read from goes with it.
    qDeleteAll(m_pdf->findChildren<QFile *>(Qt::FindDirectChildrenOnly));
    m_loading = true;
    m_readable = false;
    m_message.clear();
    showState();
    QPointer<DocumentViewerScreen> self(this);
    fetchDocument(self, m_cache, m_document.id, m_document.url, m_base,
                  [self, generation](std::optional<QString> file) {
                      if (self)
                          self->showOpened(std::move(file), generation);
                  });
}

void DocumentViewerScreen::showOpened(std::optional<QString> file, int generation)
{
    if (generation != m_generation)
        return;
    if (!file) {
        m_loading = false;
        m_message = kNotDownloaded;
        showState();
        return;
    }
    // Read through a device, the document loads in the background: a guide
    // of tens of megabytes is never parsed on this thread.
    auto *device = new QFile(*file, m_pdf);
    // The file is opened here since the document needs a readable device. When that fails the
    // device is deleted by hand; otherwise it would stay a child of m_pdf until the next open().
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        failed(*file, generation);
        return;
    }
    const QString path = *file;
    // The slot has to cut its own connection, but the handle exists only once connect() has
    // returned, so both sides share it through a pointer.
    auto settled = std::make_shared<QMetaObject::Connection>();
    *settled = connect(m_pdf, &QPdfDocument::statusChanged, this,
                       [this, settled, path, generation](QPdfDocument::Status status) {
                           if (status == QPdfDocument::Status::Loading)
                               return;
                           // One result per load: the connection goes before loaded() runs,
                           // because loaded() can lead to close(), which changes the status again.
                           disconnect(*settled);
                           loaded(path, generation);
                       });
    // Loading starts only after the connection is made, as the status may already change during
    // this call.
    m_pdf->load(device);
    if (m_pdf->status() == QPdfDocument::Status::Error) {
        disconnect(*settled);
        failed(path, generation);
    }
}

void DocumentViewerScreen::loaded(const QString &file, int generation)
{
    if (generation != m_generation)
        return;
    // A document without pages counts as failed, since checkRendered() would have no page 0 to ask
    // for.
    if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() < 1) {
        failed(file, generation);
        return;
    }
    m_loading = false;
    // The pages appear now, but m_readable is still false, so the confirm button stays hidden
    // until a page passes the check.
    showState();
    checkRendered(file, 0, generation);
}

// Compares each pixel with the top left one and stops at the first difference. An all-white page
// is blank; one dark dot on it is enough to make it not blank.
bool DocumentViewerScreen::isBlank(const QImage &page)
{
    if (page.isNull())
        return true;
    // In this format each pixel is one 32-bit QRgb, which the cast of the scan line below depends
    // on.
    const QImage pixels = page.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

void DocumentViewerScreen::checkRendered(const QString &file, int page, int generation)
{
    // Small: only whether anything shows is asked.
    const QSizeF points = m_pdf->pagePointSize(page);
    // Scales the page to 200 pixels wide: 595 by 842 points gives a factor of about 0.336 and an
    // image of 200 by 283. A page without a width keeps factor 1, and the size is never below 1 by
    // 1.
    const qreal scale = points.width() > 0 ? 200.0 / points.width() : 1;
    const QSize size = (points * scale).toSize().expandedTo(QSize(1, 1));
    auto connection = std::make_shared<QMetaObject::Connection>();
    const quint64 request = m_renderer->requestPage(page, size);
    *connection
        = connect(m_renderer, &QPdfPageRenderer::pageRendered, this,
                  [this, connection, request, file, page, generation](
                      int, QSize, const QImage &image, QPdfDocumentRenderOptions, quint64 id) {
                      // The renderer signals for every request it finishes, so the id picks out
                      // this one.
                      if (id != request)
                          return;
                      // Cut before the generation check, so that an outdated attempt leaves no
                      // connection behind.
                      disconnect(*connection);
                      if (generation != m_generation)
                          return;
                      if (!isBlank(image)) {
                          m_readable = true;
                          showState();
                      } else if (page + 1 < m_pdf->pageCount()) {
                          // Pages are tried one at a time until one shows something. With a blank
                          // cover and text on page 1, page 2 is never requested.
                          checkRendered(file, page + 1, generation);
                      } else {
                          failed(file, generation);
                      }
                  });
}

void DocumentViewerScreen::failed(const QString &file, int generation)
{
    // An outdated failure must not close the document or delete the file that a newer attempt may
    // be using.
    if (generation != m_generation)
        return;
    m_pdf->close();
    QFile::remove(file);
    m_loading = false;
    m_readable = false;
    m_message = kNotOpened;
    showState();
}

// Loading wins over a message, and a message wins over the pages, so a caller must clear m_loading
// for its message to be seen.
void DocumentViewerScreen::showState()
{
    m_failureText->setText(m_message);
    if (m_loading)
        m_stack->setCurrentWidget(m_spinner);
    else if (!m_message.isEmpty())
        m_stack->setCurrentWidget(m_failure);
    else
        m_stack->setCurrentWidget(m_pages);
    m_read->parentWidget()->setVisible(m_readable);
}
