#pragma once

#include "app/workspace/webview_tab_drag_card.h"
#include "app/workspace/webview_tab_info.h"

#include <QColor>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

class CVIconButton;
class CVProgressIndicator;
class NativeMapTabToolbarTarget;
class QPainter;
class WebviewTabsBar;

namespace detail {

// One tab: status mark, title block, the actions button of the selected tab
// and the close button. Clicks select, a secondary click opens the menu and a
// primary press that moves far enough drags the tab.
class WebviewTabView : public QWidget
{
public:
    WebviewTabView(WebviewTabsBar *bar, QWidget *parent);
    ~WebviewTabView() override;

    void setTab(const WebviewTabInfo &tab, bool selected, const QColor &foreground);
    const WebviewTabInfo &tab() const { return m_tab; }
    // Whether the strip has room for the tab's docked toolbar.
    void setDockRoom(bool room);

    // How wide the title is drawn: what is left after the mark and buttons.
    int titleRoom() const { return qMax(0, m_titleRight - kTitleLeft); }
    // The whole title reads in that room, without an ellipsis.
    bool titleFits() const;

    // The bar goes away: the drag ends without a word to it.
    void abandonDrag();

    // The pointer was lost: a running drag ends as cancelled.
    void cancelDrag();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void beginDrag();
    void endDragVisuals();
    void animateFill();
    void placeChildren();
    void syncToolbarTarget();
    void paintStatusMark(QPainter &painter, const QColor &accent) const;
    void paintTitle(QPainter &painter) const;
    QFont titleFont() const;

    static constexpr int kMarkLeft = 10;
    static constexpr int kTitleLeft = kMarkLeft + 14 + 8;

    WebviewTabsBar *m_bar;
    WebviewTabInfo m_tab;
    bool m_selected = false;
    bool m_hovered = false;
    QColor m_foreground = Qt::black;
    QColor m_fill;
    QVariantAnimation m_fillAnimation;
    CVProgressIndicator *m_spinner;
    CVIconButton *m_actions;
    CVIconButton *m_close;
    // The docked map toolbar's place after the title, behind a divider.
    NativeMapTabToolbarTarget *m_toolbarTarget = nullptr;
    bool m_dockRoom = false;
    int m_dividerX = -1;
    int m_titleRight = 0;

    bool m_armed = false;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
    std::unique_ptr<WebviewTabDragCard> m_card;
};

} // namespace detail
