#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/records/history_refuel_index.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_replay_activity.h"
#include "app/live_map/history_panel_type.h"
#include "app/platform_data/live_map_asset.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;

// What a history screen opens on.
struct HistoryScreenStart
{
    std::optional<QDate> requestedDay;
    std::optional<HistoryInstant> initialCursor;
    // A range to open instead of a day.
    std::optional<AssetHistoryWindow> initialWindow;
    HistoryPanelType initialPanel = HistoryPanelType::gauges;
};

// The state of one asset's history screen, without widgets: the day or
// range shown, the loaded history with what each load derives from it (its
// event index, refuels, replay bands and replay), the record a cursor picks
// in it, the asset's context, the server analysis of the analysis views and
// whether the screen is active (shown in its tab while the application is
// resumed; while inactive the replay is paused).
//
// Every load, analysis request and re-poll carries a generation: a result
// that arrives after another load, after the screen turned inactive or
// after the controller went is dropped. While an analysis view's section is
// "pending" it is asked for again 3 s after each reply, only while active.
// An expired session is reported once for the screen's whole life.
class HistoryScreenController : public QObject
{
    Q_OBJECT

public:
    static const QString kLoadFailed;
    static const QString kServerNeedsUpdate;
    static constexpr std::chrono::milliseconds kAnalysisRepoll {3000};

    // Nothing is requested until start(). `api` belongs to the caller.
    HistoryScreenController(LiveMapApi *api, LiveMapAsset asset, HistoryScreenStart start,
                            QObject *parent = nullptr);
    ~HistoryScreenController() override;

    // The day a screen opens on: the first of the requested day, the cursor
    // and the asset's last location time (as local dates), else today; never
    // after today.
    static QDate startDay(const std::optional<QDate> &requestedDay,
                          const std::optional<HistoryInstant> &cursor,
                          const std::optional<QJsonObject> &lastLocation, QDate today);
    static bool isAnalysisView(HistoryPanelType view);
    // "driver_behaviour", "speeding", else "trips".
    static QString sectionName(HistoryPanelType view);
    // The record nearest to `cursor` (the earlier of two equally near), none
    // without records.
    static const AssetHistoryRecord *nearestRecord(const AssetHistory &history,
                                                   HistoryInstant cursor);

    // The first load and the context, together.
    void start();

    const LiveMapAsset &asset() const { return m_asset; }
    // The reference, else the name, else "Asset <id>".
    QString assetLabel() const;
    QDate day() const { return m_day; }
    // None in day mode.
    const std::optional<AssetHistoryWindow> &range() const { return m_range; }
    // The range, else the local day.
    AssetHistoryWindow window() const;
    static QDate today() { return QDate::currentDate(); }

    bool loading() const { return m_loading; }
    // Counts the loads started: a wait that outlived another load sees it.
    quint64 loadGeneration() const { return m_loadGeneration; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    // The loaded history, shared read-only with every view, and what this
    // load derived from it; none while loading or after a failure.
    const std::optional<AssetHistory> &history() const { return m_history; }
    const HistoryEventIndex *eventIndex() const { return m_eventIndex.get(); }
    const HistoryRefuelIndex *refuelIndex() const { return m_refuelIndex.get(); }
    const std::optional<HistoryReplayTimeline> &timeline() const { return m_timeline; }
    HistoryReplayController *replay() const { return m_replay; }
    // The record the pending cursor picked in the last load (the replay
    // is there), none without a cursor in the window.
    const AssetHistoryRecord *cursorRecord() const { return m_cursorRecord; }

    const std::optional<QJsonObject> &context() const { return m_context; }
    // Whether the context denies `view` ("capabilities" false for it).
    bool viewDenied(HistoryPanelType view) const;
    std::optional<double> speedLimit() const { return m_speedLimit; }
    // Once the user edited the limit, the context's default no longer
    // replaces it.
    bool speedLimitEdited() const { return m_speedLimitEdited; }
    void markSpeedLimitEdited() { m_speedLimitEdited = true; }
    // Asks for the speeding analysis again with `limit` (km/h).
    void applySpeedLimit(double limit);

    HistoryPanelType view() const { return m_view; }
    const std::optional<QJsonObject> &analysis() const { return m_analysis; }
    bool analysisLoading() const { return m_analysisLoading; }
    const std::optional<QString> &analysisError() const { return m_analysisError; }
    bool repollScheduled() const { return m_repoll != nullptr; }
    bool pendingAnalysis() const;

    bool active() const { return m_active; }
    bool expired() const { return m_expired; }

    // Loads the current window again, or the local day `day` in day mode.
    void load(std::optional<QDate> day = std::nullopt);
    // Range mode on `window`; the day becomes its start's local date.
    void loadRange(const AssetHistoryWindow &window);
    void loadAnalysis();
    void choosePanel(HistoryPanelType view);

    // Whether the screen is shown in its tab; the application's own state
    // comes from AppLifecycle.
    void setVisible(bool visible);
    void setResumed(bool resumed);
    void reportAuthExpired();

Q_SIGNALS:
    // Anything the screen shows changed.
    void changed();
    // The window of the latest load, once per load, after the event loop
    // turned (a slow older load never reports).
    void windowChanged(const AssetHistoryWindow &window);
    void viewChanged(HistoryPanelType view);
    void authExpired();
    // A load started: everything derived from the previous history is gone.
    void historyCleared();
    // A history arrived (a cursor's record may be selected).
    void historyLoaded();
    // The screen turned inactive: replay and exports stop.
    void deactivated();
    // A ready "trips" section redrew the replay bands.
    void timelineChanged();

private:
    QCoro::Task<> _load(std::optional<QDate> day);
    QCoro::Task<> _loadContext();
    QCoro::Task<> _loadAnalysis();
    void _syncActivity();
    void _cancelRepoll();
    void _failedWith(const std::exception_ptr &error, bool analysis);
    void _disposeReplay();

    QPointer<LiveMapApi> m_api;
    LiveMapAsset m_asset;
    QDate m_day;
    std::optional<AssetHistoryWindow> m_range;
    std::optional<HistoryInstant> m_pendingCursor;

    quint64 m_loadGeneration = 0;
    bool m_loading = true;
    std::optional<QString> m_loadError;
    std::optional<AssetHistory> m_history;
    std::unique_ptr<HistoryEventIndex> m_eventIndex;
    std::unique_ptr<HistoryRefuelIndex> m_refuelIndex;
    std::optional<HistoryReplayTimeline> m_timeline;
    QPointer<HistoryReplayController> m_replay;
    const AssetHistoryRecord *m_cursorRecord = nullptr;

    std::optional<QJsonObject> m_context;
    std::optional<double> m_speedLimit;
    bool m_speedLimitEdited = false;

    HistoryPanelType m_view;
    quint64 m_analysisGeneration = 0;
    std::optional<QJsonObject> m_analysis;
    bool m_analysisLoading = false;
    std::optional<QString> m_analysisError;
    bool m_analysisInterrupted = false;
    QTimer *m_repoll = nullptr;

    bool m_visible = false;
    bool m_resumed = true;
    bool m_active = false;
    bool m_expired = false;
};
