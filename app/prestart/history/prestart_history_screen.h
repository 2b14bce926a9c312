#pragma once

#include "app/prestart/history/completed_history_controller.h"
#include "app/prestart/history/prestart_history_records.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AssetCache;
class CVButton;
class CompletedHistoryRows;
class OutboundQueue;
class QVBoxLayout;

struct PrestartHistoryInputs
{
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    // From the pre-start home: a rejected record offers a new pre-start.
    bool offerNewPrestart = false;
    // With a page loader the screen is the combined completed view.
    CompletedPageLoader loadHistory;
    PrestartDetailLoader loadDetail;
    PrestartMediaLoader loadMedia;
    std::optional<qint64> historyAccountId;
    SubmissionFilter historyFilter;
    // One asset's five latest submissions, then the handset's history.
    std::optional<qint64> assetId;
    // The handset's history of an asset (asset mode); its "results" rows.
    std::function<QCoro::Task<std::optional<QJsonObject>>(qint64 assetId)> handsetHistory;
    QString title = QStringLiteral("Completed pre-starts");
    // The completed view's clock; the system's unless given.
    std::function<QDate()> today;
};

// The checklist's history action: `asset`'s history in asset mode (this
// device's latest submissions, then the handset's), made inside `parent`.
std::function<QWidget *(QWidget *parent)> prestartAssetHistoryPage(
    std::shared_ptr<AssetCache> cache, std::shared_ptr<OutboundQueue> queue, CachedAsset asset,
    std::function<QCoro::Task<std::optional<QJsonObject>>(qint64 assetId)> handsetHistory);

// Pushes `page` in a theme host on the navigator above `from`; completes
// with the value the page closed with.
QCoro::Task<QVariant> pushHistoryPage(QWidget *from, QString name, QWidget *page);

// Pre-starts completed on this device with their upload state, or with
// page loaders the signed-in user's completed pre-starts. Closes with the
// asset id of a rejected record whose "Start a new pre-start" was pressed.
class PrestartHistoryScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kRouteName = QStringLiteral("/prestart/history");

    explicit PrestartHistoryScreen(PrestartHistoryInputs inputs, QWidget *parent = nullptr);

    CompletedHistoryController *completed() const { return m_completed; }
    const QList<QueuedSubmission> &submissions() const { return m_submissions; }
    const QList<QJsonObject> &serverRows() const { return m_serverRows; }
    void reload();

private:
    static QCoro::Task<> loadServer(QPointer<PrestartHistoryScreen> self);
    void rebuild();

    PrestartHistoryInputs m_inputs;
    CompletedHistoryController *m_completed = nullptr;
    QList<QueuedSubmission> m_submissions;
    QHash<qint64, CachedAsset> m_assets;
    QList<QJsonObject> m_serverRows;
    bool m_loading = true;
    bool m_serverTried = false;
    bool m_serverLoaded = false;
    QVBoxLayout *m_rows = nullptr;
    int m_generation = 0;
};

// What a history tile says: its tone, its title, the outcome with its time,
// and a line of detail.
struct HistoryTileTexts
{
    HistoryTone tone = HistoryTone::pass;
    QString title;
    QString status;
    QString detail;
};
HistoryTileTexts localHistoryTexts(const QueuedSubmission &submission,
                                   const std::optional<CachedAsset> &asset);
HistoryTileTexts serverHistoryTexts(const QJsonObject &row, bool showAsset);
// What a tap on a tile opens: the stored submission's detail, or the
// platform's record.
void openLocalHistory(QWidget *from, const QueuedSubmission &submission,
                      const std::optional<CachedAsset> &asset, std::shared_ptr<OutboundQueue> queue,
                      std::function<void()> onChanged, std::function<void(qint64)> onStartNew);
void openServerHistory(QWidget *from, const QJsonObject &row, PrestartDetailLoader loadDetail,
                       PrestartMediaLoader loadMedia);

// A local submission: outcome bar, asset, outcome and time, upload state.
QWidget *historyTile(const QueuedSubmission &submission, const std::optional<CachedAsset> &asset,
                     std::shared_ptr<OutboundQueue> queue, std::function<void()> onChanged,
                     std::function<void(qint64)> onStartNew, QWidget *parent);
// A platform row: by asset or by operator.
QWidget *serverHistoryTile(const QJsonObject &row, bool showAsset, PrestartDetailLoader loadDetail,
                           PrestartMediaLoader loadMedia, QWidget *parent);

// The detail of a local submission, with the notice of a rejected one.
// Closes with the asset id when "Start a new pre-start" is pressed.
class HistoryDetailScreen : public QWidget
{
    Q_OBJECT

public:
    HistoryDetailScreen(QueuedSubmission record, std::optional<CachedAsset> asset,
                        std::shared_ptr<OutboundQueue> queue, bool canStartNew,
                        QWidget *parent = nullptr);

    bool dismissed() const { return m_dismissed; }
    void dismissNotice();

private:
    void refreshNotice();

    QueuedSubmission m_record;
    std::shared_ptr<OutboundQueue> m_queue;
    bool m_dismissed = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    QWidget *m_noticeFoot = nullptr;
};

// The combined view: periods, the merged list, paging.
class CompletedHistoryView : public QWidget
{
    Q_OBJECT

public:
    CompletedHistoryView(CompletedHistoryInputs inputs, QWidget *parent = nullptr);

    CompletedHistoryController *controller() const { return m_controller; }
    // "Custom dates": two dates from 1/1/2000 to today, or none.
    static QCoro::Task<std::optional<HistoryRange>>
    pickRange(QWidget *context, std::optional<HistoryRange> current, QDate today);

private:
    void rebuild();
    void open(const CompletedHistoryEntry &entry);
    static QCoro::Task<> choose(QPointer<CompletedHistoryView> self, HistoryPeriod period);

    CompletedHistoryController *m_controller = nullptr;
    QWidget *m_filters = nullptr;
    QWidget *m_progress = nullptr;
    QVBoxLayout *m_rows = nullptr;
    CompletedHistoryRows *m_list = nullptr;
};
