#pragma once

#include "app/gauges/model/gauge_value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// What an open details sheet shows: a reading at a moment, and whether it
// still comes from the view's current data.
struct GaugeDetailSnapshot
{
    GaugeValue value;
    HistoryInstant now;
    bool live = true;
};

// The two sheets differ in their rows: the tiles' lists "Recorded" and
// "Received" always, the compact list's only the times a reading has.
enum class GaugeDetailsStyle { tiles, compact };

// The rows of a details sheet as label and value, top to bottom.
QList<std::pair<QString, QString>> gaugeDetailRows(const GaugeDetailSnapshot &snapshot,
                                                   GaugeDetailsStyle style);

// The content of a details sheet: the label and a close button, the value,
// the paused note and the rows; rebuilt from its follower's snapshot.
class GaugeDetailsView : public QWidget
{
    Q_OBJECT

public:
    GaugeDetailsView(GaugeDetailSnapshot snapshot, GaugeDetailsStyle style,
                     QWidget *parent = nullptr);
    void setSnapshot(GaugeDetailSnapshot snapshot);
    const GaugeDetailSnapshot &snapshot() const { return m_snapshot; }

private:
    void rebuild();

    GaugeDetailSnapshot m_snapshot;
    GaugeDetailsStyle m_style;
    QVBoxLayout *m_column = nullptr;
};

// One details sheet at a time for a gauge view, following the view's new
// readings after each frame (several rebuilds in a frame make one refresh)
// and freezing, "Updates paused", when the gauge leaves or the view goes.
class GaugeDetailsFollower : public QObject
{
    Q_OBJECT

public:
    GaugeDetailsFollower(QWidget *view, GaugeDetailsStyle style);
    ~GaugeDetailsFollower() override;

    // Opens the sheet unless one is open; completes when it closes.
    void show(const GaugeValue &value, HistoryInstant now);
    // The view's new readings.
    void follow(const QList<GaugeValue> &values, HistoryInstant now);
    bool open() const { return m_open; }
    // The open sheet's content, for tests.
    GaugeDetailsView *sheet() const { return m_sheet; }

private:
    void refresh();

    QPointer<QWidget> m_view;
    GaugeDetailsStyle m_style;
    bool m_open = false;
    bool m_refreshPending = false;
    QPointer<GaugeDetailsView> m_sheet;
    QList<GaugeValue> m_values;
    HistoryInstant m_now;
};
