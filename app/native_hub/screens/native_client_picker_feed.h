#pragma once

#include "app/native_hub/native_hub_api.h"

#include <QObject>
#include <QTimer>

#include <optional>

// The client picker's list without widgets: the notification clients that
// match a search text, 50 a page by offset, reloaded 250 ms after the last
// edit. Results of an older search or of a closed picker are dropped.
class NativeClientPickerFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDebounce {250};

    NativeClientPickerFeed(NativeHubApi api, std::optional<NativeNotificationClientsPage> firstPage,
                           QObject *parent = nullptr);
    ~NativeClientPickerFeed() override;

    // Shows the first page it was given, or asks for one.
    void start();
    void setQuery(const QString &text);
    // The first page for the current text again.
    void reload();
    void loadMore();

    const QList<NativeNotificationClient> &clients() const { return m_clients; }
    bool hasMore() const { return m_nextOffset.has_value(); }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString> &error() const { return m_error; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(bool more);

    NativeHubApi m_api;
    std::optional<NativeNotificationClientsPage> m_firstPage;
    QString m_query;
    QList<NativeNotificationClient> m_clients;
    std::optional<int> m_nextOffset;
    std::optional<QString> m_error;
    int m_generation = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    QTimer m_debounce;
};
