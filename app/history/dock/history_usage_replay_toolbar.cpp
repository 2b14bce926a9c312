/*
 * Builds the replay bar and keeps it in step with a replay controller. The constructor creates the
 * widgets once; setReplay then swaps the controller and timeline, and every change the controller
 * signals runs refresh, which reads the whole state again instead of tracking differences. User
 * actions go the other way, to the controller or to the callbacks in Inputs, and the bar redraws
 * when refresh next runs. Layout is separate from content: arrange places the main groups by the
 * bar's width, and placeClocks places the clocks by the width of the timeline box. Both remember
 * their last choice in an optional, so the first call lays out and later calls act only when the
 * choice flips.
 */
#include "app/history/dock/history_usage_replay_toolbar.h"

#include "app/history/controls/history_event_strip.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/controls/history_time_format.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/notifier.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These are sizes at a text scale of 1. The wide threshold and the clock width are multiplied by
// the text scale before use, while the strip inset is added unscaled.
constexpr int kWideFrom = 760;
constexpr int kClockWidth = 66;
constexpr int kStripInset = 10;

// The tooltip doubles as the accessible name, since the button shows an icon and no text that a
// screen reader could read.
QToolButton *transportButton(const QString &key, const QString &icon, const QString &tooltip,
                             QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(historyThemedIcon(icon, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setMinimumSize(44, 44);
    button->setAutoRaise(true);
    return button;
}

// The width is fixed so that the slider beside the label does not shift as the digits change. The
// text is set to plain so that nothing in it is read as markup.
QLabel *clockLabel(const QString &key, int width, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    return label;
}

} // namespace

// The order matters: applyLook and setReplay use widgets that build creates. Setting a null replay
// at the end runs refresh, so the panel starts hidden until a playable controller arrives.
HistoryUsageReplayToolbar::HistoryUsageReplayToolbar(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    build();
    applyLook();
    // After the theme hosts around it have taken the new theme.
    connect(&platformTheme(), &ChangeNotifier::changed, this, &HistoryUsageReplayToolbar::applyLook,
            Qt::QueuedConnection);
    setReplay(nullptr, std::nullopt);
}

void HistoryUsageReplayToolbar::applyLook()
{
    const HistoryLook look = HistoryLook::of(this);
    m_panel->setPalette(look.palette(m_panel->palette()));
    // The selector names the panel's object name, so the background applies to the panel and not
    // to its children. Renaming the panel in build without changing it here would lose the colour.
    m_panel->setStyleSheet(u"#history-usage-replay { background: %1; }"_s.arg(look.page.name())
                           + look.replayStyle());
}

void HistoryUsageReplayToolbar::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(u"history-usage-replay"_s);
    // Makes the plain QWidget paint the background that applyLook gives it in a style sheet.
    m_panel->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(m_panel);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    m_scope = new QLabel(m_panel);
    m_scope->setObjectName(u"history-replay-scope"_s);
    m_scope->setTextFormat(Qt::PlainText);
    m_scope->setWordWrap(true);
    // Caps the label at two lines and 4 px: with a line spacing of 17 px that is 38 px. A longer
    // label is cut off, but refresh also puts the full text in the tooltip.
    m_scope->setMaximumHeight(2 * m_scope->fontMetrics().lineSpacing() + 4);
    column->addWidget(m_scope);

    m_transport = new QWidget(m_panel);
    auto *transport = new QHBoxLayout(m_transport);
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(2);
    QToolButton *restart = transportButton(u"history-replay-restart"_s, u"replay"_s,
                                           u"Restart replay"_s, m_transport);
    // The controller pointer is a QPointer and clears itself when the controller is destroyed, so
    // each transport handler tests it at the moment of the click.
    connect(restart, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->restart();
    });
    QToolButton *previous = transportButton(u"history-replay-previous-record"_s, u"skip_previous"_s,
                                            u"Previous record"_s, m_transport);
    connect(previous, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stepBackward();
    });
    m_play = transportButton(u"history-replay-play"_s, u"play_arrow"_s, u"Play"_s, m_transport);
    m_play->setAutoRaise(false);
    // The radius is half the 44 px minimum size, which turns the button into a circle. Auto-raise
    // is off so that the button does not look flat until hovered.
    m_play->setStyleSheet(u"QToolButton { background: #00a2ff; border-radius: 22px; }"_s);
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (!m_controller)
            return;
        // The state is read from the controller at the click, not from the icon, so the button
        // cannot act on an outdated picture.
        if (m_controller->playing())
            m_controller->pause();
        else
            m_controller->play();
    });
    QToolButton *next = transportButton(u"history-replay-next-record"_s, u"skip_next"_s,
                                        u"Next record"_s, m_transport);
    connect(next, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stepForward();
    });
    m_speed = new QComboBox(m_transport);
    m_speed->setObjectName(u"history-replay-speed"_s);
    m_speed->setToolTip(u"Replay speed"_s);
    m_speed->setMinimumSize(56, 44);
    // The label drops needless decimals, so 2.0 reads "2×", while the item data keeps the double.
    // refresh finds the entry again by that double.
    for (const double speed : historyReplaySpeeds)
        m_speed->addItem(QString::number(speed) + u"×"_s, speed);
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so refresh
    // writing the speed back does not come round as a new request.
    connect(m_speed, &QComboBox::activated, this, [this](int index) {
        if (m_controller && index >= 0)
            m_controller->setSpeed(m_speed->itemData(index).toDouble());
    });
    // The casts give the braced list a single element type; without them it would mix button and
    // combo box pointers and not compile.
    for (QWidget *control : {static_cast<QWidget *>(restart), static_cast<QWidget *>(previous),
                             static_cast<QWidget *>(m_play), static_cast<QWidget *>(next),
                             static_cast<QWidget *>(m_speed)})
        transport->addWidget(control);

    m_timelineBox = new QWidget(m_panel);
    auto *timeline = new QVBoxLayout(m_timelineBox);
    timeline->setContentsMargins(0, 0, 0, 0);
    timeline->setSpacing(0);
    // Rounded up so that scaled text is not clipped: at a scale of 1.25, 66 px gives 82.5 and so
    // 83. The value is worked out once here, and placeClocks reuses it for its threshold and the
    // strip's margins.
    m_clockWidth = int(std::ceil(kClockWidth * CV::textScale(font())));
    m_clocks = new QGridLayout;
    m_clocks->setSpacing(0);
    // The middle column takes the spare width: it holds the slider in one row and the gap between
    // the clocks when they are stacked.
    m_clocks->setColumnStretch(1, 1);
    m_clock = clockLabel(u"history-replay-clock"_s, m_clockWidth, m_timelineBox);
    m_endClock = clockLabel(u"history-replay-end-clock"_s, m_clockWidth, m_timelineBox);
    m_slider = new HistoryReplaySlider(m_timelineBox);
    m_slider->setObjectName(u"history-replay-timeline"_s);
    timeline->addLayout(m_clocks);
    m_strip = new HistoryEventStrip(m_timelineBox);
    // The place is an index into the list that eventTimes gave at the last refresh, so the
    // receiver has to look it up in the same order.
    connect(m_strip, &HistoryEventStrip::picked, this, [this](int place) {
        if (m_inputs.onEventPicked)
            m_inputs.onEventPicked(place);
    });
    timeline->addWidget(m_strip);
    // Has to follow the creation of the strip, whose margins it sets, as well as the clocks and
    // the slider. No layout has been chosen yet, so this first call always places them.
    placeClocks();
    // The box can change width without the toolbar doing so, for instance when arrange moves it
    // from a row to a column, so its own resizes are watched.
    m_timelineBox->installEventFilter(this);

    m_options = new QToolButton(m_panel);
    m_options->setObjectName(u"history-replay-options"_s);
    m_options->setIcon(historyThemedIcon(u"more_vert"_s, 20));
    m_options->setIconSize(QSize(20, 20));
    m_options->setToolTip(u"Replay options and events"_s);
    m_options->setAccessibleName(m_options->toolTip());
    m_options->setAutoRaise(true);
    m_options->setMinimumSize(44, 44);
    connect(m_options, &QToolButton::clicked, this, &HistoryUsageReplayToolbar::openOptions);

    // Left without a layout here; arrange finds it by this object name and gives it a row or a
    // column. The name has to match the one used there.
    auto *top = new QWidget(m_panel);
    top->setObjectName(u"history-usage-replay-controls"_s);
    column->addWidget(top);

    // The legend keeps one fixed height and scrolls sideways when the bar is too narrow for it,
    // instead of pushing the panel taller.
    auto *legendScroll = new QScrollArea(m_panel);
    legendScroll->setObjectName(u"history-replay-legend-strip"_s);
    legendScroll->setWidgetResizable(true);
    legendScroll->setFrameShape(QFrame::NoFrame);
    legendScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legendScroll->setFixedHeight(32);
    legendScroll->setWidget(new HistoryReplayLegend(legendScroll));
    m_legend = legendScroll;
    column->addWidget(m_legend);
}

// One row from 760 px wide; below it the buttons wrap, centred, over the
// slider.
void HistoryUsageReplayToolbar::arrange()
{
    // The threshold grows with the text: at a scale of 1.5 the single row starts at 1140 px,
    // because larger clocks and labels need more room.
    const bool wide = width() >= kWideFrom * CV::textScale(font());
    // An unset m_wide equals neither true nor false, so the first call goes on to build a layout.
    // Later calls stop here unless the threshold has been crossed.
    if (m_wide == wide)
        return;
    m_wide = wide;
    auto *top = m_panel->findChild<QWidget *>(u"history-usage-replay-controls"_s);
    // The three groups are taken back to the panel before the old layout goes, so that neither the
    // layout nor the wrapping box of the narrow form still holds them when the new layout is
    // built.
    for (QWidget *child : {m_transport, m_timelineBox, static_cast<QWidget *>(m_options)})
        child->setParent(m_panel);
    // A widget holds one layout at a time, so the old one has to be deleted before another can be
    // installed. Deleting a layout leaves its widgets alive.
    delete top->layout();
    if (wide) {
        auto *row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(m_transport);
        row->addSpacing(12);
        // The stretch of 1 gives all spare width to the timeline; the buttons keep their natural
        // size.
        row->addWidget(m_timelineBox, 1);
        row->addWidget(m_options);
    } else {
        auto *column = new QVBoxLayout(top);
        column->setContentsMargins(0, 0, 0, 0);
        auto *buttons = new QWidget(top);
        auto *wrap = new CVWrapLayout(2, 2, buttons);
        wrap->setCentred(true);
        m_transport->setParent(buttons);
        m_options->setParent(buttons);
        wrap->addWidget(m_transport);
        wrap->addWidget(m_options);
        column->addWidget(buttons);
        column->addWidget(m_timelineBox);
    }
    // setParent hides a widget, so each group has to be shown again after the moves above.
    for (QWidget *child : {m_transport, m_timelineBox, static_cast<QWidget *>(m_options)})
        child->show();
}

// Either argument may be empty. A null controller hides the panel; a missing timeline leaves the
// bar working, with the activity spoken as unknown.
void HistoryUsageReplayToolbar::setReplay(HistoryReplayController *controller,
                                          std::optional<HistoryReplayTimeline> timeline)
{
    // Drops the link to the previous controller first, otherwise its changes would go on
    // triggering refresh. On the first call the connection is still empty and this does nothing.
    disconnect(m_changed);
    m_controller = controller;
    m_timeline = std::move(timeline);
    if (controller)
        m_changed = connect(controller, &HistoryReplayController::changed, this,
                            &HistoryUsageReplayToolbar::refresh);
    // Passes the member, because the parameter has just been moved from. The slider gets the new
    // controller before refresh asks it to follow.
    m_slider->setReplay(controller, m_timeline);
    refresh();
}

void HistoryUsageReplayToolbar::refresh()
{
    const bool shown = m_controller && m_controller->canPlay();
    // While the replay cannot play, the panel is hidden and nothing below runs, so the widgets
    // keep their old contents until it can play again.
    m_panel->setVisible(shown);
    if (!shown)
        return;
    arrange();
    HistoryReplayController &replay = *m_controller;
    // A selected range takes precedence over the full history, and each end falls back on its own.
    // With a range start but no range end, the span runs from that start to the end of the
    // history.
    const std::optional<HistoryInstant> start
        = replay.rangeStart() ? replay.rangeStart() : replay.historyStartTime();
    const std::optional<HistoryInstant> end
        = replay.rangeEnd() ? replay.rangeEnd() : replay.historyEndTime();
    m_scope->setVisible(replay.rangeStart().has_value());
    if (replay.rangeStart() && end) {
        const QString scope = replay.rangeLabel().value_or(u"Selected interval"_s) + u" · "_s
            + HistoryTimeFormat::_formatDateTime(*replay.rangeStart()) + u" – "_s
            + HistoryTimeFormat::_formatDateTime(*end);
        m_scope->setText(scope);
        m_scope->setToolTip(scope);
    }
    const std::optional<HistoryInstant> position = replay.position();
    m_clock->setText(position ? HistoryTimeFormat::_clock(*position) : QString());
    m_clock->setToolTip(position ? HistoryTimeFormat::_formatDateTime(*position) : QString());
    m_endClock->setText(end ? HistoryTimeFormat::_clock(*end) : QString());
    m_endClock->setToolTip(end ? HistoryTimeFormat::_formatDateTime(*end) : QString());
    m_slider->follow();
    m_slider->setAccessibleDescription(spokenPosition());
    // An empty optional means that no ticks are wanted, which hides the strip; an empty list still
    // shows it, without ticks. The strip also needs both ends to place the times between.
    const std::optional<QList<HistoryInstant>> times
        = m_inputs.eventTimes ? m_inputs.eventTimes() : std::nullopt;
    m_strip->setVisible(times && start && end);
    if (times && start && end)
        m_strip->setRecords(*times, *start, *end);
    const bool playing = replay.playing();
    m_play->setToolTip(playing ? u"Pause"_s : u"Play"_s);
    m_play->setAccessibleName(m_play->toolTip());
    m_play->setIcon(historyIcon(playing ? u"pause"_s : u"play_arrow"_s, Qt::white, 20));
    {
        const QSignalBlocker blocker(m_speed);
        // Signals are held back because this reflects the controller's speed and is no new choice.
        // A speed that is not in the list gives index -1, which leaves the box with no selection.
        m_speed->setCurrentIndex(m_speed->findData(replay.speed()));
    }
    m_legend->setVisible(m_showLegend);
}

QString HistoryUsageReplayToolbar::spokenPosition() const
{
    if (!m_controller || !m_controller->position())
        return {};
    const HistoryInstant position = *m_controller->position();
    const HistoryReplayActivityType activity
        = m_timeline ? m_timeline->activityAt(position) : HistoryReplayActivityType::unknown;
    return HistoryTimeFormat::_formatDateTime(position) + u", "_s
        + historyReplayActivityLabel(activity);
}

void HistoryUsageReplayToolbar::openOptions()
{
    if (!m_controller)
        return;
    HistoryReplayController &replay = *m_controller;
    // popup returns while the menu is still open, so the menu lives on the heap and deletes itself
    // on closing.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(220);
    menu->setMaximumWidth(340);
    // Adds one entry. A value in checked makes it a check item in that state; nullopt makes it a
    // plain command. It captures locals by reference, so it must not be kept beyond this method.
    const auto item
        = [&](const QString &key, const QString &text, std::optional<bool> checked) -> QAction * {
        QAction *action = menu->addAction(text);
        action->setObjectName(key);
        if (checked) {
            action->setCheckable(true);
            action->setChecked(*checked);
        }
        return action;
    };
    // The entries may be triggered after the controller has gone, so they hold a guarded pointer
    // instead of the reference used to fill the menu.
    const QPointer<HistoryReplayController> controller(m_controller);
    // The handler flips the controller's value as it is at the click, whatever the tick showed
    // when the menu opened. Loop does the same.
    connect(item(u"history-replay-skip-gaps"_s, u"Skip gaps"_s, replay.skipGaps()),
            &QAction::triggered, this, [controller] {
                if (controller)
                    controller->setSkipGaps(!controller->skipGaps());
            });
    connect(item(u"history-replay-loop"_s, u"Loop"_s, replay.loop()), &QAction::triggered, this,
            [controller] {
                if (controller)
                    controller->setLoop(!controller->loop());
            });
    // Without a callback this counts as off. Unlike the two toggles above, the handler sends the
    // opposite of the value read here, when the menu opened.
    const bool follow = m_inputs.followReplay && m_inputs.followReplay();
    connect(item(u"history-replay-follow"_s, u"Follow map"_s, follow), &QAction::triggered, this,
            [this, follow] {
                if (m_inputs.onFollowChanged)
                    m_inputs.onFollowChanged(!follow);
            });
    menu->addSeparator();
    connect(item(u"history-replay-go-time"_s, u"Go to time…"_s, std::nullopt), &QAction::triggered,
            this, [this] {
                if (m_inputs.onGoToTime)
                    m_inputs.onGoToTime();
            });
    QAction *previous = item(u"history-replay-previous-event"_s, u"Previous event"_s, std::nullopt);
    // Whether there is an event to jump to is asked once, as the menu is built; a missing callback
    // leaves the entry disabled.
    previous->setEnabled(m_inputs.hasPreviousEvent && m_inputs.hasPreviousEvent());
    connect(previous, &QAction::triggered, this, [this] {
        if (m_inputs.onPreviousEvent)
            m_inputs.onPreviousEvent();
    });
    QAction *nextEvent = item(u"history-replay-next-event"_s, u"Next event"_s, std::nullopt);
    nextEvent->setEnabled(m_inputs.hasNextEvent && m_inputs.hasNextEvent());
    connect(nextEvent, &QAction::triggered, this, [this] {
        if (m_inputs.onNextEvent)
            m_inputs.onNextEvent();
    });
    // Offered only while a range is selected, as there is otherwise nothing to widen.
    if (replay.rangeStart()) {
        QAction *full = item(u"history-replay-full-history"_s, u"Full history"_s, std::nullopt);
        full->setEnabled(bool(m_inputs.onFullHistory));
        connect(full, &QAction::triggered, this, [this] {
            if (m_inputs.onFullHistory)
                m_inputs.onFullHistory();
        });
    }
    menu->addSeparator();
    connect(item(u"history-replay-legend"_s, u"Show activity legend"_s, m_showLegend),
            &QAction::triggered, this, [this] {
                // The choice is kept in the toolbar, so it outlasts this menu and a change of
                // controller; refresh applies it to the legend.
                m_showLegend = !m_showLegend;
                refresh();
            });
    menu->popup(m_options->mapToGlobal(QPoint(0, m_options->height())));
}

bool HistoryUsageReplayToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it still goes on to the box, whose own layout needs it.
    if (watched == m_timelineBox && event->type() == QEvent::Resize)
        placeClocks();
    return QWidget::eventFilter(watched, event);
}

void HistoryUsageReplayToolbar::placeClocks()
{
    // Stacks the clocks once the slider would get under 100 px: with 66 px clocks that is a box
    // narrower than 232 px.
    const bool stacked = m_timelineBox->width() < 2 * m_clockWidth + 100;
    if (stacked == m_clocksStacked)
        return;
    m_clocksStacked = stacked;
    // The items are taken out of the grid first, because they change cells and the slider changes
    // its span. The widgets themselves stay alive.
    for (QWidget *widget : {static_cast<QWidget *>(m_clock), static_cast<QWidget *>(m_slider),
                            static_cast<QWidget *>(m_endClock)})
        m_clocks->removeWidget(widget);
    m_clocks->addWidget(m_clock, 0, 0);
    if (stacked) {
        m_clocks->addWidget(m_endClock, 0, 2);
        m_clocks->addWidget(m_slider, 1, 0, 1, 3);
    } else {
        m_clocks->addWidget(m_slider, 0, 1);
        m_clocks->addWidget(m_endClock, 0, 2);
    }
    // Lines the ticks up with the slider. Beside 66 px clocks the inset is 76 px on each side;
    // under stacked clocks the slider spans the full width and 10 px remain.
    const int inset = (stacked ? 0 : m_clockWidth) + kStripInset;
    m_strip->setContentsMargins(inset, 0, inset, 0);
}

void HistoryUsageReplayToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden bar is not rearranged; refresh calls arrange when the replay becomes playable,
    // which catches up with any resize missed here.
    if (m_controller && m_controller->canPlay())
        arrange();
}
