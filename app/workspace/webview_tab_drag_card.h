#pragma once

#include "app/workspace/webview_tab_info.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

namespace detail {

// The raised card that follows the pointer while a tab is dragged.
class WebviewTabDragCard : public QWidget
{
public:
    WebviewTabDragCard(const WebviewTabInfo &tab, const QColor &background,
                       const QColor &foreground);

    // The card's corner sits at the pointer.
    void follow(const QPointF &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static constexpr int kShadow = 6;

    WebviewTabInfo m_tab;
    QColor m_background;
    QColor m_foreground;
};

} // namespace detail
