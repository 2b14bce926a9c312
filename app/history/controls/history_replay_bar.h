#pragma once

#include "app/history/controls/history_event_filter_state.h"
#include "app/history/records/asset_history_window.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_replay_activity.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class HistoryChip;
class HistoryEventStrip;
class HistoryReplayLegend;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// The slider over the replay interval, painted with the activity bands: 0
// to 1 of the interval; pressing or dragging pauses the replay and seeks.
class HistoryReplaySlider : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryReplaySlider(QWidget *parent = nullptr);

    void setReplay(HistoryReplayController *controller,
                   std::optional<HistoryReplayTimeline> timeline);
    double value() const { return m_value; }
    // The track's left and right inset: where 0 and 1 lie.
    static constexpr int kInset = 12;

    // Called on each change of the controller.
    void follow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void seekTo(double x);

    QPointer<HistoryReplayController> m_controller;
    std::optional<HistoryReplayTimeline> m_timeline;
    double m_value = 0;
};

// The replay bar under the history map: the range line, the clocks around
// the slider, the event strip while filters are active, the band legend,
// the transport row (restart, steps, play or pause, speed, "Skip gaps",
// "Loop", "Follow") and the navigation row ("Go to time", event jumps,
// "Full history"). It reads the controller on each change; a tick costs
// nothing proportional to the history. Empty (hidden) while there is
// nothing to replay, or a trip is selected that the controller did not take
// as its range.
class HistoryReplayBar : public QWidget
{
    Q_OBJECT
public:
    // `filters` is the screen's event filter state, read through `inputs`.
    HistoryReplayBar(HistoryEventFilterState &filters,
                     std::function<HistoryEventFilterInputs()> inputs, QWidget *parent = nullptr);
    ~HistoryReplayBar() override;

    // A new history's controller and bands (none: nothing loaded). The bar
    // never owns them.
    void setReplay(HistoryReplayController *controller,
                   std::optional<HistoryReplayTimeline> timeline);
    HistoryReplayController *controller() const { return m_controller; }
    void setFollow(bool follow);
    bool follow() const { return m_follow; }
    // Whether a trip is selected: without a range the bar then hides.
    void setTripSelected(bool selected);
    // The filters or the selection changed: the strip and jumps follow.
    void refresh();

    // Whether the bar shows at all (see the class comment).
    bool available() const;
    // "Go to time": pauses and opens the dialog; a moment chosen while this
    // bar and its controller stay seeks there.
    void _goToReplayTime();
    // The event jumps: the replay's own events without a filter, else the
    // matching records; and whether each has somewhere to go.
    void previousEvent();
    void nextEvent();
    bool hasPreviousEvent() const;
    bool hasNextEvent() const;

Q_SIGNALS:
    void followChanged(bool follow);
    // An event jump or a tap on the strip picked this record (its place in
    // the history's records); the screen selects it.
    void recordPicked(int record);
    // "Full history": the screen leaves the trip or range.
    void fullHistoryRequested();

private:
    void build();
    // The panel in the colours of the app's theme, as the page around it.
    void applyLook();
    void sync();
    std::optional<std::pair<HistoryInstant, HistoryInstant>> interval() const;

    HistoryEventFilterState &m_filters;
    std::function<HistoryEventFilterInputs()> m_inputs;
    QPointer<HistoryReplayController> m_controller;
    std::optional<HistoryReplayTimeline> m_timeline;
    QMetaObject::Connection m_changed;
    bool m_follow = true;
    bool m_tripSelected = false;

    QLabel *m_scope = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_endClock = nullptr;
    HistoryReplaySlider *m_slider = nullptr;
    HistoryEventStrip *m_strip = nullptr;
    QWidget *m_stripRow = nullptr;
    HistoryReplayLegend *m_legend = nullptr;
    QToolButton *m_play = nullptr;
    QComboBox *m_speed = nullptr;
    HistoryChip *m_skipGaps = nullptr;
    HistoryChip *m_loop = nullptr;
    HistoryChip *m_followChip = nullptr;
    QPushButton *m_previousEvent = nullptr;
    QPushButton *m_nextEvent = nullptr;
    QPushButton *m_fullHistory = nullptr;
};

// The band legend: a swatch and a label per activity type, wrapping.
class HistoryReplayLegend : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryReplayLegend(QWidget *parent = nullptr);
};

// A Material icon as a QIcon of `size` logical pixels.
QIcon historyIcon(const QString &name, const QColor &colour, int size = 20);
