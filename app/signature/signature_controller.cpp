/*
 * Collects the points of pen strokes and turns them into a PNG. A stroke starts as a list of one
 * point and later points join the last list; each of these changes emits `changed`, from which a
 * view can repaint. The pad uses the same drawing function, so the screen and the exported picture
 * show the same lines.
 */
#include "app/signature/signature_controller.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

SignatureController::SignatureController(QObject *parent)
    : QObject(parent)
{ }

void SignatureController::startStroke(QPointF point)
{
    m_strokes.append(Stroke {point});
    Q_EMIT changed();
}

void SignatureController::extendStroke(QPointF point)
{
    if (m_strokes.isEmpty())
        return;
    m_strokes.last().append(point);
    Q_EMIT changed();
}

void SignatureController::clear()
{
    m_strokes.clear();
    Q_EMIT changed();
}

bool SignatureController::isEmpty() const
{
    // An empty list counts as nothing signed too, since none_of is true for it.
    return std::none_of(m_strokes.cbegin(), m_strokes.cend(),
                        [](const Stroke &stroke) { return stroke.size() >= 2; });
}

std::optional<QByteArray> SignatureController::toPngBytes() const
{
    const double width = m_canvasSize.width();
    const double height = m_canvasSize.height();
    // A default QSizeF is -1 by -1, so a canvas that was never sized stops here; the negated tests
    // refuse NaN as well.
    if (isEmpty() || !(width > 0) || !(height > 0))
        return std::nullopt;
    QImage image(int(std::lround(width * 2)), int(std::lround(height * 2)), QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        // A new QImage holds uninitialised pixels, so the whole background has to be painted
        // first.
        painter.fillRect(QRectF(0, 0, width, height), Qt::white);
        paintSignatureStrokes(painter, m_strokes);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void paintSignatureStrokes(QPainter &painter, const QList<SignatureController::Stroke> &strokes)
{
    QPen pen(QColor::fromRgba(0xFF1C2733), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const SignatureController::Stroke &stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    }
}
