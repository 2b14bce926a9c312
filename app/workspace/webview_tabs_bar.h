#pragma once

#include "app/workspace/webview_tab_menu_entry.h"
#include "app/workspace/webview_tab_texts.h"
#include "app/workspace/webview_tabs_bar_metrics.h"
#include "app/workspace/webview_tabs_bar_options.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class CVIconButton;

namespace detail {
class WebviewTabsStrip;
class WebviewTabView;
} // namespace detail

// The tab strip of one window, or of one pane of a split window: the tabs,
// then the new-tab, saved-tabs and reopen buttons. While the tabs do not fit
// even at their least width, the strip scrolls: the wheel never so far that
// the selected tab leaves the view, its two arrows a tab at a time with the
// selection, and a menu lists every tab. Built once per pane and updated in place with
// setOptions(), which keeps the scroll position, the drop preview and any
// running drag.
class WebviewTabsBar : public QWidget
{
    Q_OBJECT

public:
    explicit WebviewTabsBar(WebviewTabsBarOptions options = {}, QWidget *parent = nullptr);
    ~WebviewTabsBar() override;

    void setOptions(WebviewTabsBarOptions options);
    const WebviewTabsBarOptions &options() const { return m_options; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width at which the first WebviewTabsBarMetrics::kReadableTabs
    // titles read whole; the header makes room for it first.
    int readableWidth() const;
    // The saved-tabs and reopen buttons the bar offers, in the order a
    // narrow window folds them into the header's menu.
    QList<CVIconButton *> foldableButtons() const;
    // Leaves the first `count` of foldableButtons() out of the bar.
    void foldButtons(qsizetype count);
    // The saved-tabs menu, dropped from `globalPos`.
    void openSavedTabsMenu(const QPoint &globalPos);

    // Shows the insertion point for a tab dragged to `globalPos`; true when
    // the point is over the visible strip and the strip takes drops.
    bool previewAt(const QString &tabId, const QPointF &globalPos);
    // Clears the preview and hands the tab to the drop callback; false when
    // the point gives no insertion index.
    bool dropAt(const QString &tabId, const QPointF &globalPos);
    void clearPreview();
    // The insertion index shown, if any.
    std::optional<int> previewIndex() const { return m_previewIndex; }

    // The strip's horizontal scroll.
    qreal scrollOffset() const;
    void setScrollOffset(qreal offset);
    qreal maxScrollOffset() const;

    // Where the strip, or one tab, shows on screen (clipped by the strip's
    // ancestors); none when it is hidden or clipped away.
    std::optional<QRectF> stripGlobalRect() const;
    std::optional<QRectF> tabGlobalRect(const QString &tabId) const;

    // Opens the tab's context menu at a global position.
    void showTabMenu(const QString &tabId, const QPoint &globalPos);
    // The menu of every tab, which the strip offers while its tabs do not
    // fit; choosing one selects it.
    void toggleTabList();
    // The overflow controls: shown while the tabs do not fit. The arrows
    // select the tab before or after the selected one.
    CVIconButton *scrollLeftButton() const { return m_scrollLeft; }
    CVIconButton *scrollRightButton() const { return m_scrollRight; }
    CVIconButton *tabListButton() const { return m_tabList; }
    // The menu open now (context or saved-tabs menu), if any.
    QMenu *openMenu() const { return m_openMenu; }

    // The tab ids being dragged.
    const QSet<QString> &draggedTabIds() const { return m_dragging; }

    // The bar of this bar's window whose strip shows at `globalPos`. A drag
    // lives in the window it started in: the other windows' bars hear of it
    // only through the workspace, which asks the host which window is under
    // the pointer.
    WebviewTabsBar *barAt(const QPointF &globalPos) const;

Q_SIGNALS:
    // readableWidth() or foldableButtons() changed.
    void roomWantedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class detail::WebviewTabsStrip;
    friend class detail::WebviewTabView;

    void relayout();
    void syncTabs();
    void syncButtons();
    void syncOverflowButtons();
    // The position of the tab before (-1) or after (1) the selected one.
    std::optional<qsizetype> neighbourOfSelected(int direction) const;
    void animateBackground(const QColor &to);
    void _revealSelected(const QList<qreal> &widths, qreal stripWidth);
    std::optional<int> _insertionIndexAt(const QString &tabId, const QPointF &globalPos) const;
    QList<std::optional<QRectF>> tabGlobalRects() const;
    void showPreview(int index);
    void toggleSavedTabsMenu();
    void showMenu(QMenu *menu, const QPoint &globalPos);
    void styleMenu(QMenu *menu) const;
    bool hasSavedTabsActions() const;
    bool folds(const CVIconButton *button) const;

    // Tab drag, driven by the tab views.
    void tabPressed(const QString &tabId, const QPointF &globalPos);
    void tabReleased(const QString &tabId, const QPointF &globalPos);
    void tabPointerCancelled(const QString &tabId);
    void dragStarted(const QString &tabId);
    void dragMoved(const QString &tabId, const QPointF &globalPos);
    void dragEnded(const QString &tabId, const QPointF &globalPos);

    WebviewTabsBarOptions m_options;
    QColor m_background;
    QVariantAnimation m_backgroundAnimation;

    detail::WebviewTabsStrip *m_strip = nullptr;
    CVIconButton *m_newTabButton = nullptr;
    CVIconButton *m_savedTabsButton = nullptr;
    CVIconButton *m_reopenButton = nullptr;
    qsizetype m_foldedButtons = 0;
    CVIconButton *m_scrollLeft = nullptr;
    CVIconButton *m_scrollRight = nullptr;
    CVIconButton *m_tabList = nullptr;
    QWidget *m_overflowRegion = nullptr;
    QWidget *m_newTabRegion = nullptr;
    QWidget *m_savedTabsRegion = nullptr;
    QWidget *m_reopenRegion = nullptr;

    // One view per tab ever shown and still listed.
    QHash<QString, QPointer<detail::WebviewTabView>> m_tabViews;
    std::optional<size_t> m_revealHash;
    std::optional<int> m_previewIndex;
    QHash<QString, QPointF> m_pointerPositions;
    QSet<QString> m_dragging;
    QSet<QString> m_cancelledDrags;
    // The strip showing the preview of the running drag.
    QPointer<WebviewTabsBar> m_dragTarget;
    QPointer<QMenu> m_openMenu;
};
