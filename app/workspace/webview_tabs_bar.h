#pragma once

#include "app/workspace/workspace_tab_action.h"
#include "app/workspace/webview_tab_info.h"
#include "app/widgets/cv_theme.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include <QMenu>

// Everything the shell hands a tab strip. The strip owns no tab state: it
// shows these tabs and reports what the user does through the callbacks.
// Callbacks documented as optional may stay empty.
struct WebviewTabsBarOptions
{
    QList<WebviewTabInfo> tabs;
    // Empty when no tab is selected.
    QString selectedId;
    // The selected page's top colour, and the text and icon colour on it.
    QColor backgroundColour = Qt::white;
    QColor foregroundColour = Qt::black;
    // The theme of the menus.
    CVTheme theme = CVTheme::light;
    // The strip sits in the window's title band: its empty area drags the
    // window.
    bool integrated = false;
    // Shows the saved-tabs and reopen buttons; false in pane headers.
    bool showControls = true;
    bool offerSplits = true;
    bool offerMoveToNewWindow = false;
    bool offerMoveToOtherPane = false;
    bool offerMerge = false;
    bool canReopen = false;

    std::function<void(const QString &tabId)> onSelect;
    std::function<void(const QString &tabId)> onClose;
    std::function<void()> onNewTab;
    std::function<void(const QString &tabId)> onRefresh;
    // Optional: "Save tab…" and "Save current tab…".
    std::function<void(const QString &tabId)> onSaveTab;
    // Optional: "Save current tabs as a set…" and "Save all tabs as a set…".
    std::function<void()> onSaveSet;
    // Optional: "Open saved tabs…".
    std::function<void()> onOpenSavedTabs;
    // Called on every scroll of the strip, so that a docked toolbar follows.
    std::function<void()> onReposition;
    std::function<void(const QString &tabId, WorkspaceTabAction action)> onTabAction;
    std::function<void()> onReopen;

    std::function<void(const QString &tabId)> onDragStarted;
    std::function<void(const QString &tabId, const QPointF &globalPos)> onDragUpdate;
    std::function<void(const QString &tabId, const QPointF &globalPos, bool accepted)> onDragEnd;
    std::function<void(const QString &tabId)> onDragCancelled;
    // Optional: a tab was dropped on this strip before `index`. Without it
    // the strip accepts no drops.
    std::function<void(const QString &tabId, int index)> onDrop;
};

// ---- Layout arithmetic, free of widgets -------------------------------------

struct WebviewTabsBarMetrics
{
    static constexpr qreal kIntegratedHeight = 52;
    static constexpr qreal kHeight = 44;
    static constexpr qreal kTabGap = 4;
    static constexpr qreal kRowLeading = 8;
    static constexpr qreal kRowTrailing = 4;
    static constexpr qreal kMinTabWidth = 130;
    static constexpr qreal kMaxTabWidth = 220;
    static constexpr qreal kMinWideTabWidth = 360;
    static constexpr qreal kMaxWideTabWidth = 440;
    static constexpr qreal kUnboundedAvailable = 220;
    static constexpr qreal kFillerHeight = 38;

    static qreal barHeight(bool integrated) { return integrated ? kIntegratedHeight : kHeight; }
    static qreal tabHeight(bool integrated) { return integrated ? 38 : 39; }
    static qreal rowTop(bool integrated) { return integrated ? 8 : 5; }
    static qreal rowBottom(bool integrated) { return integrated ? 6 : 0; }
};

struct WebviewTabWidths
{
    QList<qreal> widths;
    // The empty space after the last tab; 0 when the tabs fill the strip.
    qreal filler = 0;
};

// One width per tab for a strip `stripWidth` wide (infinite or NaN: unbounded).
// `wide` marks tabs that hold a docked toolbar.
WebviewTabWidths webviewTabWidths(const QList<bool> &wide, qreal stripWidth);
inline WebviewTabWidths webviewTabWidths(const QList<WebviewTabInfo> &tabs, qreal stripWidth)
{
    QList<bool> wide;
    wide.reserve(tabs.size());
    for (const WebviewTabInfo &tab : tabs)
        wide.append(tab.toolbarDocked);
    return webviewTabWidths(wide, stripWidth);
}

// The width of the tab row, margins included: what the strip scrolls over.
qreal webviewTabRowExtent(const QList<qreal> &widths);

// The scroll offset that brings tab `index` into a strip `stripWidth` wide,
// moving as little as possible; none when no jump is needed (the change would
// be half a point or less).
std::optional<qreal> webviewTabRevealOffset(const QList<qreal> &widths, qsizetype index,
                                            qreal stripWidth, qreal currentOffset, qreal maxOffset);

// Where a tab dropped at `point` goes: before the first visible tab whose
// horizontal middle lies right of the point, else at the end. None when the
// point is not finite or outside the visible strip. Rectangles are in one
// coordinate system; a tab without a visible rectangle is skipped.
std::optional<int> webviewTabInsertionIndex(const std::optional<QRectF> &strip,
                                            const QList<std::optional<QRectF>> &tabs,
                                            const QPointF &point);

// The x of the insertion marker for `index`, relative to the strip's left.
qreal webviewTabInsertionMarkerX(const std::optional<QRectF> &strip,
                                 const QList<std::optional<QRectF>> &tabs, int index);

// Which of the trailing buttons a bar `barWidth` wide shows.
struct WebviewTabsBarButtons
{
    bool newTab = false;
    bool savedTabs = false;
    bool reopen = false;
    // What is left for the strip.
    qreal stripWidth = 0;
};
WebviewTabsBarButtons webviewTabsBarButtons(qreal barWidth, bool showControls,
                                            bool hasSavedTabsActions);

// "New tab" for a title that is empty or only blanks.
QString webviewTabDisplayTitle(const WebviewTabInfo &tab);
// The line under the title: the subtitle, else the profile label.
QString webviewTabSecondLine(const WebviewTabInfo &tab);
// Title, second line, then the profile label and e-mail where they add
// something, one per line.
QString webviewTabTooltip(const WebviewTabInfo &tab);

// One item of a tab's context menu; a separator has no label.
struct WebviewTabMenuEntry
{
    enum class Kind { separator, refresh, tabAction, saveTab, saveSet, openSavedTabs, close };
    Kind kind = Kind::separator;
    QString label;
    std::optional<WorkspaceTabAction> action;

    bool operator==(const WebviewTabMenuEntry &) const = default;
};
// The context menu of `tab`, in order.
QList<WebviewTabMenuEntry> webviewTabMenuEntries(const WebviewTabInfo &tab,
                                                 const WebviewTabsBarOptions &options);

// ---- The widget -------------------------------------------------------------

class CVIconButton;

namespace detail {
class WebviewTabsStrip;
class WebviewTabView;
} // namespace detail

// The tab strip of one window, or of one pane of a split window: the tabs,
// then the new-tab, saved-tabs and reopen buttons. Built once per pane and
// updated in place with setOptions(), which keeps the scroll position, the
// drop preview and any running drag.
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
    // The menu open now (context or saved-tabs menu), if any.
    QMenu *openMenu() const { return m_openMenu; }

    // The tab ids being dragged.
    const QSet<QString> &draggedTabIds() const { return m_dragging; }

    // The bar of any window whose strip shows at `globalPos`.
    static WebviewTabsBar *barAt(const QPointF &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class detail::WebviewTabsStrip;
    friend class detail::WebviewTabView;

    void relayout();
    void syncTabs();
    void syncButtons();
    void animateBackground(const QColor &to);
    void _revealSelected(const QList<qreal> &widths, qreal stripWidth);
    std::optional<int> _insertionIndexAt(const QString &tabId, const QPointF &globalPos) const;
    QList<std::optional<QRectF>> tabGlobalRects() const;
    void showPreview(int index);
    void toggleSavedTabsMenu();
    void showMenu(QMenu *menu, const QPoint &globalPos);
    void styleMenu(QMenu *menu) const;
    bool hasSavedTabsActions() const;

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
