#pragma once

#include "app/native_hub/native_hub_api.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

// The inbox's state without widgets: the feed of asset alerts in pages of
// 50, the summary of the other sources, the All/Unread filter, a focused
// item, the client filter's probe and recovery, single-item updates and
// live changes. Every asynchronous step drops its result once a newer load
// started or the feed is gone.
class NativeInboxFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChangeDebounce {250};

    NativeInboxFeed(NativeHubApi api, std::optional<QString> focusId, QObject *parent = nullptr);
    ~NativeInboxFeed() override;

    // Receives the hub badge count: unread alerts plus the sections' counts,
    // once both are known (or the summary is unavailable).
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
    // Focuses another item (a notification opened while the inbox is shown).
    void focus(std::optional<QString> itemId);
    // Applies one update to one item; the reply is the inbox after it.
    void update(const QString &itemId, NativeInboxMutation mutation);
    // Something changed on the platform: one reload 250 ms after a burst,
    // deferred while the user is busy.
    void noteChange();

    const NativeHubApi &api() const { return m_api; }
    const QList<NativeInboxItem> &items() const { return m_items; }
    const std::optional<NativeNotificationSummary> &summary() const { return m_summary; }
    const std::optional<QString> &summaryError() const { return m_summaryError; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<QString> &clientNotice() const { return m_clientNotice; }
    const std::optional<QString> &focusId() const { return m_focusId; }
    const std::optional<QString> &updateError() const { return m_updateError; }
    std::optional<int> unreadCount() const { return m_unreadCount; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool summaryLoading() const { return m_summaryLoading; }
    bool unreadOnly() const { return m_unreadOnly; }
    bool mutating() const { return m_mutating; }
    bool hasMore() const { return m_nextBefore.has_value(); }
    bool isPending(const QString &itemId) const { return m_pendingIds.contains(itemId); }
    bool supports(NativeInboxMutation mutation) const
    {
        return m_supportedActions.contains(mutation);
    }
    // No items, nothing loading and nothing failed, where a summary with
    // counted sections does not fill the page.
    bool showsEmptyText() const;

    // The text a failed request shows in place.
    static QString errorText(const std::exception_ptr &error, const QString &fallback);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> probeClients();
    QCoro::Task<> load(bool more);
    QCoro::Task<> loadSummary(int generation);
    QCoro::Task<> runUpdate(QString itemId, NativeInboxMutation mutation);
    bool recoverClientFilter(const std::exception_ptr &error, int generation);
    std::optional<QString> requestClientId() const;
    void clearFeed();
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
    std::optional<QString> m_updateError;
    std::optional<QString> m_nextBefore;
    std::optional<QString> m_focusId;
    QList<NativeInboxMutation> m_supportedActions;
    QSet<QString> m_pendingIds;
    bool m_summaryUnavailable = false;
    bool m_summaryLoading = false;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_unreadOnly = false;
    bool m_mutating = false;
    bool m_reloadPending = false;
    bool m_clientFilterReady = false;
    bool m_clientFilterSupported = false;
    int m_loadGeneration = 0;
    int m_clientFilterGeneration = 0;
    QTimer m_changeTimer;
};
