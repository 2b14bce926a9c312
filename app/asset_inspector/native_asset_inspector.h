#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AssetInspectorPageState;
class QAbstractButton;
class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The pages an asset's inspector can offer; hosts list them in their own
// display order.
enum class NativeAssetInspectorTab { overview, bluetooth, activity, insights, cameras };

// The live map's tabs: overview; Bluetooth when the asset carries tags or
// has a receiver page; activity; cameras when it has cameras; insights.
QList<NativeAssetInspectorTab> nativeAssetInspectorTabs(bool bluetooth, bool cameras);
// "Overview", "Bluetooth", ...
QString nativeAssetInspectorTabLabel(NativeAssetInspectorTab tab);
// "overview", "bluetooth", ...: the end of the tab button's name.
QString nativeAssetInspectorTabName(NativeAssetInspectorTab tab);
QString nativeAssetInspectorTabIcon(NativeAssetInspectorTab tab);

// A receiver page is wanted for a Bluetooth reader, a reader with
// history, or an asset that heard any tag.
bool receiverPageWanted(const LiveMapAsset &asset, qsizetype detectedCount);

// The inspector's sizes, free of widgets.
namespace nativeAssetInspectorSizes {
// A tab button's least height: 48 for touch, else 36 compact and 44
// comfortable.
int buttonHeight(bool touch, bool compact);
// The strip's height: room for a label of `scaledLabelSize` pixels, never
// below a button's least height.
int tabBarHeight(qreal scaledLabelSize, bool touch, bool compact);
// The split layout needs 240 pixels of height and no host scroller.
bool splits(bool sheetScrolling, int availableHeight);
// The header's greatest height in the split layout: what the strip and the
// pages' least room leave, up to `headerMaxHeight`.
int headerAreaMaxHeight(int availableHeight, int tabBarHeight, qreal headerMaxHeight);
} // namespace nativeAssetInspectorSizes

// The tabbed side panel of one asset: the host's header, a strip of tab
// buttons and the pages. The host lists the tabs and hands in a builder that
// makes the page of a tab; a page is built on its tab's first visit, kept
// (hidden) while another tab shows, and dropped when its tab leaves the
// list. Each page gets a state that the inspector keeps current: active only
// while its tab is the current one of a shown inspector on an active screen
// and the application is in the foreground. A new key (another account,
// client or asset) drops every page and starts on the first tab.
class NativeAssetInspector : public QWidget
{
    Q_OBJECT

public:
    using PageBuilder
        = std::function<QWidget *(NativeAssetInspectorTab tab, AssetInspectorPageState *state)>;

    // The inspector owns `header` and the pages `builder` makes.
    NativeAssetInspector(QWidget *header, PageBuilder builder, QWidget *parent = nullptr);
    ~NativeAssetInspector() override;

    // Shown above the header (the sheet's handle); owned from now on.
    void setSheetControls(QWidget *controls);
    // The host's sheet scrolls the whole panel as one list, with the strip
    // pinned at its top.
    void setSheetScrolling(bool scrolling);
    // `tabs` must not be empty.
    void setTabs(const QString &key, const QList<NativeAssetInspectorTab> &tabs);
    // As a press on the tab's button; nothing for a tab not listed.
    void setCurrentTab(NativeAssetInspectorTab tab);
    // Whether the screen that holds the inspector is active.
    void setScreenActive(bool active);
    void setDark(bool dark);
    void setTouch(bool touch);
    void setCompact(bool compact);
    void setUnderlineTabs(bool underline);
    void setHeaderMaxHeight(qreal height);
    // None: the theme's primary colour.
    void setAccentColour(std::optional<QColor> colour);
    void setBottomPadding(int padding);

    const QList<NativeAssetInspectorTab> &tabs() const { return m_tabs; }
    NativeAssetInspectorTab currentTab() const { return m_current; }
    const QString &key() const { return m_key; }
    // The built page of `tab` and its state; none before its first visit.
    QWidget *page(NativeAssetInspectorTab tab) const;
    AssetInspectorPageState *pageState(NativeAssetInspectorTab tab) const;
    QAbstractButton *tabButton(NativeAssetInspectorTab tab) const;
    QScrollArea *tabStrip() const { return m_strip; }
    bool splitLayout() const { return m_split; }
    int tabBarHeight() const;
    // The header area's height in the split layout.
    int headerAreaHeight() const;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentTabChanged(NativeAssetInspectorTab tab);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Page
    {
        QPointer<QWidget> widget;
        std::unique_ptr<AssetInspectorPageState> state;
    };

    void choose(NativeAssetInspectorTab tab);
    void visit(NativeAssetInspectorTab tab);
    void drop(NativeAssetInspectorTab tab);
    void remakeButtons();
    void placePages();
    void updateMuting();
    void restyle();
    void capButtons();
    void relayout(bool force = false);
    void placeHeaderArea();
    void pinStrip();
    void centreButton(NativeAssetInspectorTab tab);
    QColor accent() const;

    PageBuilder m_builder;
    QWidget *m_header = nullptr;
    QPointer<QWidget> m_controls;
    QStackedLayout *m_modes = nullptr;
    // The split layout: header area, strip, divider, pages area.
    QWidget *m_splitBox = nullptr;
    QVBoxLayout *m_splitColumn = nullptr;
    QScrollArea *m_headerArea = nullptr;
    QFrame *m_divider = nullptr;
    QScrollArea *m_pagesArea = nullptr;
    // The scrolling layout: one list, the strip pinned over its slot.
    QScrollArea *m_list = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_stripSlot = nullptr;
    QScrollArea *m_strip = nullptr;
    QHBoxLayout *m_stripRow = nullptr;
    QWidget *m_pages = nullptr;
    QVBoxLayout *m_pagesColumn = nullptr;
    QMap<NativeAssetInspectorTab, QAbstractButton *> m_buttons;
    std::map<NativeAssetInspectorTab, Page> m_built;
    QList<NativeAssetInspectorTab> m_tabs;
    NativeAssetInspectorTab m_current = NativeAssetInspectorTab::overview;
    QString m_key;
    bool m_split = true;
    bool m_sheetScrolling = false;
    bool m_screenActive = true;
    bool m_dark = false;
    bool m_touch = false;
    bool m_compact = true;
    bool m_underline = false;
    qreal m_headerMaxHeight = 220;
    std::optional<QColor> m_accent;
    int m_bottomPadding = 20;
};
