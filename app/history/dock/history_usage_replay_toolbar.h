#pragma once

#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_replay_activity.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class HistoryEventStrip;
class HistoryReplayLegend;
class HistoryReplaySlider;
class QBoxLayout;
class QGridLayout;
class QComboBox;
class QLabel;
class QToolButton;

// The compact replay bar under the usage graph: the transport buttons and
// speed, the banded slider between the clocks and a menu of the options,
// jumps and the legend. It drives the controller and reaches the screen
// through the callbacks; it reads everything again on each change of the
// controller and is empty while the replay cannot play.
class HistoryUsageReplayToolbar : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        std::function<bool()> followReplay;
        std::function<void(bool)> onFollowChanged;
        std::function<void()> onGoToTime;
        // The jumps, and whether each has somewhere to go now.
        std::function<bool()> hasPreviousEvent;
        std::function<void()> onPreviousEvent;
        std::function<bool()> hasNextEvent;
        std::function<void()> onNextEvent;
        std::function<void()> onFullHistory;
        // The times of the records matching the event filters, while any is on.
        std::function<std::optional<QList<HistoryInstant>>()> eventTimes;
        // A tick tapped: its place in eventTimes().
        std::function<void(int)> onEventPicked;
    };

    explicit HistoryUsageReplayToolbar(Inputs inputs, QWidget *parent = nullptr);

    void setReplay(HistoryReplayController *controller,
                   std::optional<HistoryReplayTimeline> timeline);
    // The filters or the follow setting changed.
    void refresh();
    // The slider's spoken value: the position and its activity.
    QString spokenPosition() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // The panel in the colours of the app's theme, as the page around it.
    void applyLook();
    void arrange();
    // The clocks over the slider where beside it they would leave it under
    // 100 px.
    void placeClocks();
    void openOptions();

    Inputs m_inputs;
    QPointer<HistoryReplayController> m_controller;
    std::optional<HistoryReplayTimeline> m_timeline;
    QMetaObject::Connection m_changed;
    bool m_showLegend = false;
    std::optional<bool> m_wide;
    std::optional<bool> m_clocksStacked;
    int m_clockWidth = 0;

    QWidget *m_panel = nullptr;
    QLabel *m_scope = nullptr;
    QWidget *m_transport = nullptr;
    QWidget *m_timelineBox = nullptr;
    QToolButton *m_options = nullptr;
    QBoxLayout *m_row = nullptr;
    QToolButton *m_play = nullptr;
    QComboBox *m_speed = nullptr;
    QGridLayout *m_clocks = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_endClock = nullptr;
    HistoryReplaySlider *m_slider = nullptr;
    HistoryEventStrip *m_strip = nullptr;
    QWidget *m_legend = nullptr;
};
