#include "app/branding/brand_logo.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

QImage brandLogoImage(const QString &logoAsset)
{
    if (logoAsset.isEmpty())
        return {};
    // Named by its suffix, the format is read by Qt's own decoder; without
    // it, Qt loads every image format plug-in to ask it first, a cost the
    // splash in the first frame would pay.
    const QString path = QStringLiteral(":/") + logoAsset;
    return QImage(path, QFileInfo(path).suffix().toLatin1().constData());
}

BrandLogo::BrandLogo(const QString &logoAsset, QSize maximumLogoSize, QWidget *parent)
    : QWidget(parent)
    , m_image(brandLogoImage(logoAsset).convertToFormat(QImage::Format_ARGB32_Premultiplied))
    , m_maximum(maximumLogoSize)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BrandLogo::setSilhouette(std::optional<QColor> colour)
{
    m_silhouette = std::move(colour);
    update();
}

QRect BrandLogo::logoRect() const
{
    if (m_image.isNull())
        return {};
    const QSize bounds = size().boundedTo(m_maximum);
    QRect target(QPoint(), m_image.size().scaled(bounds, Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    return target;
}

QSize BrandLogo::sizeHint() const
{
    if (m_image.isNull())
        return {0, 0};
    return m_image.size().scaled(m_maximum, Qt::KeepAspectRatio);
}

int BrandLogo::heightForWidth(int width) const
{
    if (m_image.isNull() || m_image.width() == 0)
        return 0;
    // Layouts ask with widths up to QWIDGETSIZE_MAX.
    const qint64 height = qint64(width) * m_image.height() / m_image.width();
    return int(std::min<qint64>(m_maximum.height(), height));
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    const QRect target = logoRect();
    if (target.isEmpty())
        return;
    // Scaled once with a proper filter rather than sampled while drawing, so
    // a large logo stays crisp when small.
    const qreal ratio = devicePixelRatioF();
    QImage scaled
        = m_image.scaled(target.size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    if (m_silhouette) {
        QPainter tint(&scaled);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), QSizeF(scaled.size()) / ratio), *m_silhouette);
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), scaled);
}
