/*
 * Paints a translucent tint, an outline and a vertical marker over the whole widget from the
 * values last given to showAt(). It stays hidden until that call.
 */
#include "app/workspace/webview_tabs_drop_preview.h"

#include "app/widgets/cv.h"

#include "app/workspace/webview_tab_colours.h"

#include <QPainter>

namespace detail {

WebviewTabsDropPreview::WebviewTabsDropPreview(QWidget *parent)
    : QWidget(parent)
{
    // Lets the pointer and wheel reach the tabs underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("webview-tab-strip-drop"));
    hide();
}

void WebviewTabsDropPreview::showAt(qreal markerX, const QColor &primary, bool integrated)
{
    m_markerX = markerX;
    m_primary = primary;
    m_integrated = integrated;
    raise();
    QWidget::show();
    // Showing an already visible widget does not repaint it, so a moved marker needs this.
    update();
}

void WebviewTabsDropPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), CV::withAlpha(m_primary, 0.08));
    painter.setPen(QPen(CV::withAlpha(m_primary, 0.35), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-point inset keeps the one-wide outline inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal top = m_integrated ? 7 : 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_primary);
    painter.drawRoundedRect(QRectF(m_markerX, top, 3, qMax<qreal>(0, height() - top - 4)), 2, 2);
}

} // namespace detail
