#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

// The strokes of a hand-drawn signature and their picture. Listeners hear
// `changed` after every change of the strokes.
class SignatureController : public QObject
{
    Q_OBJECT

public:
    using Stroke = QList<QPointF>;

    explicit SignatureController(QObject *parent = nullptr);

    const QList<Stroke> &strokes() const { return m_strokes; }

    void startStroke(QPointF point);
    // Does nothing before the first stroke.
    void extendStroke(QPointF point);
    // The canvas size stays.
    void clear();

    // No stroke of two or more points: single taps sign nothing.
    bool isEmpty() const;
    bool isNotEmpty() const { return !isEmpty(); }

    // Logical pixels; the pad writes it on every layout, without `changed`.
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(QSizeF size) { m_canvasSize = size; }

    // A white, opaque PNG at twice the canvas size with the strokes in ink;
    // none when nothing is signed or the canvas was never laid out.
    std::optional<QByteArray> toPngBytes() const;

Q_SIGNALS:
    void changed();

private:
    QList<Stroke> m_strokes;
    QSizeF m_canvasSize;
};

// Draws `strokes` as the pad and the PNG show them.
void paintSignatureStrokes(QPainter &painter, const QList<SignatureController::Stroke> &strokes);
