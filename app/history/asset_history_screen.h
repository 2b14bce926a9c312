#pragma once

#include "app/history/comparison/history_comparison_selection.h"
#include "app/history/controls/history_event_filter_state.h"
#include "app/history/history_layout.h"
#include "app/history/history_screen_controller.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "app/prestart/prestart_answers.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class HistoryBookmarkActions;
class HistoryBookmarksStore;
class HistoryEventControls;
class HistoryExportActions;
class HistoryPanel;
struct HistoryPanelInputs;
class HistorySpeedLimitRow;
class HistoryTripsStopsContent;
struct HistoryTripsStopsRow;
class HistoryMapSelection;
class HistoryMapView;
class HistoryMobileSplitController;
class HistoryReplayBar;
class HistoryUsageReplayToolbar;
class LiveMapApi;
class MacosAppBar;
class NativePreferencesSync;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// How the history map draws its basemap when it is not the Mapbox tile
// map: the host's display map ("apple") or the Google page ("google").
struct HistoryBasemap
{
    QString provider;
    bool satellite = false;
    bool dark = false;
    // "google" only.
    QString googleMapsKey;
    QUrl platformOrigin;
};

// What the screen is given by the view that shows it.
struct AssetHistoryScreenInputs
{
    explicit AssetHistoryScreenInputs(LiveMapAsset shown)
        : asset(std::move(shown))
    { }

    // Not owned; every request of the screen goes through it.
    QPointer<LiveMapApi> api;
    LiveMapAsset asset;
    std::optional<LiveMapBootstrap> preparedBootstrap;
    std::function<void()> onAuthExpired;
    bool bluetoothHistory = false;
    // None: the Mapbox tile map.
    std::optional<HistoryBasemap> basemap;
    bool darkMap = false;
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    // The Mapbox API origin of the raster tiles; empty: the build's.
    QUrl mapboxOrigin;
    HistoryScreenStart start;
    std::function<void(HistoryPanelType view)> onViewChanged;
    std::function<void(const AssetHistoryWindow &window)> onWindowChanged;
    // "Close history"; none: no way out of the screen of its own.
    std::function<void()> onBack;
    std::function<QCoro::Task<std::optional<QString>>()> accountNamespace;
    std::optional<QString> clientId;
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync = nullptr;
    // Not owned: the application's one bookmarks store; none offers no
    // bookmarks.
    HistoryBookmarksStore *bookmarks = nullptr;
    // "Compare"; none offers no comparison.
    HistoryComparisonPicker comparisonPicker;
    // A pre-start's answers as a page over the screen where no pre-start
    // tab scope encloses it; `back` closes the page.
    PrestartAnswersPage prestartPage;
};

// One asset's location history: the app bar, and below it the desktop
// workspace from 720 px wide (toolbar with the date control, inspector
// column and map column) or the compact layout (header with the date row,
// the history actions and the view strip over the map and the records).
// Thin over HistoryScreenController, which it tells when it is shown.
class AssetHistoryScreen : public QWidget
{
    Q_OBJECT

public:
    explicit AssetHistoryScreen(AssetHistoryScreenInputs inputs, QWidget *parent = nullptr);
    ~AssetHistoryScreen() override;

    // None for a Bluetooth-tag history.
    HistoryScreenController *controller() const { return m_controller; }
    HistoryMobileSplitController *split() const { return m_split; }
    HistoryMapSelection *selection() const { return m_selection; }
    HistoryMapView *map() const { return m_mapView; }
    HistoryBookmarkActions *bookmarks() const { return m_bookmarks; }
    HistoryExportActions *exports() const { return m_exports; }
    HistoryTripsStopsContent *tripsStops() const { return m_tripsStops; }
    void setEventFilters(HistoryEventFilters filters);
    void setAllIcons(bool on);
    void setEventControlsShown(bool shown);
    // A short message at the bottom of the screen, replacing the one shown,
    // for the standard display time unless told otherwise.
    static constexpr std::chrono::milliseconds kMessageTime {4000};
    void _historyMessage(const QString &message, std::chrono::milliseconds shownFor = kMessageTime);
    std::optional<HistoryLayout::Body> body() const { return m_body; }
    bool allIcons() const { return m_allIcons; }

    // The date controls' operations.
    void step(int delta);
    void pickDay();
    void chooseRangePreset(const QString &value);
    void pickRange();
    void choosePanel(HistoryPanelType view);
    // "Compare": the picker, then the comparison over this screen.
    QCoro::Task<> _compare();
    QWidget *comparison() const { return m_comparison; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBluetoothHistory();
    void buildFrame();
    // The page's colours in the app's theme, again after every switch.
    void applyLook();
    void themeChanged();
    QWidget *desktopDateControls();
    QWidget *compactDateControls();
    QToolButton *rangeMenu(bool desktop);
    QWidget *desktopActions();
    QWidget *viewTabs();
    QWidget *viewSelector();
    void buildRecords();
    void buildMap();
    // The desktop bodies of the usage graph and the data list, and the
    // rail beside every desktop body.
    QVBoxLayout *workspaceColumn(QWidget *workspace, bool rail);
    QWidget *usageWorkspace(bool rail);
    QWidget *dataListWorkspace(bool rail);
    QWidget *dataListRecords();
    QWidget *usageDock(double base, double scale);
    void refreshRail();
    void toggleDataListExpanded();
    void toggleGraphExpanded();
    void setGraphExpanded(bool expanded);
    void refreshLeading();
    void historyCleared();
    void historyLoaded();
    HistoryEventFilterInputs filterInputs() const;
    // Selects the loaded history's record at `index` (a tick or an event
    // step picked it).
    void selectRecordAt(int index);
    std::optional<int> matchingCount();
    QWidget *eventControls(bool compact);
    void toggleEventFilter(HistoryEventFilter filter, bool on);
    void relayout();
    bool toolbarFitsOneRow() const;
    void scheduleRefresh();
    void refresh();
    void refreshRecords();
    void refreshPanel();
    void addGraphInputs(HistoryPanelInputs &inputs);
    void selectReportRow(const HistoryTripsStopsRow &row);
    void addAnalysisInputs(HistoryPanelInputs &inputs);
    // The map shows the speeding stretches alone: asked for, with stretches
    // to show.
    bool onlySpeeding() const;
    void toggleSpeedingOnly();
    void openPrestartAnswers(const QString &prestartId);
    void applySpeedLimit(const QString &text);
    void refreshTitle();
    void refreshChrome();
    void refreshSpeedingOverlay();
    QString title() const;
    QPushButton *bookmarksButton(QWidget *parent);
    void refreshBookmarkButtons();
    QToolButton *exportMenu(QWidget *parent);
    QPushButton *compareButton(QWidget *parent);

    AssetHistoryScreenInputs m_inputs;
    QPointer<HistoryScreenController> m_controller;
    HistoryBookmarkActions *m_bookmarks = nullptr;
    HistoryExportActions *m_exports = nullptr;
    HistoryMobileSplitController *m_split = nullptr;
    MacosAppBar *m_appBar = nullptr;
    QWidget *m_bodyHost = nullptr;
    std::optional<HistoryLayout::Body> m_body;
    // What else the body's layout was built for.
    struct Shape
    {
        std::optional<HistoryPanelType> workspace;
        bool rail = false;
        bool dataListExpanded = false;
        bool graphExpanded = false;
        bool operator==(const Shape &) const = default;
    };
    Shape m_shape;
    QWidget *m_railPlace = nullptr;
    // The splits' fractions, kept while the screen lives.
    double m_usageDockFraction = 0.52;
    double m_dataListFraction = 0.66;
    bool m_dataListExpanded = false;
    bool m_graphExpanded = false;
    QPointer<QWidget> m_comparison;

    // Kept across layouts: reparented when the layout changes.
    // The page under the app bar, in the app's theme.
    QWidget *m_page = nullptr;
    // The map in its glass.
    QWidget *m_map = nullptr;
    QWidget *m_replay = nullptr;
    HistoryMapSelection *m_selection = nullptr;
    // What the speeding overlay was built from: it is rebuilt only when one
    // of them changes.
    std::optional<AssetHistory> m_speedingHistory;
    QJsonObject m_speedingSection;
    HistoryMapView *m_mapView = nullptr;
    HistoryReplayBar *m_replayBar = nullptr;
    QWidget *m_fullReplay = nullptr;
    HistoryUsageReplayToolbar *m_usageReplay = nullptr;
    HistoryEventFilterState m_filters;
    QLabel *m_message = nullptr;
    QTimer *m_messageTimer = nullptr;
    QWidget *m_records = nullptr;
    QStackedWidget *m_recordStates = nullptr;
    QLabel *m_loadError = nullptr;
    QLabel *m_recordsMessage = nullptr;
    QLabel *m_recordsTitle = nullptr;
    QLabel *m_recordsSummary = nullptr;
    QPushButton *m_showAllTrips = nullptr;
    QWidget *m_panelPlace = nullptr;
    HistoryPanel *m_panel = nullptr;
    HistoryTripsStopsContent *m_tripsStops = nullptr;
    HistorySpeedLimitRow *m_speedLimitRow = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_desktopToolbar = nullptr;
    QPointer<QWidget> m_inspector;
    QWidget *m_compactHeader = nullptr;

    bool m_allIcons = false;
    bool m_speedingOnly = false;
    bool m_eventControlsShown = false;
    bool m_refreshQueued = false;
    std::optional<bool> m_titleWide;
    bool m_toolbarOneRow = false;
};
