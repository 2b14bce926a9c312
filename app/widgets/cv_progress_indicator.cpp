#include "app/widgets/cv_progress_indicator.h"

#include <QPainter>

namespace {

const int kTurnMs = 1333;

} // namespace

CVProgressIndicator::CVProgressIndicator(int diameter, qreal strokeWidth, const QColor &colour,
                                         QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_strokeWidth(strokeWidth)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Loading"));
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(1.0);
    m_turn.setDuration(kTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CVProgressIndicator::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize CVProgressIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void CVProgressIndicator::paintEvent(QPaintEvent *)
{
    const qreal phase = m_turn.currentValue().toDouble();
    // The arc grows and shrinks while the whole turns, like the toolkit's
    // indeterminate indicator.
    const qreal sweep = 30 + 240 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    const qreal start = -phase * 720;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, m_strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const qreal inset = m_strokeWidth / 2;
    const QRectF circle(QPointF(0, 0), QSizeF(m_diameter, m_diameter));
    const QRectF arc = circle.adjusted(inset, inset, -inset, -inset)
                           .translated((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0);
    painter.drawArc(arc, int(start * 16), int(-sweep * 16));
}

void CVProgressIndicator::showEvent(QShowEvent *event)
{
    m_turn.start();
    QWidget::showEvent(event);
}

void CVProgressIndicator::hideEvent(QHideEvent *event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}
