#pragma once

#include "app/fleet_panel/fleet_filter_chips.h"
#include "app/fleet_panel/fleet_multi_selection.h"

#include <QFont>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CVIconButton;
class FleetQuickStatusChips;
class FleetSearchField;
class FleetSelectionBar;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// What the fleet header shows; the panel makes it afresh at each change.
struct FleetPanelHeaderState
{
    bool statisticsMode = false;
    bool treeView = false;
    bool tableView = false;
    // What the map shows ("Live Map", a client's name, an asset set).
    QString scopeLabel;
    // The assets the panel shows after its filters, of `total`.
    int shown = 0;
    int total = 0;
    // The fleet metadata could not load (its failure's text, shown with a
    // retry): group, site and client names fall back to their ids.
    std::optional<QString> metadataError;
    bool metadataLoading = false;
    FleetMultiSelection selection;
    // The ids the panel lists, once it lists a fleet.
    std::optional<QSet<QString>> visibleIds;
    // "Select in circle" can start: no client change and no fleet load.
    bool circleEnabled = false;
    // The selection bar ends select mode itself (the narrow controls hold
    // it); in the sidebar the "Select" button does.
    bool selectionDone = false;
    // The account's favourites of every client can be shown: the
    // "Favourites" switch is offered.
    bool favouritesAvailable = false;
    bool favouritesOnly = false;
    // "All assets" shows while it can be chosen (not while the fleet's
    // client is being switched).
    bool allAssetsAvailable = false;
    bool allAssetsSelected = false;
    // The quick status chips and the filters block.
    QList<MapQuickStatusChip> quickChips;
    FleetFilterChipsState filters;
    MapAssetSort assetSort = MapAssetSort::reference;
    MapAssetGrouping grouping = MapAssetGrouping::category;
    QStringList columns;
    bool locating = false;
    // The distance refresh's tooltip (empty: "Refresh my location").
    QString locationTooltip;

    bool operator==(const FleetPanelHeaderState &) const = default;
};

// The header above the fleet panel's bodies: the scope and its count, the
// Assets and Status tabs, the search field, the action bar (Favourites,
// Tree, Select, list or table), the favourites chip that leads out of the
// favourites, the multi-selection bar, and the notice of metadata that
// failed to load. It keeps no state: it shows what it is given and reports
// each press.
class FleetPanelHeader : public QWidget
{
    Q_OBJECT

public:
    explicit FleetPanelHeader(QWidget *parent = nullptr);

    void setState(const FleetPanelHeaderState &state);
    const FleetPanelHeaderState &state() const { return m_state; }

    FleetSearchField *searchField() const { return m_search; }
    FleetSelectionBar *selectionBar() const { return m_selectionBar; }
    FleetFilterChips *filterChips() const { return m_filterChips; }
    FleetQuickStatusChips *quickChips() const { return m_quickChips; }
    // The columns menu's choices, read when it opens: (id, label) of every
    // column the current assets offer.
    void setColumnSource(std::function<QList<QPair<QString, QString>>()> source);
    // The dot of a status colour name, for the quick chips.
    void setStatusIndicator(const std::function<QIcon(const QString &colour)> &indicator);
    QString scopeText() const;
    QString countText() const;
    // The scope and count row; a floating frame that names the fleet in its
    // own header hides it.
    void setTitleRowShown(bool shown);
    // The side of the action bar's buttons: the map's control size (36
    // compact, 44 comfortable).
    void setButtonSize(int size);
    int buttonSize() const { return m_buttonSize; }

    // "1 asset", "12 assets", "3 of 12 assets".
    static QString countText(int shown, int total);
    // The width the action bar needs on one line, in `metrics` of its
    // labels, with buttons `buttonSize` square.
    static int actionBarWidth(const QFontMetrics &metrics, bool touch, int buttonSize,
                              bool allAssets, bool columns);
    // The width the tabs and the sort and grouping controls need on one
    // line at the text scale.
    static int navigationWidth(const QFontMetrics &metrics, qreal textScale, bool trailingIcon);

Q_SIGNALS:
    // true for Status, false for Assets.
    void statisticsModeRequested(bool on);
    void treeViewRequested(bool on);
    void tableViewRequested(bool on);
    void selectionModeRequested(bool on);
    void metadataRetryRequested();
    // The "Favourites" switch, or the favourites chip's "Show all assets".
    void favouritesOnlyRequested(bool on);
    void allAssetsRequested();
    void assetSortChosen(MapAssetSort sort);
    void assetGroupingChosen(MapAssetGrouping grouping);
    void columnToggled(const QString &column);
    void columnsResetRequested();
    // Distance grouping measures from the device: locate it again.
    void locationRefreshRequested();
    // scopeText() or countText() reads otherwise: a frame that shows them
    // in its own header follows.
    void titleChanged();

protected:
    // The host's theme reaches a header made before it joined the host as
    // a new palette.
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    void fillSortMenu();
    void fillGroupingMenu();
    void fillColumnsMenu();
    void updateMenus();
    // One line each when the text fits, else the trailing controls and the
    // view buttons move to a line of their own.
    void arrangeLines();
    void arrangeBar(int available, const QFontMetrics &metrics);

    FleetPanelHeaderState m_state;
    bool m_stateShown = false;
    QString m_styledFor;
    QLabel *m_scope;
    QLabel *m_count;
    QPushButton *m_assetsTab;
    QPushButton *m_statusTab;
    FleetSearchField *m_search;
    QWidget *m_actionBar;
    QPushButton *m_tree;
    QPushButton *m_select;
    QPushButton *m_favourites;
    QWidget *m_favouritesChip;
    QLabel *m_favouritesChipText;
    CVIconButton *m_list;
    CVIconButton *m_table;
    FleetSelectionBar *m_selectionBar;
    QWidget *m_notice;
    QLabel *m_noticeText;
    QPushButton *m_retry;
    QPushButton *m_allAssets;
    QToolButton *m_grouping;
    QToolButton *m_sort;
    QToolButton *m_columns;
    CVIconButton *m_locate;
    QWidget *m_trailing;
    FleetQuickStatusChips *m_quickChips;
    FleetFilterChips *m_filterChips;
    std::function<QList<QPair<QString, QString>>()> m_columnSource;
    QGridLayout *m_navigation;
    QWidget *m_viewGroup;
    QGridLayout *m_bar;
    std::optional<bool> m_navigationOneLine;
    std::optional<bool> m_barOneLine;
    // What the lines were last arranged for: the header is set again at
    // every refresh of the fleet, mostly with new counts alone.
    struct LinesKey
    {
        int available = 0;
        QFont font;
        int dpi = 0;
        bool locate = false;
        bool allAssets = false;
        bool columns = false;
        int buttonSize = 0;

        bool operator==(const LinesKey &) const = default;
    };
    std::optional<LinesKey> m_linesArrangedFor;
    int m_buttonSize = 36;
};
