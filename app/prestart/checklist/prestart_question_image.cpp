/*
 * Loads one reference image through the question image cache and switches a stacked layout between
 * a spinner, the picture and an unavailable notice with Retry. Each load starts in open, which
 * takes a new generation number, and ends in showLoaded, which drops a result whose number is no
 * longer current. The fetch and the removal run as coroutines that can outlive the widget, so
 * their callbacks hold a QPointer. Every change of state goes through report, which passes it to
 * the owner later from the event loop.
 */
#include "app/prestart/checklist/prestart_question_image.h"

#include "app/prestart/cache/question_image_cache.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_image_view.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The parameters are taken by value because the coroutine frame keeps its own copies; references
// could dangle once the caller returns at the first suspension. The cache is held by shared_ptr,
// so it stays alive until the fetch ends.
QCoro::Task<> fetchInto(QPointer<PrestartQuestionImage> view,
                        std::shared_ptr<QuestionImageCache> cache, QUrl address, bool refresh,
                        std::optional<QString> version,
                        std::function<void(std::optional<QString>)> done)
{
    const std::optional<QString> file = co_await cache->fetch(address, refresh, version);
    // The widget may have been destroyed during the wait, in which case the result is dropped.
    if (view)
        done(file);
}

// Unlike fetchInto, this calls done without checking for a living widget, so the callback has to
// make that check itself.
QCoro::Task<> removeFrom(std::shared_ptr<QuestionImageCache> cache, QUrl address,
                         std::optional<QString> version, std::function<void()> done)
{
    co_await cache->remove(address, version);
    done();
}

// A label that reports clicks.
class PictureLabel : public QLabel
{
public:
    explicit PictureLabel(std::function<void()> onTap, QWidget *parent)
        : QLabel(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("View reference image"));
        setAccessibleName(QStringLiteral("View question reference image"));
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must land inside the label, so pressing on the picture and dragging off it
        // does not open the preview.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QLabel *brokenImageIcon(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    followPrestartTheme(icon, [icon] {
        constexpr int kSide = 32;
        const qreal ratio = icon->devicePixelRatioF();
        // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it
        // holds 64 x 64 pixels while the icon is still drawn into a 32 x 32 rectangle.
        QPixmap pixmap(QSize(kSide, kSide) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintCVIcon(painter, QRectF(0, 0, kSide, kSide), QStringLiteral("broken_image"),
                    CV::muted(icon), kSide);
        // Painting has to finish before the label takes the pixmap, since the painter would
        // otherwise still be active on it.
        painter.end();
        icon->setPixmap(pixmap);
    });
    return icon;
}

// The preview fits the image to the window first, whatever its own size, so
// a small reference image is not a speck on a dark screen.
QWidget *previewBody(const QImage &image, QWidget *parent)
{
    constexpr double kMostZoom = 6;
    if (image.isNull()) {
        auto *text = new QLabel(QStringLiteral("Reference image unavailable"), parent);
        text->setAlignment(Qt::AlignCenter);
        return text;
    }
    auto *view = new CVImageView(image, 1, kMostZoom, parent);
    view->setAccessibleName(QStringLiteral("Question reference image"));
    return view;
}

} // namespace

PrestartQuestionImage::PrestartQuestionImage(QString address, QUrl base,
                                             std::optional<QString> version,
                                             std::shared_ptr<QuestionImageCache> cache,
                                             std::function<void(bool)> onUnavailable,
                                             QWidget *parent)
    : QWidget(parent)
    , m_address(std::move(address))
    , m_base(std::move(base))
    , m_version(std::move(version))
    , m_cache(std::move(cache))
    , m_onUnavailable(std::move(onUnavailable))
{
    m_stack = new QStackedLayout(this);

    m_loadingBox = new QWidget(this);
    m_loadingBox->setFixedHeight(120);
    // The palette's Window colour set below is painted only because the box fills its own
    // background.
    m_loadingBox->setAutoFillBackground(true);
    followPrestartTheme(m_loadingBox, [box = m_loadingBox] {
        QPalette field = box->palette();
        field.setColor(QPalette::Window, CV::field(box));
        box->setPalette(field);
    });
    auto *spinnerRow = new QHBoxLayout(m_loadingBox);
    auto *spinner = new CVProgressIndicator(20, 2, CV::accent(this), m_loadingBox);
    spinner->setAccessibleName(QStringLiteral("Loading reference image"));
    spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingBox);

    m_picture = new PictureLabel([this] { preview(); }, this);
    m_picture->setMaximumHeight(220);
    m_stack->addWidget(m_picture);

    m_unavailableBox = new QWidget(this);
    m_unavailableBox->setObjectName(QStringLiteral("prestart-image-unavailable"));
    auto *column = new QVBoxLayout(m_unavailableBox);
    column->addWidget(brokenImageIcon(m_unavailableBox), 0, Qt::AlignCenter);
    QLabel *text = prestartLabel(&CV::small, QStringLiteral("Reference image unavailable"),
                                 m_unavailableBox);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    // Retry goes through the same path as the first load, but with refresh set.
    m_retry = prestartTextButton(
        QStringLiteral("Retry"), [this] { open(true); }, m_unavailableBox);
    column->addWidget(m_retry, 0, Qt::AlignCenter);
    m_stack->addWidget(m_unavailableBox);

    // This comes last because open switches pages in the stack, and an address that does not
    // resolve leads straight on to showLoaded, which needs the unavailable box to exist.
    open(false);
}

PrestartQuestionImage::~PrestartQuestionImage()
{
    // Makes any load or report still pending stale while the widget is being torn down.
    ++m_generation;
}

void PrestartQuestionImage::open(bool refresh)
{
    const int generation = ++m_generation;
    // Clearing the old image makes showScaled do nothing if the widget is resized during loading.
    m_image = QImage();
    m_loading = true;
    m_unavailable = false;
    m_stack->setCurrentWidget(m_loadingBox);
    // A loading image counts as unavailable until showLoaded has decoded it.
    report(true);
    const std::optional<QUrl> address = QuestionImageCache::resolve(m_address, m_base);
    if (!address) {
        // An address that cannot be resolved ends on the same page as a failed fetch, without
        // asking the cache.
        showLoaded(std::nullopt, generation);
        return;
    }
    QPointer<PrestartQuestionImage> self(this);
    fetchInto(self, m_cache, *address, refresh, m_version,
              [self, generation](std::optional<QString> file) {
                  if (self)
                      self->showLoaded(std::move(file), generation);
              });
}

void PrestartQuestionImage::showLoaded(std::optional<QString> file, int generation)
{
    // Only the latest open may change the page: if open has moved the counter to 2, a result
    // carrying 1 is ignored.
    if (generation != m_generation)
        return;
    m_loading = false;
    if (file) {
        QImageReader reader(*file);
        m_image = reader.read();
        if (m_image.isNull()) {
            // A broken file: gone from the cache, so that Retry fetches it anew.
            m_unavailable = true;
            // Retry stays disabled until the removal has finished, so a new fetch cannot overlap
            // with the removal of the same entry.
            m_retry->setEnabled(false);
            m_stack->setCurrentWidget(m_unavailableBox);
            report(true);
            const std::optional<QUrl> address = QuestionImageCache::resolve(m_address, m_base);
            QPointer<PrestartQuestionImage> self(this);
            // The address can be dereferenced here because a file only arrives after open resolved
            // the same address and base.
            removeFrom(m_cache, *address, m_version, [self, generation] {
                if (self && self->m_generation == generation)
                    self->m_retry->setEnabled(true);
            });
            return;
        }
        showScaled();
        m_stack->setCurrentWidget(m_picture);
        report(false);
        return;
    }
    m_unavailable = true;
    m_stack->setCurrentWidget(m_unavailableBox);
    report(true);
}

// Passes on changes only. m_reported starts empty, so the first call always counts as a change,
// and a Retry after a failure does not repeat true.
void PrestartQuestionImage::report(bool unavailable)
{
    if (m_reported == unavailable)
        return;
    m_reported = unavailable;
    QPointer<PrestartQuestionImage> self(this);
    const int generation = m_generation;
    // The zero timer defers the callback to the event loop, so the owner is not called while the
    // constructor is still running. The value is checked again on delivery: if true is queued and
    // the image loads before the timer fires, true is dropped and only false arrives.
    QTimer::singleShot(0, this, [self, generation, unavailable] {
        if (self && self->m_generation == generation && self->m_reported == unavailable
            && self->m_onUnavailable)
            self->m_onUnavailable(unavailable);
    });
}

void PrestartQuestionImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showScaled();
}

// Scales from the full decoded image each time, so repeated resizing does not add up to a loss of
// quality.
void PrestartQuestionImage::showScaled()
{
    if (m_image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // The box is in device pixels, and its 220 matches the label's maximum height. For a width of
    // 400 at ratio 1.5 it is 600 x 330, so a 1200 x 900 image becomes 440 x 330. The lower bound
    // keeps the box from being empty at width 0, and the upper bounds limit the pixmap's memory.
    const QSize box(std::clamp(int(std::ceil(width() * ratio)), 1, 4096),
                    std::clamp(int(std::ceil(220 * ratio)), 1, 2048));
    QPixmap pixmap
        = QPixmap::fromImage(m_image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    m_picture->setPixmap(pixmap);
}

void PrestartQuestionImage::preview()
{
    auto *dialog = new QDialog(window());
    // The dialog deletes itself on closing, since nothing here keeps a pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Reference image"));
    dialog->setStyleSheet(QStringLiteral("background: #111; color: white;"));
    auto *column = new QVBoxLayout(dialog);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Reference image"), dialog), 1);
    auto *close = new CVIconButton(QStringLiteral("close"), QStringLiteral("Close reference image"),
                                   QSize(40, 40), 24, dialog);
    close->setColour(Qt::white);
    connect(close, &QAbstractButton::clicked, dialog, &QDialog::close);
    top->addWidget(close);
    column->addLayout(top);
    column->addWidget(previewBody(m_image, dialog), 1);
    if (QWidget *host = window())
        dialog->resize(host->size());
    // open returns at once, so the event loop and any pending load carry on while the dialog is
    // up.
    dialog->open();
}
