/*
 * Paints a small floating copy of a tab that trails the pointer during a drag. It copies the tab's
 * data and colours when made, so later changes to the tab don't reach it; the owner shows it and
 * calls follow for each pointer move.
 */
#include "app/workspace/webview_tab_drag_card.h"

#include "app/widgets/cv_icon.h"
#include "app/workspace/webview_tab_colours.h"
#include "app/workspace/webview_tab_texts.h"

#include <QPainter>

namespace detail {

WebviewTabDragCard::WebviewTabDragCard(const WebviewTabInfo &tab, const QColor &background,
                                       const QColor &foreground)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_tab(tab)
    , m_background(background)
    , m_foreground(foreground)
{
    // The card lies under the pointer, so it lets mouse events through to what is beneath; the
    // next attribute keeps it from taking activation from the window being dragged in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // The window is 222 by 56: the 210 by 44 card plus 6 pixels on each side for the shadow.
    setFixedSize(210 + 2 * kShadow, 44 + 2 * kShadow);
}

void WebviewTabDragCard::follow(const QPointF &globalPos)
{
    // Takes off the shadow border so that the painted corner meets the pointer: at (300, 200) the
    // window goes to (294, 194).
    move(globalPos.toPoint() - QPoint(kShadow, kShadow));
}

void WebviewTabDragCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(kShadow, kShadow, 210, 44);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    // The shadow spans x 4 to 218 and y 7 to 54, so it stays inside the window and isn't cut off.
    painter.drawRoundedRect(card.translated(0, 2).adjusted(-2, -1, 2, 2), 10, 10);
    painter.setBrush(m_background.isValid() ? m_background : QColor(Qt::white));
    painter.drawRoundedRect(card, 8, 8);
    const QColor accent = accentOf(m_tab);
    paintCVIcon(painter, QRectF(card.left() + 10, card.top() + 12, 20, 20),
                m_tab.icon.value_or(QStringLiteral("public")), accent, 18);
    // The text starts after the icon and ends 10 pixels before the card's right edge, 162 pixels
    // wide; longer texts are elided to that.
    const QRectF text(card.left() + 38, card.top() + 6, card.width() - 48, 32);
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(m_foreground);
    const QFontMetricsF titleMetrics(titleFont);
    painter.drawText(
        QRectF(text.left(), text.top(), text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(webviewTabDisplayTitle(m_tab), Qt::ElideRight, text.width()));
    QFont labelFont = font();
    labelFont.setPixelSize(9);
    painter.setFont(labelFont);
    painter.setPen(accent);
    painter.drawText(
        QRectF(text.left(), text.top() + 17, text.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(labelFont).elidedText(m_tab.profileLabel, Qt::ElideRight, text.width()));
}

} // namespace detail
