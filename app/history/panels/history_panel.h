#pragma once

#include "app/history/panels/history_analysis_inputs.h"
#include "app/history/records/asset_history.h"
#include "app/live_map/history_panel_type.h"
#include "app/platform_data/live_map_asset.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class HistoryFieldList;
class HistoryUsageGraph;
class HistoryDataList;
class HistoryGaugesView;
class HistoryCanLogsView;
class HistoryReportPanel;
class HistoryTripsView;
class QVBoxLayout;

// What the screen hands the analysis view it shows.
struct HistoryPanelInputs
{
    explicit HistoryPanelInputs(LiveMapAsset shown)
        : asset(std::move(shown))
    { }

    HistoryPanelType type = HistoryPanelType::assetDetails;
    LiveMapAsset asset;
    std::optional<AssetHistory> history;
    const AssetHistoryRecord *selectedRecord = nullptr;
    // The screen's trips and stops view; it stays the screen's.
    QPointer<QWidget> tripsAndStopsContent;
    // The speeding view's limit row; it stays the screen's.
    QPointer<QWidget> speedingControls;
    // The usage graph's cursor: the replay position, else the selected
    // record's time, else the last record's.
    std::optional<HistoryInstant> time;
    std::function<void(const AssetHistoryRecord *)> selectRecord;
    std::function<void(const AssetHistoryWindow &)> replayRange;
    // The signed-in account, for the data list's columns; none keeps them
    // for the view's life only.
    std::function<QCoro::Task<std::optional<QString>>()> accountNamespace;
    // The data list fills the screen; what its "Full width" button calls.
    bool dataListExpanded = false;
    std::function<void()> toggleDataListExpanded;
    // The usage graph fills the screen; what its expand action calls.
    bool graphExpanded = false;
    std::function<void()> toggleGraphExpanded;
    // While event filters are on, the records they match, for the data list.
    std::optional<std::vector<const AssetHistoryRecord *>> filteredRecords;
    // The trips, driver behaviour and speeding views.
    HistoryAnalysisInputs analysis;
};

// The one host of the history screen's analysis views: shows the view of
// the chosen type, built from the inputs alone, and builds it again
// whenever the screen hands new inputs.
class HistoryPanel : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryPanel(QWidget *parent = nullptr);

    void show(const HistoryPanelInputs &inputs);

    // The blocks every analysis view is made of.
    static QWidget *empty(const QString &text);
    static QWidget *list(const QList<QWidget *> &children);
    static QWidget *heading(const QString &text);
    static QWidget *hint(const QString &text);
    static QWidget *fieldCard(const HistoryFieldList &fields);

private:
    QWidget *assetDetails(const HistoryPanelInputs &inputs);
    QWidget *dataPoint(const HistoryPanelInputs &inputs);
    void place(QWidget *view);
    void borrow(QWidget *view, Qt::Alignment alignment = {});
    // The graph keeps its zoom and graphs while the history stays.
    void showUsageGraph(const HistoryPanelInputs &inputs);
    // The data list keeps its search, sort and scroll likewise.
    void showDataList(const HistoryPanelInputs &inputs);
    // The gauges advance with the replay; the CAN logs keep their search.
    void showGauges(const HistoryPanelInputs &inputs);
    void showCanLogs(const HistoryPanelInputs &inputs);
    // The trips keep their repository of addresses and opened timelines;
    // the reports their opened trips.
    void showTrips(const HistoryPanelInputs &inputs);
    void showReport(const HistoryPanelInputs &inputs);

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_borrowed;
    // What the shown view was built from.
    std::optional<HistoryPanelType> m_type;
    std::optional<AssetHistory> m_history;
    const AssetHistoryRecord *m_record = nullptr;
    QPointer<HistoryUsageGraph> m_usageGraph;
    QPointer<HistoryDataList> m_dataList;
    QPointer<HistoryGaugesView> m_gauges;
    QPointer<HistoryCanLogsView> m_canLogs;
    QPointer<HistoryTripsView> m_trips;
    QPointer<HistoryReportPanel> m_report;
};
