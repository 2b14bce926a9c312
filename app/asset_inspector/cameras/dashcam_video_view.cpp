#include "app/asset_inspector/cameras/dashcam_video_view.h"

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
    QSizeF size = m_frame.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    m_frame.paint(&painter, target, {Qt::black, Qt::KeepAspectRatio, {}});
}

DashcamPhotoView::DashcamPhotoView(const QString &file, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashcam-photo"));
    QImageReader reader(file);
    reader.setAutoTransform(true);
    m_image = reader.read();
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
    painter.drawImage(fitted(), m_image);
}

void DashcamPhotoView::wheelEvent(QWheelEvent *event)
{
    if (m_image.isNull())
        return;
    const double notches = event->angleDelta().y() / 120.0;
    const double next = std::clamp(m_scale * std::pow(kZoomPerNotch, notches), 1.0, kMaxScale);
    // The point under the pointer stays under it.
    const QPointF fromCentre = event->position() - QRectF(rect()).center() - m_offset;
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
    m_dragFrom = event->position();
    clampOffset();
    update();
}

void DashcamPhotoView::resizeEvent(QResizeEvent *)
{
    clampOffset();
}
