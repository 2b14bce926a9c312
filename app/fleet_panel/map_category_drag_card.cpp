/*
 * Measures and paints the drag card into a pixmap with a transparent background. The width is
 * settled first, from the wider of label and caption, and the label is then wrapped into what
 * remains beside the icon; the number of lines gives the height. Measuring and painting take their
 * fonts from the same two helpers, so a change to either font reaches both.
 */
#include "app/fleet_panel/map_category_drag_card.h"

#include "app/widgets/cv_icon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int kMaxWidth = 280;
constexpr int kPadding = 12;
constexpr int kDragCardIconSize = 20;
constexpr int kDragCardIconGap = 10;
constexpr qreal kRadius = 10;

QFont dragCardLabelFont(const QFont &font)
{
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    return bold;
}

QFont captionFont(const QFont &font)
{
    QFont small = font;
    // pointSizeF() is -1 for a font sized in pixels, hence the fixed 9. A 10 point font gives 8.5.
    small.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 9);
    return small;
}

// The label in at most two lines of `width`, the second cut with an
// ellipsis when the text goes on.
QStringList labelLines(const QString &label, const QFont &font, int width)
{
    QTextLayout layout(label, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString text = label.mid(line.textStart(), line.textLength()).trimmed();
        // Only the second line can be cut. It is elided from the whole remaining text, not from
        // the part that fitted, because that part alone would fit the width and get no ellipsis.
        if (lines.size() == 1 && line.textStart() + line.textLength() < label.size())
            lines.append(QFontMetrics(font).elidedText(label.mid(line.textStart()).trimmed(),
                                                       Qt::ElideRight, width));
        else
            lines.append(text);
    }
    layout.endLayout();
    return lines;
}

} // namespace

int mapCategoryDragCardWidth(const QString &label, const QFont &font)
{
    const int text = std::max(
        QFontMetrics(dragCardLabelFont(font)).horizontalAdvance(label),
        QFontMetrics(captionFont(font)).horizontalAdvance(QStringLiteral("Add to category")));
    // Text 100 wide gives 24 + 20 + 10 + 100 = 154. From 226 on the cap of 280 holds, and a longer
    // label has to wrap.
    return std::min(kMaxWidth, 2 * kPadding + kDragCardIconSize + kDragCardIconGap + text);
}

QPixmap mapCategoryDragCard(const QString &label, const QFont &font, qreal devicePixelRatio)
{
    const int width = mapCategoryDragCardWidth(label, font);
    const int textWidth = width - 2 * kPadding - kDragCardIconSize - kDragCardIconGap;
    const QFont bold = dragCardLabelFont(font);
    const QFont caption = captionFont(font);
    const QStringList lines = labelLines(label, bold, textWidth);
    const QFontMetrics labelMetrics(bold);
    // The last 2 is the gap above the caption, added again when it is drawn. Two label lines of 18
    // and a caption of 14 give 24 + 36 + 14 + 2 = 76.
    const int height = 2 * kPadding + int(lines.size()) * labelMetrics.height()
        + QFontMetrics(caption).height() + 2;
    // The pixmap is sized in device pixels, 400 for a card 200 wide at ratio 2. Setting the ratio
    // before the painter opens lets all drawing below use logical units.
    QPixmap pixmap(QSize(width, height) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, and the rounded card leaves its corners uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, width, height), kRadius, kRadius);
    painter.fillPath(card, QColor(0x1F, 0x29, 0x33, 0xF0));
    paintCVIcon(painter, QRectF(kPadding, kPadding, kDragCardIconSize, kDragCardIconSize),
                QStringLiteral("category"), QColor(0xF4, 0xF6, 0xF8), kDragCardIconSize);
    const int left = kPadding + kDragCardIconSize + kDragCardIconGap;
    int top = kPadding;
    painter.setPen(QColor(0xF4, 0xF6, 0xF8));
    painter.setFont(bold);
    for (const QString &line : lines) {
        painter.drawText(QRect(left, top, textWidth, labelMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += labelMetrics.height();
    }
    painter.setPen(QColor(0xB8, 0xC2, 0xCC));
    painter.setFont(caption);
    painter.drawText(QRect(left, top + 2, textWidth, QFontMetrics(caption).height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Add to category"));
    return pixmap;
}
