#pragma once

#include "app/history/trips_stops/history_report_locations.h"
#include "app/history/trips_stops/history_trips_stops_panel.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class QLabel;
class QPushButton;

// What the trips and stops view reads of the history screen.
struct HistoryTripsStopsSource
{
    std::optional<AssetHistory> history;
    // The server analysis sections by name.
    std::optional<QJsonObject> analysis;
    bool analysisLoading = false;
    bool analysisFailed = false;
};

// The history screen's trips and stops view: a notice about the server's
// trip summaries, the report panel and the map service's attribution. It
// keeps the report of the loaded history and summaries, "Stops only", the
// unit and the addresses looked up for the rows.
class HistoryTripsStopsContent : public QWidget
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The screen is shown, active, signed in and on this view.
        std::function<bool()> isActive;
        std::function<void()> onAuthExpired;
        std::function<void(const HistoryTripsStopsRow &)> onSelectRow;
        std::function<void()> onRetry;
        NativeAssetActivityLocationOptions locationOptions;
    };

    HistoryTripsStopsContent(QPointer<LiveMapApi> api, Hooks hooks, QWidget *parent = nullptr);

    void setSource(HistoryTripsStopsSource source);
    // The report of the loaded history, made again (off the UI thread) only
    // when the history or its "trips" section changed; none until it is.
    std::shared_ptr<const HistoryTripsStopsReport> report() const { return m_report; }
    bool stopsOnly() const { return m_stopsOnly; }
    bool kilometres() const { return m_kilometres; }
    HistoryReportLocations &locations() { return m_locations; }
    // Forgets the looked-up addresses (loads, view changes, filters).
    void clearLocations();

    // The notice above the report, none once complete summaries are in.
    static std::optional<QString> notice(const std::optional<QJsonObject> &analysis,
                                         bool analysisLoading);
    // "3 trips · 250 locations", or "Location history" without a history.
    static QString summaryLine(const std::optional<AssetHistory> &history,
                               const std::optional<QJsonObject> &analysis);

private:
    QCoro::Task<> makeReport(AssetHistory history, QJsonValue section);
    void refresh();

    Hooks m_hooks;
    HistoryReportLocations m_locations;
    HistoryTripsStopsSource m_source;
    std::shared_ptr<const HistoryTripsStopsReport> m_report;
    std::optional<AssetHistory> m_reportHistory;
    QJsonValue m_reportSection;
    int m_reportGeneration = 0;
    bool m_stopsOnly = false;
    bool m_kilometres = true;
    QLabel *m_notice = nullptr;
    QPushButton *m_retry = nullptr;
    HistoryTripsStopsPanel *m_panel = nullptr;
    QLabel *m_attribution = nullptr;
};
