#pragma once

#include "app/native_hub/native_hub_api.h"
#include "toolkit/widgets/notifier.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

// The inbox's state without widgets: the feed of asset alerts in pages of
// 50, the summary of the other sources, the All/Unread filter, a focused
// item, the client filter with its probe and recovery, single-item and bulk
// updates, selection, and live changes. Every asynchronous step drops its
// result once a newer load, update or account took over.
class NativeInboxFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChangeDebounce {250};
    static constexpr qsizetype kBulkChunk = 100;
    static constexpr auto kSnooze = std::chrono::hours(1);

    NativeInboxFeed(NativeHubApi api, std::optional<QString> focusId, QObject *parent = nullptr);
    ~NativeInboxFeed() override;

    // Receives the hub badge count: unread alerts plus the sections' counts,
    // once both are known (or the summary is unavailable), while every
    // client is shown.
    std::function<void(int)> onCount;

    // Probes client filtering, then loads the first page.
    void start();
    // The first page again; while an update runs, once it ends.
    void refresh();
    // The next page; nothing while other work runs or at the end.
    void loadMore();
    void setUnreadOnly(bool unreadOnly);
    // Leaves a focused item for the whole feed.
    void showAll();
    // Focuses another item, or the whole feed for none (a notification
    // opened while the inbox is shown); during a bulk update, once it ends.
    void focus(std::optional<QString> itemId);
    // Shows one client's alerts, or every client's for none.
    void chooseClient(std::optional<NativeNotificationClient> client);
    // The probe again, after it failed.
    void retryClientFilter();
    // Something changed on the platform: one reload 250 ms after a burst,
    // deferred while the user is busy.
    void noteChange();

    // One update to one item, confirmed by the platform's reply: `done`
    // receives the item as the reply gives it, or none when nothing was
    // sent, the update failed or the item left the reply.
    void update(const QString &itemId, NativeInboxMutation mutation,
                std::function<void(std::optional<NativeInboxItem>)> done = {});
    // Looks the item up afresh; `open` receives its edit action while it
    // still has one.
    void editNotification(const QString &itemId, std::function<void(NativeHubAction)> open);

    void toggleSelection();
    void setSelected(const QString &itemId, bool selected);
    void selectAllLoaded();
    void clearSelection();
    // Acknowledges or unacknowledges the selected loaded alerts, 100 at a
    // time, in feed order.
    void bulkUpdate(NativeInboxMutation mutation);

    // The flag an open statistics screen lives by: none unless the item may
    // open its statistics now. It turns false when the feed moves on; hand
    // it back to endStatistics() when the screen closes.
    ValueNotifier<bool> *beginStatistics(const QString &itemId);
    void endStatistics(ValueNotifier<bool> *active);

    const NativeHubApi &api() const { return m_api; }
    const QList<NativeInboxItem> &items() const { return m_items; }
    const NativeInboxItem *item(const QString &itemId) const;
    const std::optional<NativeNotificationSummary> &summary() const { return m_summary; }
    const std::optional<QString> &summaryError() const { return m_summaryError; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<QString> &clientNotice() const { return m_clientNotice; }
    const std::optional<QString> &focusId() const { return m_focusId; }
    const std::optional<NativeNotificationClient> &client() const { return m_client; }
    const std::optional<NativeNotificationClientsPage> &clientsPage() const
    {
        return m_clientsPage;
    }
    std::optional<int> unreadCount() const { return m_unreadCount; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool summaryLoading() const { return m_summaryLoading; }
    bool unreadOnly() const { return m_unreadOnly; }
    bool mutating() const { return m_mutating; }
    bool hasMore() const { return m_nextBefore.has_value(); }
    bool isPending(const QString &itemId) const { return m_pendingIds.contains(itemId); }
    bool hasPending() const { return !m_pendingIds.isEmpty(); }
    const QSet<QString> &pendingIds() const { return m_pendingIds; }
    bool clientFilterSupported() const { return m_clientFilterSupported; }
    bool clientFilterLoading() const { return m_clientFilterLoading; }
    bool clientFilterReady() const { return m_clientFilterReady; }
    bool selecting() const { return m_selecting; }
    const QSet<QString> &selectedIds() const { return m_selectedIds; }
    bool bulkRunning() const { return m_bulkRunning; }
    int bulkDone() const { return m_bulkDone; }
    int bulkTotal() const { return m_bulkTotal; }
    const std::optional<QString> &bulkStatus() const { return m_bulkStatus; }
    bool supports(NativeInboxMutation mutation) const
    {
        return m_supportedActions.contains(mutation);
    }
    // An item's controls wait while any of this runs.
    bool busy() const;
    // Selection mode may be entered or left.
    bool maySelect() const;
    // A bulk update of `mutation` may start.
    bool mayBulkUpdate(NativeInboxMutation mutation) const;
    // Whether an updated item still belongs to the list shown.
    bool visibleAfterUpdate(const NativeInboxItem &item) const;
    // No items, nothing loading and nothing failed, where a summary with
    // counted sections does not fill the page.
    bool showsEmptyText() const;

    // The text a failed request shows in place.
    static QString errorText(const std::exception_ptr &error, const QString &fallback);

Q_SIGNALS:
    void changed();
    // A short message for a snack bar: a failed single update or lookup.
    void notice(const QString &message);
    // Only the selection changed: the list stays as it is shown.
    void selectionChanged();
    // A notification's target took over the feed: an open picker closes.
    void targetApplied();

private:
    struct BulkRun;

    QCoro::Task<> probeClients();
    QCoro::Task<> load(bool more);
    QCoro::Task<> loadSummary(int generation);
    QCoro::Task<> runUpdate(QString itemId, NativeInboxMutation mutation,
                            std::function<void(std::optional<NativeInboxItem>)> done);
    QCoro::Task<> runLookup(QString itemId, std::function<void(NativeHubAction)> open);
    QCoro::Task<> runBulk(NativeInboxMutation mutation);
    void finishBulk(const BulkRun &run);
    bool recoverClientFilter(const std::exception_ptr &error, int generation);
    std::optional<QString> requestClientId() const;
    void clearFeed();
    void invalidateStatistics();
    void notifyCount();
    void runPendingReload();
    bool idle() const;

    NativeHubApi m_api;
    QList<NativeInboxItem> m_items;
    std::optional<NativeNotificationSummary> m_summary;
    std::optional<int> m_unreadCount;
    std::optional<int> m_sectionCount;
    std::optional<QString> m_summaryError;
    std::optional<QString> m_loadError;
    std::optional<QString> m_clientNotice;
    std::optional<QString> m_nextBefore;
    std::optional<QString> m_focusId;
    std::optional<NativeNotificationClient> m_client;
    std::optional<NativeNotificationClientsPage> m_clientsPage;
    QList<NativeInboxMutation> m_supportedActions;
    QSet<QString> m_pendingIds;
    QSet<QString> m_selectedIds;
    std::optional<QString> m_bulkStatus;
    // A focus asked for during a bulk update, applied when it ends.
    std::optional<std::optional<QString>> m_deferredFocus;
    QPointer<ValueNotifier<bool>> m_statisticsValid;
    bool m_statisticsOpen = false;
    bool m_summaryUnavailable = false;
    bool m_summaryLoading = false;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_unreadOnly = false;
    bool m_mutating = false;
    bool m_selecting = false;
    bool m_bulkRunning = false;
    bool m_reloadPending = false;
    bool m_clientFilterReady = false;
    bool m_clientFilterSupported = false;
    bool m_clientFilterLoading = false;
    int m_bulkDone = 0;
    int m_bulkTotal = 0;
    int m_loadGeneration = 0;
    int m_mutationGeneration = 0;
    int m_bulkGeneration = 0;
    int m_clientFilterGeneration = 0;
    QTimer m_changeTimer;
};
