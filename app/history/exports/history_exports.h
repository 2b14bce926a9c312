#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/trips_stops/history_trips_stops_report.h"
#include "app/platform_data/live_map_asset.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class LiveMapApi;

// How far a CSV build on a worker has come, and the UI thread's word that it
// is no longer wanted.
struct HistoryCsvProgress
{
    std::atomic<qsizetype> done {0};
    std::atomic<qsizetype> total {0};
    std::atomic<bool> cancelled {false};

    // From 0 to 1.
    double fraction() const;
};

// What one export of a history screen takes.
struct HistoryExportRequest
{
    HistoryExportRequest(LiveMapAsset shown, AssetHistory loaded, AssetHistoryWindow shownWindow)
        : asset(std::move(shown))
        , history(std::move(loaded))
        , window(shownWindow)
    { }

    // "csv", "excel", "pdf" or "email".
    QString format;
    LiveMapAsset asset;
    AssetHistory history;
    AssetHistoryWindow window;
    // Addresses the screen resolved, by historyTripsStopsLocationKey().
    QHash<QString, QString> locationLabels;
    // The screen's last analysis reply; its "trips" member is used.
    std::optional<QJsonObject> analysis;
    // "email" only: the recipients and the attachment ("pdf" or "excel").
    std::optional<QString> emailAddress;
    QString emailFormat = QStringLiteral("pdf");
    bool kilometres = true;
    // The open trips and stops view's report, else none.
    std::optional<HistoryTripsStopsReport> report;
    bool stopsOnly = false;
    // False once the export is stale (another export, a load, the screen
    // gone): nothing more is asked or saved.
    std::function<bool()> stillWanted;
    // Told, from 0 to 1, how far a CSV has been built.
    std::function<void(double)> onProgress;
};

// One export of a history: the records as a CSV file built here, on a
// worker (92 days of records make hundreds of thousands of rows), or the
// platform's trips and stops report as a spreadsheet or PDF file or an
// e-mail. Files go through the host's save panel ("corvessen/map_files"
// "save"); without a host, into the downloads folder (else the documents
// folder) under a name that is not taken yet.
class HistoryExports
{
public:
    static constexpr int kSummaryPasses = 30;
    // How often a CSV build reports its progress and hears that it is stale.
    static constexpr std::chrono::milliseconds kProgressInterval {100};

    explicit HistoryExports(LiveMapApi *api);

    // "Saved <file>", "Report sent to <address>", or nothing when the save
    // panel was cancelled or the export is no longer wanted. Throws what
    // the platform, the host or the disk fail with.
    QCoro::Task<std::optional<QString>> exportHistory(HistoryExportRequest request);

    // Between two asks for trip summaries that are still pending.
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

    // The UTF-8 CSV file of every record (with a byte order mark): "Time",
    // "Event", "Latitude", "Longitude" and each property key in order. Safe
    // on any thread; with `progress`, counts its steps there and stops early
    // (returning nothing) once cancelled.
    static std::optional<QByteArray> csv(const AssetHistory &history,
                                         HistoryCsvProgress *progress = nullptr);
    // One quoted cell; a text a spreadsheet would run as a formula gets an
    // apostrophe first, a plain decimal number does not.
    static QString _csv(const QString &text);
    // "history_<asset>_<date>.csv" and "trips_<asset>_<date>.xlsx|pdf".
    static QString csvFileName(const LiveMapAsset &asset, const AssetHistoryWindow &window);
    static QString reportFileName(const LiveMapAsset &asset, const AssetHistoryWindow &window,
                                  const QString &format);
    // "2024-05-03 10:00:00" in local time.
    static QString _time(HistoryInstant instant);
    // A free name in `folder`: `name`, else "<stem> (2).<ext>", " (3)"...
    static QString unusedPath(const QString &folder, const QString &name);

private:
    QCoro::Task<std::optional<QString>> records(HistoryExportRequest request);
    QCoro::Task<std::optional<QString>> report(HistoryExportRequest request);
    QCoro::Task<std::optional<QJsonObject>> readySummaries(const HistoryExportRequest &request,
                                                           std::optional<QJsonObject> summaries);
    static QCoro::Task<QString> timeZoneLabel();
    static QCoro::Task<std::optional<QString>> _save(QString name, QByteArray bytes);

    QPointer<LiveMapApi> m_api;
    std::chrono::milliseconds m_pollInterval {2000};
};
