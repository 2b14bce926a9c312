#pragma once

#include "app/fleet_panel/collapsed_asset_groups.h"
#include "app/fleet_panel/fleet_asset_row.h"
#include "app/fleet_panel/fleet_category_drag.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_list_rows.h"
#include "app/fleet_panel/fleet_multi_selection.h"
#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/platform_data/map_position.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class MapThumbnailLoader;
class QListView;
class QModelIndex;
class FleetSidebarListModel;

// The grouped asset list of the fleet sidebar: collapsible group headers
// with their category filter and fit buttons, and one row per asset. It
// keeps the collapsed groups and the multi-selection it is given, and
// reports every choice through its signals; the screen owns everything
// else and hands it in as plain values.
class FleetSidebarList : public QWidget
{
    Q_OBJECT

public:
    // Where a click on a row landed.
    enum class Zone { row, categoryFilter, fit, favourite, actions };

    explicit FleetSidebarList(QWidget *parent = nullptr);
    ~FleetSidebarList() override;

    // The filtered candidates in display order, and how to group them. The
    // distance error row stands first while an error is set (below), whatever
    // `inputs.locationError` says.
    void setAssets(QList<LiveMapAsset> candidates, FleetListInputs inputs);
    // The same candidates in the same order, where those at `replaced` are
    // newer records that kept their categories: their rows take them in
    // place and only they are reported changed, as long as no row changes
    // its height; otherwise as setAssets().
    void updateAssets(QList<LiveMapAsset> candidates, FleetListInputs inputs,
                      const QList<qsizetype> &replaced);
    // Rows are shown as the account search's results: a tap applies an
    // asset filter instead of selecting.
    void setSearchResults(bool searchResults);
    // Lists that mix clients tag each row with its client.
    void setShowClient(bool showClient);
    // With native asset control, rows get an "Asset actions" button.
    void setAssetActions(bool available);
    // The asset whose "Asset actions" button shows a wait, or none.
    void setActionsLoading(std::optional<QString> assetId);
    // The favourite star; without `isFavourite` no star is shown.
    void setFavourites(std::function<bool(const LiveMapAsset &)> isFavourite,
                       std::function<bool(const LiveMapAsset &)> canToggle);
    void setOpenAssetId(std::optional<QString> assetId);
    // Where rows load their assets' photos ("image_main_url", resolved
    // against the platform's `origin`); without a loader they show the
    // placeholder.
    void setPhotos(MapThumbnailLoader *photos, QUrl origin);
    void setEmptyMessage(const FleetEmptyMessage &message);
    // Shown as the first row while distance grouping has a location error.
    void setDistanceError(std::optional<FleetDistanceErrorContent> error);
    // Rows start category drags from their thumbnail, and category headers
    // with a drop id take them, as the context allows.
    void setCategoryDrops(FleetCategoryDropContext context);
    // The asset whose thumbnail is being dragged onto a category now.
    std::optional<QString> draggedAssetId() const;
    // The category header an acceptable drag hovers over now ("Add to …"
    // shows over it), by its group key.
    std::optional<QString> dropHoverKey() const;
    // The screen's 500 ms blink phase: flashing status dots fade while off.
    void setBlinkOn(bool on);
    // The clock the ages are written against; the screen's tick moves it.
    void setNow(const QDateTime &now);

    void setCollapsedGroups(const QStringList &keys);
    const CollapsedAssetGroups &collapsedGroups() const { return m_collapsed; }
    void setSelection(const FleetMultiSelection &selection);
    const FleetMultiSelection &selection() const { return m_selection; }

    const QList<FleetListRow> &rows() const { return m_rows; }
    // The texts the asset row `row` shows.
    FleetAssetRowText rowText(int row) const;
    // The row whose key is "group-header-<key>" or "list-asset-<id>", or -1.
    int rowOfKey(const QString &key) const;
    QListView *view() const { return m_view; }

    // What a click on `row` in `zone` does, with the keyboard's modifiers.
    void click(int row, Zone zone = Zone::row, Qt::KeyboardModifiers modifiers = {});
    void toggleGroup(const QString &groupKey);

Q_SIGNALS:
    // A tap outside select mode: open the asset's details from the fleet.
    void assetOpened(const LiveMapAsset &asset);
    // A tap on a search result: apply it as an asset filter.
    void searchFilterChosen(const MapFleetSearchFilter &filter);
    void selectionChanged(const QSet<QString> &selectedAssetIds);
    // After a header collapsed or expanded a group (the view changed).
    void collapsedGroupsChanged(const QStringList &keys);
    // A category group's filter button: the group key, or none to clear.
    void categoryFilterRequested(const std::optional<QString> &groupKey);
    void fitRequested(const QList<MapPosition> &positions);
    void assetMenuRequested(const LiveMapAsset &asset, const QPoint &globalPosition);
    void favouriteToggleRequested(const LiveMapAsset &asset);
    // An asset dropped on a category header: add that one category to it.
    void categoryDropped(const QString &assetId, const QString &categoryId,
                         const QString &categoryName);
    void retryLocationRequested();
    void searchFleetRequested();
    void allAssetsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    bool sameGrouping(const FleetListInputs &inputs) const;
    // Puts the newer records at `replaced` into their rows; false (some rows
    // updated) where a row would change its height or a header its fit.
    bool replaceRows(const QList<LiveMapAsset> &previous, const QList<qsizetype> &replaced);
    // The first and last rows the viewport shows now ({0, -1} for none).
    std::pair<int, int> rowsOnScreen() const;
    // (candidate place, row) of every asset row, in order.
    std::vector<std::pair<qsizetype, int>> rowsOfPlaces() const;
    void refreshMessageRows();
    QWidget *messageWidget(const FleetListRow &row);
    Zone zoneAt(const QModelIndex &index, const QPoint &position) const;
    void clickAsset(const LiveMapAsset &asset, Zone zone, Qt::KeyboardModifiers modifiers);
    void clickHeader(const FleetListRow &row, Zone zone);
    QStringList visibleAssetOrder() const;
    bool dragEvent(QEvent *event);
    bool pressOrMove(QMouseEvent *mouse);
    void setDraggedAsset(std::optional<QString> assetId);
    void setDropHover(std::optional<QString> groupKey);
    // A thumbnail under `position` can start a category drag.
    bool thumbnailDraggable(const QPoint &position) const;
    // Rows follow the viewport's width, where their readings wrap.
    void followRowWidth();
    // Sizes again the rows that show now among those whose records changed
    // off screen, and lays the rows out again when one takes another height.
    void sizeShownRows();

    QListView *m_view;
    FleetSidebarListModel *m_model;
    QList<LiveMapAsset> m_candidates;
    FleetListInputs m_inputs;
    QList<FleetListRow> m_rows;
    // The rows of each candidate place, made when first needed after a
    // rebuild: the stream's newer records keep their places.
    std::optional<std::vector<std::pair<qsizetype, int>>> m_rowsOfPlace;
    // Rows whose records changed off screen since they were sized: the
    // stream replaces thousands of records a second, and working out whether
    // each one's row takes another height waits until the row shows (or
    // the rows are made again).
    std::vector<char> m_unsized;
    bool m_anyUnsized = false;
    CollapsedAssetGroups m_collapsed;
    FleetMultiSelection m_selection;
    FleetEmptyMessage m_emptyMessage;
    std::optional<FleetDistanceErrorContent> m_distanceError;
    bool m_searchResults = false;
    std::function<bool(const LiveMapAsset &)> m_canToggleFavourite;
    FleetCategoryDropContext m_drops;
    // The press that may become a drag, on a row's thumbnail.
    std::optional<QPoint> m_dragStart;
    std::optional<LiveMapAsset> m_dragAsset;
};
