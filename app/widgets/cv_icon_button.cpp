#include "app/widgets/cv_icon_button.h"

#include "app/widgets/cv_icon.h"

#include <QPainter>

#include <utility>

CVIconButton::CVIconButton(const QString &icon, const QString &tooltip, QSize size, qreal iconSize,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
{
    setFixedSize(size);
    setLabel(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CVIconButton::setExtent(int side, qreal iconSize)
{
    setFixedSize(side, side);
    m_iconSize = iconSize;
    update();
}

void CVIconButton::setIconName(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void CVIconButton::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void CVIconButton::setLabel(const QString &label)
{
    setToolTip(label);
    setAccessibleName(label);
}

void CVIconButton::setOn(bool on)
{
    if (std::exchange(m_on, on) != on)
        update();
}

void CVIconButton::setOnWhenChecked(bool on)
{
    if (std::exchange(m_onWhenChecked, on) != on)
        update();
}

void CVIconButton::setOnBacking(const QColor &colour)
{
    m_onBacking = colour;
    update();
}

void paintCVIconButton(QPainter &painter, const QRectF &rect, const QString &icon, QColor colour,
                       qreal iconSize, bool enabled, bool hovered, bool down)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (enabled && (hovered || down)) {
        QColor veil = colour;
        veil.setAlphaF(colour.alphaF() * (down ? 0.16 : 0.08));
        painter.setBrush(veil);
        painter.drawRoundedRect(rect.adjusted(2, 2, -2, -2), 8, 8);
    }
    if (!enabled)
        colour.setAlphaF(colour.alphaF() * 0.38);
    paintCVIcon(painter, rect, icon, colour, iconSize);
    painter.restore();
}

void CVIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF backing = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor colour = iconColour();
    if (isOn()) {
        QColor tint = colour;
        tint.setAlphaF(colour.alphaF() * 0.14);
        painter.setBrush(m_onBacking.isValid() ? m_onBacking : tint);
        painter.drawRoundedRect(backing, 8, 8);
    }
    paintCVIconButton(painter, QRectF(rect()), m_icon, colour, m_iconSize, isEnabled(),
                      underMouse(), isDown());
}

void CVIconButton::enterEvent(QEnterEvent *event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void CVIconButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}
