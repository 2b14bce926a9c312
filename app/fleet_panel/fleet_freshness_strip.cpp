/*
 * Paints the dot and text it was last given, and works out no freshness itself. setContent()
 * stores the content and schedules a repaint; sizeHint() and paintEvent() then share the same font
 * and spacing constants, so the measured width matches what is drawn.
 */
#include "app/fleet_panel/fleet_freshness_strip.h"

#include "app/widgets/cv.h"

#include <QPainter>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFreshnessDot = 8;
constexpr int kGap = 8;
constexpr int kHorizontalPadding = 12;

} // namespace

FleetFreshnessStrip::FleetFreshnessStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"map-freshness-strip"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FleetFreshnessStrip::setContent(const FleetFreshnessStripContent &content)
{
    // Told again at every refresh of the fleet: only a new content repaints.
    if (content == m_content)
        return;
    m_content = content;
    // Tooltips guess whether a string is rich text; converting it escapes characters such as "<"
    // so that they show literally.
    setToolTip(content.text.isEmpty() ? QString() : Qt::convertFromPlainText(content.text));
    update();
}

QFont FleetFreshnessStrip::textFont() const
{
    QFont font = CV::small(this).font(this->font());
    font.setPointSizeF(11.5);
    return font;
}

QSize FleetFreshnessStrip::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    // The width is 40 pixels plus the text: two paddings of 12, the dot's 8 and the gap's 8.
    return {kHorizontalPadding * 2 + kFreshnessDot + kGap
                + metrics.horizontalAdvance(m_content.text),
            std::max(metrics.height(), kFreshnessDot) + 12};
}

void FleetFreshnessStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CVTokens tokens = CV::tokens(this);
    const QRectF dot(kHorizontalPadding, (height() - kFreshnessDot) / 2.0, kFreshnessDot,
                     kFreshnessDot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_content.dot);
    painter.drawEllipse(dot);

    painter.setFont(textFont());
    painter.setPen(tokens.muted);
    // The dot ends at 20, so the text starts at 28. A strip 200 wide leaves it 160, again the
    // width less 40.
    const QRect text(int(dot.right()) + kGap, 0,
                     width() - int(dot.right()) - kGap - kHorizontalPadding, height());
    painter.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(m_content.text, Qt::ElideRight, text.width()));
}
