/*
 * Feeds mouse drags into the signature controller and paints what it holds. A left press starts a
 * stroke and moves extend it until a release; the controller's signal then schedules the repaint,
 * so the pad stores no points itself. Resizing hands over the canvas size in the same widget
 * coordinates as the points, which the PNG relies on.
 */
#include "app/signature/signature_pad.h"

#include "app/signature/signature_controller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SignaturePad::SignaturePad(SignatureController *controller, int height, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("signature-pad"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Signature"));
    // Only the painted layer changes with a stroke.
    connect(controller, &SignatureController::changed, this, qOverload<>(&QWidget::update));
}

void SignaturePad::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The QPointer turns null when the controller is destroyed, so the pad can outlive it.
    if (m_controller)
        m_controller->setCanvasSize(QSizeF(width(), height()));
}

void SignaturePad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 1.5 wide outline pen, which keeps the outer edge of the line inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath outline;
    outline.addRoundedRect(box, 10, 10);
    painter.fillPath(outline, Qt::white);
    // The clip keeps ink inside the rounded corners; without the restore it would also cut off the
    // outer half of the outline.
    painter.save();
    painter.setClipPath(outline);
    if (m_controller)
        paintSignatureStrokes(painter, m_controller->strokes());
    painter.restore();
    painter.setPen(QPen(QColor(0xD0, 0xD4, 0xD9), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    if (!m_controller || m_controller->isEmpty()) {
        painter.setPen(QColor(0x8A, 0x93, 0x9E));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sign here"));
    }
}

void SignaturePad::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_controller)
        return;
    m_drawing = true;
    m_controller->startStroke(event->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (m_drawing && m_controller)
        m_controller->extendStroke(event->position());
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_drawing = false;
}
