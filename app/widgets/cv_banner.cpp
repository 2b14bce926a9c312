/*
 * Paints a notice whose height follows its wrapped text, in glass or tinted colours.
 * heightForWidth and paintEvent each lay the text out anew as a Paragraph, with the same
 * arithmetic for padding, icon and text width. The two must stay in step, or the text would not
 * fit the height reported to the layout.
 */
#include "app/widgets/cv_banner.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

const int kHorizontalPadding = 14;
const int kVerticalPadding = 11;
const qreal kIconSize = 18;
const int kIconGap = 10;
const CVTextStyle kTextStyle {13, 1.3, 600, {}, 0};

// The text broken into lines of at most `width`, each line `lineExtent` high.
struct Paragraph
{
    QTextLayout layout;
    qreal height = 0;

    Paragraph(const QString &text, const QFont &font, qreal width)
        : layout(text, font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        const qreal extent = kTextStyle.lineExtent();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A banner narrower than its padding and icon gives a negative width, so one pixel is
            // the floor.
            line.setLineWidth(std::max<qreal>(1, width));
            // Centre the glyphs in the taller line box, as a line height does.
            line.setPosition(QPointF(0, height + (extent - line.height()) / 2));
            height += extent;
        }
        layout.endLayout();
    }
};

} // namespace

CVBanner::CVBanner(const QString &text, const QColor &colour, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
    , m_icon(icon)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CVBanner::setText(const QString &text)
{
    m_text = text;
    // A new text may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

QColor CVBanner::backgroundColour() const
{
    if (CV::glassIsRenderable(this))
        return QColor(0, 0, 0, qRound(0.28 * 255));
    QColor tint = m_colour;
    tint.setAlphaF(0.12f);
    return tint;
}

QColor CVBanner::foregroundColour() const
{
    return CV::glassIsRenderable(this) ? QColor(Qt::white) : m_colour;
}

int CVBanner::heightForWidth(int width) const
{
    const int iconWidth = m_icon.isEmpty() ? 0 : int(kIconSize) + kIconGap;
    // With an icon, a width of 360 leaves 360 - 28 - 28 = 304 for the text. The icon also sets a
    // minimum content height of 18, so such a banner is at least 18 + 22 = 40 high.
    const qreal textWidth = width - 2 * kHorizontalPadding - iconWidth;
    const Paragraph paragraph(m_text, kTextStyle.font(font()), textWidth);
    const qreal content = std::max(paragraph.height, m_icon.isEmpty() ? 0 : kIconSize);
    return int(std::ceil(content)) + 2 * kVerticalPadding;
}

QSize CVBanner::sizeHint() const
{
    return {360, heightForWidth(360)};
}

QSize CVBanner::minimumSizeHint() const
{
    return {2 * kHorizontalPadding + int(kIconSize) + kIconGap + 40, heightForWidth(120)};
}

void CVBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    // The frost goes first, as the translucent background is laid over it.
    if (CV::glassIsRenderable(this) && CV::glassBlurEnabled(this))
        detail::paintFrostedBackdrop(painter, this, shape);
    painter.fillRect(rect(), backgroundColour());

    const QColor foreground = foregroundColour();
    const int iconWidth = m_icon.isEmpty() ? 0 : int(kIconSize) + kIconGap;
    const qreal textWidth = width() - 2 * kHorizontalPadding - iconWidth;
    const Paragraph paragraph(m_text, kTextStyle.font(font()), textWidth);
    const qreal content = std::max(paragraph.height, m_icon.isEmpty() ? 0 : kIconSize);
    const qreal top = (height() - content) / 2;
    if (!m_icon.isEmpty()) {
        // The icon sits with the first line of text.
        const qreal iconTop = top + (std::min(content, kTextStyle.lineExtent()) - kIconSize) / 2;
        // When a line is lower than the icon, iconTop falls above the content: with a line extent
        // of 17 it is top - 0.5, and the maximum brings it back to top.
        paintCVIcon(painter,
                    QRectF(kHorizontalPadding, std::max(top, iconTop), kIconSize, kIconSize),
                    m_icon, foreground, kIconSize);
    }
    painter.setPen(foreground);
    // Text lower than the icon is centred against it; otherwise the added term is zero.
    paragraph.layout.draw(
        &painter, QPointF(kHorizontalPadding + iconWidth, top + (content - paragraph.height) / 2));
}
