/*
 * Draws a chip by hand and works out its own width, so the measuring and the painting have to
 * agree on the same paddings and gaps. Setters store what to draw and ask for a repaint, while a
 * change of check state also asks the layout for new room. Painting runs from the back forward:
 * fill, border, focus ring, then check mark, icon and text from left to right.
 */
#include "app/history/controls/history_chip.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 10;
constexpr int kHeight = 30;

} // namespace

HistoryChip::HistoryChip(const QString &text, const QString &iconName, QColor iconColour,
                         QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_iconColour(iconColour)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // With a fixed policy the size hint is the chip's exact size, so whatever changes the hint
    // must call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HistoryChip::checkStateSet()
{
    QAbstractButton::checkStateSet();
    updateGeometry();
}

// A click changes the state through this hook, while setChecked() reports through checkStateSet();
// both are overridden so that either way leads to a new width.
void HistoryChip::nextCheckState()
{
    QAbstractButton::nextCheckState();
    updateGeometry();
}

void HistoryChip::setIcon(const QString &iconName, QColor colour)
{
    m_iconName = iconName;
    m_iconColour = colour;
    update();
}

void HistoryChip::setOnDarkPanel(bool dark)
{
    m_dark = dark;
    update();
}

QSize HistoryChip::sizeHint() const
{
    // The 6 and 2 are the gaps after the icon and the check mark, and paintEvent advances x by the
    // same sums. A checked chip with an icon takes 20 + 22 + 18 = 60 pixels besides its text.
    const int iconWidth = m_iconName.isEmpty() ? 0 : kIconSize + 6;
    const int checkWidth = isCheckable() && isChecked() ? kIconSize + 2 : 0;
    return {kPadding * 2 + iconWidth + checkWidth + fontMetrics().horizontalAdvance(text()),
            kHeight};
}

void HistoryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_dark ? QColor(Qt::white) : CV::ink(this);
    const QColor border = m_dark ? QColor(255, 255, 255, 70) : CV::border(this);
    const QColor accent = m_dark ? QColor::fromRgba(0xFF00A2FF) : CV::accent(this);
    // Half a pixel inwards puts the one-pixel border on pixel centres, so it draws crisp and is
    // not cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    const bool on = isCheckable() && isChecked();
    QColor fill = on ? accent : QColor(Qt::transparent);
    if (on)
        fill.setAlpha(70);
    // An unchecked chip has a fill of alpha 0, which lighter() would leave invisible, so hovering
    // gives it a faint wash of the ink instead.
    if (underMouse() && isEnabled())
        fill = fill.alpha() ? fill.lighter(120) : QColor(ink.red(), ink.green(), ink.blue(), 20);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(on ? accent : border, 1));
    painter.drawPath(shape);
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    // Set after the box is drawn, so disabling fades the check mark, icon and text but not the
    // fill and border.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    qreal x = kPadding;
    const qreal middle = height() / 2.0;
    if (on) {
        paintCVIcon(painter, QRectF(x, middle - kIconSize / 2.0, kIconSize, kIconSize),
                    QStringLiteral("check"), ink, kIconSize);
        x += kIconSize + 2;
    }
    if (!m_iconName.isEmpty()) {
        paintCVIcon(painter, QRectF(x, middle - kIconSize / 2.0, kIconSize, kIconSize), m_iconName,
                    m_iconColour.isValid() ? m_iconColour : ink, kIconSize);
        x += kIconSize + 6;
    }
    painter.setPen(ink);
    // At the hinted width the text gets its own advance plus 2 spare pixels: with check mark and
    // icon x is 50, and 60 + text - 50 - 10 + 2 leaves text + 2.
    painter.drawText(QRectF(x, 0, width() - x - kPadding + 2, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
