#pragma once

#include "app/workspace/webview_tabs_bar_metrics.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class MacosDragRegion;
class WebviewTabsBar;

namespace detail {

class WebviewTabsDropPreview;

// The scrolling row of tabs. Tabs keep their widgets while they stay listed;
// only their geometry follows the scroll offset.
class WebviewTabsStrip : public QWidget
{
public:
    explicit WebviewTabsStrip(WebviewTabsBar *bar);

    qreal offset() const;
    qreal maxOffset() const;
    WebviewTabsDropPreview *preview() const;
    void setOffset(qreal offset);

    // Lays out `views` (in display order) with `widths`.
    void setRow(const QList<QWidget *> &regions, const WebviewTabWidths &widths, bool integrated);

protected:
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void syncFiller();
    void place();

    WebviewTabsBar *m_bar;
    WebviewTabsDropPreview *m_preview;
    QPointer<MacosDragRegion> m_fillerRegion;
    QList<QWidget *> m_regions;
    QList<qreal> m_widths;
    qreal m_filler = 0;
    qreal m_offset = 0;
    bool m_integrated = false;
};

} // namespace detail
