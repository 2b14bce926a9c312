/*
 * Paints camera media: clips frame by frame as a video sink delivers them, and photos from an
 * image decoded beforehand on a worker. The photo view's state is a zoom factor and an offset. The
 * wheel and drag handlers change them, pass the offset through clampOffset() and ask for a
 * repaint, where fitted() turns both into the rectangle to paint.
 */
#include "app/asset_inspector/cameras/dashcam_video_view.h"

#include "toolkit/foundation/background_task.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QVideoSink>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxScale = 5;
// One notch of a wheel (120 eighths of a degree) zooms by a quarter.
constexpr double kZoomPerNotch = 1.25;

} // namespace

DashcamVideoView::DashcamVideoView(QWidget *parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    setObjectName(QStringLiteral("dashcam-video"));
    // paintEvent() covers the whole area itself, so Qt need not erase the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_frame = frame;
        update();
    });
}

void DashcamVideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isValid())
        return;
    // A 1920 by 1080 frame in an 800 by 800 area becomes 800 by 450, with 175 of black above and
    // below.
    QSizeF size = m_frame.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    m_frame.paint(&painter, target, {Qt::black, Qt::KeepAspectRatio, {}});
}

QCoro::Task<DashcamPhoto> decodeDashcamPhoto(QString file)
{
    return runInBackground(backgroundWorkers(), [file = std::move(file)] {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QImage read = reader.read();
        if (read.isNull())
            return DashcamPhoto {};
        DashcamPhoto photo;
        photo.image = read.convertToFormat(
            read.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const QSize side(DashcamPhoto::kPreviewSide, DashcamPhoto::kPreviewSide);
        // Equal sizes mean that the photo already fits within the preview's limit, so both share
        // the same pixels; a photo of 4000 by 3000 gets a preview of 2560 by 1920.
        photo.preview = photo.image.size().boundedTo(side) == photo.image.size()
            ? photo.image
            : photo.image.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return photo;
    });
}

DashcamPhotoView::DashcamPhotoView(DashcamPhoto photo, QWidget *parent)
    : QWidget(parent)
    , m_image(std::move(photo.image))
    , m_preview(std::move(photo.preview))
{
    setObjectName(QStringLiteral("dashcam-photo"));
}

DashcamPhotoView::~DashcamPhotoView()
{
    releaseInBackground(backgroundWorkers(),
                        DashcamPhoto {std::move(m_image), std::move(m_preview)});
}

QRectF DashcamPhotoView::fitted() const
{
    QSizeF size = m_image.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    size *= m_scale;
    const QPointF centre = QRectF(rect()).center() + m_offset;
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

// Keeps the zoomed picture over the area: no blank beyond its edges.
void DashcamPhotoView::clampOffset()
{
    QSizeF size = m_image.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    size *= m_scale;
    // Half of what overhangs the area: a picture 1600 wide in an area of 800 may move 400 either
    // way. One narrower than the area has nothing to spare and stays centred.
    const double spareX = std::max(0.0, (size.width() - width()) / 2);
    const double spareY = std::max(0.0, (size.height() - height()) / 2);
    m_offset
        = {std::clamp(m_offset.x(), -spareX, spareX), std::clamp(m_offset.y(), -spareY, spareY)};
}

void DashcamPhotoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("This photo could not be displayed."));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = fitted();
    // Zoomed past the preview's own size, the photo's detail shows.
    const bool detail = m_preview.isNull() || target.width() > m_preview.width()
        || target.height() > m_preview.height();
    painter.drawImage(target, detail ? m_image : m_preview);
}

void DashcamPhotoView::wheelEvent(QWheelEvent *event)
{
    if (m_image.isNull())
        return;
    const double notches = event->angleDelta().y() / 120.0;
    const double next = std::clamp(m_scale * std::pow(kZoomPerNotch, notches), 1.0, kMaxScale);
    // The point under the pointer stays under it.
    const QPointF fromCentre = event->position() - QRectF(rect()).center() - m_offset;
    // Needs the old m_scale, so it comes before the assignment. Going from 1 to 1.25, a point 100
    // right of the picture's centre would land at 125, so the picture moves 25 to the left.
    m_offset -= fromCentre * (next / m_scale - 1);
    m_scale = next;
    clampOffset();
    update();
    event->accept();
}

void DashcamPhotoView::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void DashcamPhotoView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_scale <= 1)
        return;
    m_offset += event->position() - m_dragFrom;
    // Each move counts from the one before it; without this the whole distance since the press
    // would be added again every time.
    m_dragFrom = event->position();
    clampOffset();
    update();
}

void DashcamPhotoView::resizeEvent(QResizeEvent *)
{
    // A smaller or differently shaped area leaves less to spare, so an offset that was valid may
    // now show a blank edge.
    clampOffset();
}
