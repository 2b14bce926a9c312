/*
 * Paints a rounded panel around one child and turns clicks and keys into a single tap action.
 * cardRect is the common measure for painting and hit testing, while the layout's margins keep the
 * child inside it. A click is a press and a release that both fall within the card; m_pressed
 * carries the state between them.
 */
#include "app/widgets/cv_card.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_child_p.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const qreal kRadius = 14;

} // namespace

CVCard::CVCard(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    detail::layOutSingleChild(this);
    setFocusPolicy(Qt::NoFocus);
    // Must follow the layout set-up, since updateMargins dereferences layout().
    updateMargins();
    setChild(child);
}

void CVCard::setChild(QWidget *child)
{
    detail::replaceChild(this, m_child, child);
}

void CVCard::setPadding(const QMargins &padding)
{
    m_padding = padding;
    updateMargins();
}

void CVCard::setMargin(const QMargins &margin)
{
    m_margin = margin;
    updateMargins();
}

void CVCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover, bool(m_onTap));
    // A press begun under the old action must not set off the new one on release.
    m_pressed = false;
    update();
}

QRect CVCard::cardRect() const
{
    return rect().marginsRemoved(m_margin);
}

void CVCard::updateMargins()
{
    // The child is inset by both: a margin of 8 and a padding of 16 make 24.
    layout()->setContentsMargins(m_margin + m_padding);
}

void CVCard::paintEvent(QPaintEvent *)
{
    const CVTokens tokens = CV::tokens(this);
    const bool glass = CV::glassIsRenderable(this);
    const QRectF card = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted from back to front: shadow, frost, card colour, tap ink, border.
    if (tokens.cardShadow.shadow)
        detail::paintBoxShadow(painter, card, kRadius, *tokens.cardShadow.shadow);
    if (glass && CV::glassBlurEnabled(this))
        detail::paintFrostedBackdrop(painter, this, shape);
    painter.fillPath(shape, tokens.cardColour);
    if (m_onTap && (m_pressed || m_hovered || hasFocus())) {
        // The ink of a tap: a veil of the ink colour within the rounded shape.
        QColor ink = tokens.ink;
        ink.setAlphaF(m_pressed ? 0.12f : 0.05f);
        painter.fillPath(shape, ink);
    }
    if (glass) {
        painter.setPen(QPen(tokens.border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards, with the radius reduced alike, keeps the one-pixel line inside the
        // card's edge.
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }
}

void CVCard::mousePressEvent(QMouseEvent *event)
{
    if (!m_onTap || event->button() != Qt::LeftButton
        || !cardRect().contains(event->position().toPoint())) {
        // The base class ignores the press, so it goes on to the parent.
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
}

void CVCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before tap(), since the card may be gone afterwards. Releasing another button also
    // ends the press, but without a tap.
    m_pressed = false;
    update();
    if (event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint()))
        tap();
}

void CVCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CVCard::enterEvent(QEnterEvent *event)
{
    // Tracked on an inert card too, so one made tappable under the pointer shows its hover at
    // once.
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void CVCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void CVCard::tap()
{
    // The action may delete the card.
    const auto onTap = m_onTap;
    if (onTap)
        onTap();
}
