/*
 * Draws three round window buttons in one widget, finds which one the pointer is on and emits a
 * signal for a completed click. The order array fixes the layout, and buttonRect derives each
 * square from it for both painting and hit testing, so the two cannot drift apart. Mouse events
 * only update the hovered and pressed state and ask for a repaint; acting on the window is left to
 * whoever connects to the signals.
 */
#include "host/window_buttons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

constexpr int kDiameter = 24;
constexpr int kSpacing = 10;
// Left to right. Size, positions and hit testing follow from this array.
constexpr std::array kOrder {WindowButtons::Button::Minimize, WindowButtons::Button::Maximize,
                             WindowButtons::Button::Close};

const QColor kCloseHover(0xe0, 0x44, 0x3e);

} // namespace

WindowButtons::WindowButtons(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("WindowButtons"));
    // Without tracking, moves arrive only while a mouse button is down and hovering would not
    // show.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

QSize WindowButtons::sizeHint() const
{
    // Three buttons and two gaps: 3 * 24 + 2 * 10 = 92 wide, 24 high.
    const int count = int(kOrder.size());
    return {count * kDiameter + (count - 1) * kSpacing, kDiameter};
}

QRect WindowButtons::buttonRect(Button button) const
{
    // Close has index 2, so its square starts at 2 * (24 + 10) = 68 and ends flush with the
    // widget's 92.
    const auto index = int(std::find(kOrder.cbegin(), kOrder.cend(), button) - kOrder.cbegin());
    return {index * (kDiameter + kSpacing), 0, kDiameter, kDiameter};
}

std::optional<WindowButtons::Button> WindowButtons::buttonAt(const QPoint &position) const
{
    for (Button button : kOrder) {
        // Round buttons, but the whole square answers: a near miss in a
        // corner should not fall through to the title band.
        if (buttonRect(button).contains(position))
            return button;
    }
    return std::nullopt;
}

void WindowButtons::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (Button button : kOrder)
        paintButton(painter, button);
}

void WindowButtons::paintButton(QPainter &painter, Button button) const
{
    // The half-pixel inset keeps the antialiased rim inside the square, leaving a circle 23
    // across.
    const QRectF circle = QRectF(buttonRect(button)).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovered = m_hovered == button;
    // Sliding off a held button drops its pressed look, and sliding back restores it, matching
    // what a release would do there.
    const bool pressed = hovered && m_pressed == button;
    // Opaque enough to stay legible on whatever colour the library gives
    // its title bar, which the host does not know.
    QColor glyph = palette().color(QPalette::WindowText);
    QColor fill = palette().color(pressed       ? QPalette::Mid
                                      : hovered ? QPalette::Midlight
                                                : QPalette::Window);
    fill.setAlphaF(0.88);
    if (button == Button::Close && hovered) {
        fill = kCloseHover;
        glyph = Qt::white;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);

    QPen pen(glyph, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = circle.center();
    switch (button) {
    case Button::Minimize:
        painter.drawLine(c + QPointF(-4.5, 0), c + QPointF(4.5, 0));
        break;
    case Button::Maximize:
        // Two overlapping squares when maximized: a full 7 by 7 one in front, and only the top and
        // right sides of the one behind. Together they span the same 9 by 9 as the single square.
        if (window()->isMaximized()) {
            painter.drawRect(QRectF(c + QPointF(-4.5, -2.5), QSizeF(7, 7)));
            painter.drawPolyline(QList<QPointF> {c + QPointF(-2.5, -4.5), c + QPointF(4.5, -4.5),
                                                 c + QPointF(4.5, 2.5)});
        } else {
            painter.drawRect(QRectF(c + QPointF(-4.5, -4.5), QSizeF(9, 9)));
        }
        break;
    case Button::Close:
        painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
        break;
    }
}

void WindowButtons::setHovered(std::optional<Button> button)
{
    // Moves within one button change nothing and cause no repaint.
    if (button == m_hovered)
        return;
    m_hovered = button;
    update();
}

void WindowButtons::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(buttonAt(event->position().toPoint()));
}

void WindowButtons::leaveEvent(QEvent *)
{
    setHovered(std::nullopt);
}

void WindowButtons::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return event->ignore();
    // Stays empty for a press in a gap between buttons, and the release then emits nothing.
    m_pressed = buttonAt(event->position().toPoint());
    update();
}

void WindowButtons::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is cleared before any signal goes out, so a slot that closes or minimizes the
    // window leaves no button stuck down.
    const auto pressed = std::exchange(m_pressed, std::nullopt);
    update();
    // Like any button: only a release over the button that was pressed counts.
    if (event->button() != Qt::LeftButton || !pressed
        || buttonAt(event->position().toPoint()) != pressed)
        return;
    switch (*pressed) {
    case Button::Minimize:
        Q_EMIT minimizeClicked();
        break;
    case Button::Maximize:
        Q_EMIT maximizeClicked();
        break;
    case Button::Close:
        Q_EMIT closeClicked();
        break;
    }
}
