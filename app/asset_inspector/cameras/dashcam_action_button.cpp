#include "app/asset_inspector/cameras/dashcam_action_button.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kHeight = 36;
constexpr int kDashcamButtonPadding = 14;
constexpr qreal kIconSize = 18;
constexpr int kDashcamIconGap = 6;
constexpr qreal kRadius = 10;

} // namespace

DashcamActionButton::DashcamActionButton(const QString &label, const QString &icon, Style style,
                                         QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_style(style)
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont DashcamActionButton::labelFont() const
{
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    return label;
}

int DashcamActionButton::labelWidth() const
{
    return int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text())));
}

void DashcamActionButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

QSize DashcamActionButton::sizeHint() const
{
    int content = labelWidth();
    if (!m_icon.isEmpty())
        content += int(kIconSize) + kDashcamIconGap;
    return {content + 2 * kDashcamButtonPadding, kHeight};
}

QSize DashcamActionButton::minimumSizeHint() const
{
    return sizeHint();
}

void DashcamActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor accent = CV::accent(this);
    const bool filled = m_style == Style::filled;
    const QColor foreground = filled ? QColor(Qt::white) : accent;
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    if (filled)
        painter.fillPath(shape, accent);
    else
        painter.strokePath(shape, QPen(accent, 1.5));
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        QColor state = foreground;
        state.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.fillPath(shape, state);
    }

    const QFont font = labelFont();
    const int iconWidth = m_icon.isEmpty() ? 0 : int(kIconSize) + kDashcamIconGap;
    const int textWidth
        = std::min(labelWidth(), std::max(0, width() - 2 * kDashcamButtonPadding - iconWidth));
    qreal x = (width() - iconWidth - textWidth) / 2.0;
    if (!m_icon.isEmpty()) {
        paintCVIcon(painter, QRectF(x, (height() - kIconSize) / 2, kIconSize, kIconSize), m_icon,
                    foreground, kIconSize);
        x += iconWidth;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    const QString label = textWidth < labelWidth()
        ? QFontMetrics(font).elidedText(text(), Qt::ElideRight, textWidth)
        : text();
    painter.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignCenter, label);
}
