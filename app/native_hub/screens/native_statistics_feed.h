#pragma once

#include "app/native_hub/native_hub_api.h"
#include "toolkit/widgets/notifier.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

// The alert statistics screen's state without widgets: its filters, the
// report of the last full load and the event timeline paged onto it. It
// lives while the inbox's `active` flag is true; once that turns false it
// drops all work and asks to be closed.
class NativeStatisticsFeed : public QObject
{
    Q_OBJECT
public:
    struct Inputs
    {
        NativeHubApi api;
        NativeNotificationStatisticsAction action;
        // The inbox's client, or "all".
        QString clientId = QStringLiteral("all");
        QString clientLabel = QStringLiteral("All clients");
        QPointer<ValueNotifier<bool>> active;
    };

    explicit NativeStatisticsFeed(Inputs inputs, QObject *parent = nullptr);
    ~NativeStatisticsFeed() override;

    // The first full load.
    void start();
    // A full reload (Refresh, Try again, a filter change).
    void reload();
    // The next timeline page.
    void loadMore();
    void setScope(const QString &scope);
    void setRange(const QString &range);
    // A custom range of calendar days, refused with its message when it
    // spans 90 days or more.
    std::optional<QString> setCustomRange(QDate from, QDate to);
    void setClock(const QString &clock);
    void setRepeatGap(int minutes);

    const Inputs &inputs() const { return m_inputs; }
    bool isActive() const;
    bool closed() const { return m_closed; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    int generation() const { return m_generation; }
    const std::optional<NativeNotificationStatistics> &statistics() const { return m_statistics; }
    const QList<NativeStatisticsTimelineItem> &timeline() const { return m_timeline; }
    const std::optional<QString> &nextBefore() const { return m_nextBefore; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<QString> &moreError() const { return m_moreError; }
    const QMap<QDateTime, QString> &timeLabels() const { return m_timeLabels; }
    const QString &scope() const { return m_scope; }
    const QString &range() const { return m_range; }
    const QString &clock() const { return m_clock; }
    const std::optional<QString> &timezone() const { return m_timezone; }
    const std::optional<QString> &from() const { return m_from; }
    const std::optional<QString> &to() const { return m_to; }
    int repeatGapMinutes() const { return m_repeatGapMinutes; }
    // The platform's today, else the local date.
    QDate today() const;
    // Whether the timeline still shows this event.
    bool showsEvent(const QString &eventId) const;

    // The query for the current filters; with a cursor, pinned to the
    // report's moment.
    NativeStatisticsQuery query(const std::optional<QString> &before) const;

    // The text a failed load shows.
    static QString errorText(const std::exception_ptr &error);

Q_SIGNALS:
    void changed();
    // The inbox moved on: the screen and its dialogs leave.
    void closeRequested();

private:
    QCoro::Task<> load(bool more);
    void activeChanged();

    Inputs m_inputs;
    std::optional<NativeNotificationStatistics> m_statistics;
    QList<NativeStatisticsTimelineItem> m_timeline;
    std::optional<QString> m_nextBefore;
    std::optional<QString> m_loadError;
    std::optional<QString> m_moreError;
    QString m_scope = QStringLiteral("asset");
    QString m_range = QStringLiteral("30d");
    QString m_clock = QStringLiteral("occurrence");
    std::optional<QString> m_timezone;
    std::optional<QString> m_from;
    std::optional<QString> m_to;
    std::optional<QString> m_today;
    int m_repeatGapMinutes = 30;
    int m_generation = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_closed = false;
    QSet<QString> m_usedCursors;
    QMap<QDateTime, QString> m_timeLabels;
};
