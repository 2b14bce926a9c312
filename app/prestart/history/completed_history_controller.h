#pragma once

#include "app/prestart/history/prestart_history_records.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class AssetCache;
class OutboundQueue;

struct CompletedHistoryInputs
{
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    CompletedPageLoader loadHistory;
    PrestartDetailLoader loadDetail;
    PrestartMediaLoader loadMedia;
    // The account whose history this is; a page of another account is
    // refused.
    std::optional<qint64> historyAccountId;
    // Without one no submission of this device is shown.
    SubmissionFilter historyFilter;
    bool offerNewPrestart = false;
    // Today's local date; the system clock's unless given.
    std::function<QDate()> today;
};

// The signed-in user's completed pre-starts, the platform's pages merged
// with what this device still holds, over a date period. Every refresh,
// page and period starts a new generation; results of an older one are
// dropped.
class CompletedHistoryController : public QObject
{
    Q_OBJECT

public:
    static inline const QString kExpiredPage
        = QStringLiteral("This history page has expired. Refresh to continue.");
    static inline const QString kSignInAgain
        = QStringLiteral("Sign in again and reopen completed pre-starts to view your history.");
    static inline const QString kServerUnavailable = QStringLiteral(
        "Server history is unavailable. Your saved pre-starts on this device are still shown.");
    static inline const QString kMoreFailed
        = QStringLiteral("Could not load more pre-starts. Try again.");

    explicit CompletedHistoryController(CompletedHistoryInputs inputs, QObject *parent = nullptr);
    ~CompletedHistoryController() override;

    const CompletedHistoryInputs &inputs() const { return m_inputs; }
    HistoryPeriod period() const { return m_period; }
    const std::optional<HistoryRange> &range() const { return m_range; }
    QDate today() const;

    // Sets the period (a custom one with its range) and refreshes.
    void choose(HistoryPeriod period, std::optional<HistoryRange> customRange = std::nullopt);
    void refresh();
    void loadMore();
    // "Retry" under a platform message: the page that failed, else all.
    void retry();

    QList<CompletedHistoryEntry> entries() const;
    const QHash<qint64, CachedAsset> &assets() const { return m_assets; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    bool localLoading() const { return m_localLoading; }
    bool serverLoading() const { return m_serverLoading; }
    bool loadingMore() const { return m_loadingMore; }
    bool signInRequired() const { return m_signInRequired; }
    const std::optional<QString> &serverMessage() const { return m_serverMessage; }
    const std::optional<QString> &localMessage() const { return m_localMessage; }

Q_SIGNALS:
    void changed();

private:
    // This device's submissions, read on a worker (thousands of them hold
    // hundreds of megabytes of answers), their assets in one read.
    static QCoro::Task<> loadLocal(QPointer<CompletedHistoryController> self, int generation);
    void localFailed(int generation);
    static QCoro::Task<> fetchPage(QPointer<CompletedHistoryController> self, int generation,
                                   std::optional<QString> cursor);
    void acceptPage(const QJsonObject &reply, const std::optional<QString> &cursor);
    void failPage(const std::exception_ptr &error, const std::optional<QString> &cursor);

    CompletedHistoryInputs m_inputs;
    HistoryPeriod m_period = HistoryPeriod::month;
    std::optional<HistoryRange> m_range;
    QList<QueuedSubmission> m_local;
    QHash<qint64, CachedAsset> m_assets;
    QList<QJsonObject> m_serverRows;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_seenCursors;
    bool m_localLoading = true;
    bool m_serverLoading = true;
    bool m_loadingMore = false;
    bool m_signInRequired = false;
    std::optional<QString> m_serverMessage;
    std::optional<QString> m_localMessage;
    int m_generation = 0;
};
