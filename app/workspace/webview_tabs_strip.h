#pragma once

#include "app/workspace/webview_tabs_bar_metrics.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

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

    // Lays out `views` (in display order) with `widths`; `selected` is the
    // selected tab's position, if any.
    void setRow(const QList<QWidget *> &regions, const WebviewTabWidths &widths, bool integrated,
                std::optional<qsizetype> selected);

    // Scrolls as the wheel asks, as far as the selected tab stays whole in
    // view, to where a tab starts the view; whether the offset changed.
    bool scrollByUser(qreal delta);

protected:
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void syncFiller();
    void place();
    std::pair<qreal, qreal> userRange() const;
    qreal userTarget(qreal delta) const;

    WebviewTabsBar *m_bar;
    WebviewTabsDropPreview *m_preview;
    QPointer<MacosDragRegion> m_fillerRegion;
    QList<QWidget *> m_regions;
    QList<qreal> m_widths;
    std::optional<qsizetype> m_selected;
    qreal m_filler = 0;
    qreal m_offset = 0;
    bool m_integrated = false;
};

} // namespace detail
