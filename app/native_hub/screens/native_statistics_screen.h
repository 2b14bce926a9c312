#pragma once

#include "app/native_hub/screens/native_statistics_feed.h"
#include "app/native_hub/screens/statistics_charts.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class CVIconButton;
class QScrollArea;
class QVBoxLayout;
class QDialog;

// What the statistics screen hands back: an event's asset to show.
struct NativeStatisticsNavigation
{
    NativeHubAction action;
    QString assetName;
    QDateTime occurredAt;
};

// "Alert statistics" of one inbox alert: its filters and the report of
// figures, charts and the paged event timeline. It leaves with a
// navigation through `onNavigate`, or through `onClose` once the inbox that
// opened it moved on.
class NativeStatisticsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        NativeStatisticsFeed::Inputs feed;
        std::function<void(const NativeStatisticsNavigation &)> onNavigate;
        std::function<void()> onClose;
    };

    explicit NativeStatisticsScreen(Inputs inputs, QWidget *parent = nullptr);
    ~NativeStatisticsScreen() override;

    NativeStatisticsFeed &feed() { return *m_feed; }

private:
    void rebuild();
    QWidget *section(const QString &title, const QList<QWidget *> &children);
    QWidget *failureCard(const QString &message, std::function<void()> retry);
    QWidget *filters();
    QWidget *expandable(const QString &key, const QString &title, QWidget *content);
    QList<QWidget *> sections(const NativeNotificationStatistics &statistics);
    QWidget *metrics(const QList<std::pair<QString, QString>> &pairs);
    QWidget *engagement(const NativeNotificationStatistics &statistics);
    QWidget *delivery(const NativeNotificationStatistics &statistics);
    QWidget *timelineRow(const NativeStatisticsTimelineItem &entry);
    QWidget *seriesChart(const QString &key, QList<StatisticsChartPoint> points, bool bars,
                         const QString &label, std::optional<double> maximum);
    QString stamp(const QDateTime &time) const;
    void rangeChosen(const QString &range);
    void close();

    Inputs m_inputs;
    NativeStatisticsFeed *m_feed = nullptr;
    CVIconButton *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QDialog> m_rangeDialog;
    // The charts' tapped points, kept over rebuilds.
    QHash<QString, int> m_chartSelections;
    std::optional<std::pair<int, int>> m_heatmapSelection;
    // Expanded tiles, kept over rebuilds.
    QSet<QString> m_expanded;
    bool m_left = false;
};
