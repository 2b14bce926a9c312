#pragma once

#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_asset_sort.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// What the view options sheet shows and the choices it reports.
struct MapFleetViewOptionsInputs
{
    bool favouritesOnly = false;
    // Favourites across all clients can be shown (changes two subtitles).
    bool favouritesAcrossClients = false;
    // The sheet waits for these two; a failure throws.
    std::function<QCoro::Task<void>(bool favouritesOnly)> onFavourites;
    bool allAssetsSelected = false;
    std::function<QCoro::Task<void>()> onAllAssets;
    bool tree = false;
    std::function<void(bool tree)> onTree;
    bool selecting = false;
    std::function<void()> onSelecting;
    MapAssetGrouping grouping = MapAssetGrouping::category;
    std::function<void(MapAssetGrouping grouping)> onGrouping;
    MapAssetSort sort = MapAssetSort::reference;
    std::function<void(MapAssetSort sort)> onSort;
    std::function<void()> onBackToMap;
    std::function<void()> onRefresh;
    std::function<void()> onSavedViews;
    std::function<void()> onMapOptions;
    QString fleetStatusText;
    // Without it "Refresh my location" is disabled.
    std::function<void()> onLocationRefresh;
    QString locationText;
    // The screen's own status line: a waiting change that fails once the
    // sheet has closed is reported there rather than lost.
    std::function<void(const QString &message)> reportClosedFailure;
};

// The "View options" sheet of the narrow live map: the fleet scope, list or
// tree, selection mode, grouping and sort, and the map's actions. It
// mirrors the choices it changes itself so that it shows them at once; the
// two that wait for the platform show a busy state and an error line.
class MapFleetViewOptions : public QWidget
{
    Q_OBJECT

public:
    static const QString kFavouritesFailed;
    static const QString kAllAssetsFailed;

    explicit MapFleetViewOptions(MapFleetViewOptionsInputs inputs, QWidget *parent = nullptr);

    // A rebuild's new inputs; the mirrored choices stay as the user left
    // them.
    void setInputs(MapFleetViewOptionsInputs inputs);

    QCoro::Task<void> changeFavourites(bool favouritesOnly);
    QCoro::Task<void> selectAllAssets();

    bool favouritesOnly() const { return m_favouritesOnly; }
    bool allAssetsSelected() const { return m_allAssetsSelected; }
    bool tree() const { return m_tree; }
    MapAssetGrouping grouping() const { return m_grouping; }
    MapAssetSort sort() const { return m_sort; }
    bool busy() const { return m_busy; }
    // The sheet's route has left its navigator (it is deleted later).
    bool closed() const;
    const std::optional<QString> &error() const { return m_error; }

Q_SIGNALS:
    void closeRequested();

private:
    // Runs one of the two waiting changes; `favourites` tells which.
    QCoro::Task<void> waitFor(std::function<QCoro::Task<void>()> change, QString failure,
                              bool favourites, bool value);
    void build();
    void update();

    MapFleetViewOptionsInputs m_inputs;
    bool m_favouritesOnly;
    bool m_allAssetsSelected;
    bool m_tree;
    MapAssetGrouping m_grouping;
    MapAssetSort m_sort;
    bool m_busy = false;
    std::optional<QString> m_error;

    QPushButton *m_allAssets = nullptr;
    QLabel *m_allAssetsSubtitle = nullptr;
    QCheckBox *m_favourites = nullptr;
    QLabel *m_favouritesSubtitle = nullptr;
    QLabel *m_errorLine = nullptr;
    QPushButton *m_list = nullptr;
    QPushButton *m_treeButton = nullptr;
    QPushButton *m_select = nullptr;
    QComboBox *m_groupBy = nullptr;
    QLabel *m_groupNote = nullptr;
    QPushButton *m_locate = nullptr;
    QLabel *m_locationText = nullptr;
    QComboBox *m_sortBy = nullptr;
    QLabel *m_fleetStatus = nullptr;
};

// Shows the sheet as map glass; completes when it closes. Needs a
// navigator above `context`.
QCoro::Task<void> showMapFleetViewOptions(QWidget *context, MapFleetViewOptionsInputs inputs);
