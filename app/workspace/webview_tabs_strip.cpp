/*
 * Places the tab widgets side by side and scrolls them by moving their geometry. setRow() supplies
 * widgets and widths, and setOffset() is the path for later scrolling, with wheel input first
 * limited by userTarget(). Both end in place(), which derives positions from the stored offset, so
 * that offset must be clamped beforehand.
 */
#include "app/workspace/webview_tabs_strip.h"

#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/webview_tabs_drop_preview.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using Metrics = WebviewTabsBarMetrics;

namespace detail {

WebviewTabsStrip::WebviewTabsStrip(WebviewTabsBar *bar)
    : QWidget(bar)
    , m_bar(bar)
    , m_preview(new WebviewTabsDropPreview(this))
{
    setObjectName(QStringLiteral("webview-tab-strip"));
}

qreal WebviewTabsStrip::offset() const
{
    return m_offset;
}

qreal WebviewTabsStrip::maxOffset() const
{
    return webviewTabScrollLimit(m_widths, width());
}

WebviewTabsDropPreview *WebviewTabsStrip::preview() const
{
    return m_preview;
}

void WebviewTabsStrip::setOffset(qreal offset)
{
    offset = std::clamp(offset, qreal(0), maxOffset());
    if (offset == m_offset)
        return;
    m_offset = offset;
    // The tabs move before the bar and the callback are told, so both see the new positions.
    place();
    m_bar->syncOverflowButtons();
    if (m_bar->m_options.onReposition)
        m_bar->m_options.onReposition();
}

// Replaces the row but keeps the scroll position as far as the new widths allow. Unlike
// setOffset(), it notifies neither the bar nor onReposition. The widgets must stay alive until the
// next call, since place() uses them on every scroll.
void WebviewTabsStrip::setRow(const QList<QWidget *> &regions, const WebviewTabWidths &widths,
                              bool integrated, std::optional<qsizetype> selected)
{
    m_regions = regions;
    m_widths = widths.widths;
    m_filler = widths.filler;
    m_integrated = integrated;
    m_selected = selected;
    syncFiller();
    // maxOffset() reads the widths stored above, so the clamp has to follow them.
    m_offset = std::clamp(m_offset, qreal(0), maxOffset());
    place();
}

std::pair<qreal, qreal> WebviewTabsStrip::userRange() const
{
    if (!m_selected)
        return {0, maxOffset()};
    return webviewTabKeepInViewRange(m_widths, *m_selected, width(), maxOffset());
}

qreal WebviewTabsStrip::userTarget(qreal delta) const
{
    const auto [from, to] = userRange();
    // Where the selected tab is already out of reach (a drag, a resize), the
    // user's scroll only brings it nearer.
    qreal target = m_offset + delta;
    if (delta > 0)
        target = std::min(target, std::max(to, m_offset));
    else
        target = std::max(target, std::min(from, m_offset));
    // Snapping can turn a small delta into a whole tab: with starts 0 and 220 and both in range,
    // 30 onward from 0 lands on 220. Widening the range to the current offset keeps an
    // out-of-reach selection from causing a jump.
    return webviewTabSnappedOffset(m_widths, target, delta > 0 ? 1 : -1, std::min(from, m_offset),
                                   std::max(to, m_offset));
}

bool WebviewTabsStrip::scrollByUser(qreal delta)
{
    const qreal before = m_offset;
    setOffset(userTarget(delta));
    return m_offset != before;
}

void WebviewTabsStrip::resizeEvent(QResizeEvent *)
{
    m_preview->setGeometry(rect());
}

void WebviewTabsStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    qreal delta = 0;
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2.0;
    // A positive wheel delta scrolls back, hence the sign. When nothing moves, the event is left
    // unaccepted and passes to the parent.
    event->setAccepted(scrollByUser(-delta));
}

void WebviewTabsStrip::syncFiller()
{
    const bool wanted = m_integrated && m_filler > 0;
    if (!wanted) {
        delete m_fillerRegion;
        return;
    }
    if (!m_fillerRegion) {
        m_fillerRegion = new MacosDragRegion(nullptr, this);
        // A child created after its parent is visible stays hidden until shown.
        m_fillerRegion->show();
    }
}

void WebviewTabsStrip::place()
{
    const qreal top = Metrics::rowTop(m_integrated);
    const qreal height = Metrics::tabHeight(m_integrated);
    qreal x = Metrics::kRowLeading - m_offset;
    for (qsizetype i = 0; i < m_regions.size() && i < m_widths.size(); ++i) {
        // Rounding happens per tab while x stays fractional, so rounding errors do not add up
        // along the row.
        m_regions[i]->setGeometry(QRectF(x, top, m_widths[i], height).toRect());
        x += m_widths[i] + Metrics::kTabGap;
    }
    if (m_fillerRegion)
        m_fillerRegion->setGeometry(QRectF(x, top, m_filler, Metrics::kFillerHeight).toRect());
    // Widgets added later stack above older siblings, so the preview is brought back on top.
    m_preview->raise();
}

} // namespace detail
