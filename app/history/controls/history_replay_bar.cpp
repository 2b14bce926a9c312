/*
 * Builds the replay controls and keeps them in step with a HistoryReplayController. A click, drag
 * or key press calls the controller, whose changed signal runs sync(), which writes the state back
 * into the clocks, slider, strip and buttons. The signals of the speed box and chips are blocked
 * during that write. The event filters decide whether an event jump moves the controller itself or
 * goes out as recordPicked for the screen to act on. setReplay() has to supply both a controller
 * and a timeline before the bar shows.
 */
#include "app/history/controls/history_replay_bar.h"

#include "app/history/controls/history_chip.h"
#include "app/history/controls/history_event_strip.h"
#include "app/history/controls/history_go_to_time.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_time_format.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_replay_activity.h"
#include "app/history/replay/history_replay_track.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/notifier.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The slider's plain track while it has no timeline to paint. The top byte is the alpha, here
// fully opaque.
const QColor kEmptyTrack = QColor::fromRgba(0xFF374151);

// Rounds to a whole number and adds the multiplication sign, so 4.0 reads "4×". The speed box
// keeps the exact double as item data, so the label is never parsed back.
QString speedLabel(double speed)
{
    return QString::number(qRound64(speed)) + QChar(0x00D7);
}

// A row of controls that wraps onto more runs where the width ends, so that
// a narrow map column makes the bar taller instead of hiding controls.
QWidget *wrappingRow(std::initializer_list<QWidget *> controls, bool centred)
{
    // Made without a parent: the column layout in build() adopts the row, and with it the
    // controls.
    auto *row = new QWidget;
    auto *layout = new CVWrapLayout(12, 6, row);
    layout->setCentred(centred);
    for (QWidget *control : controls)
        layout->addWidget(control);
    return row;
}

// The key becomes the object name, by which style sheets and lookups can find the button. The text
// stays visible, so no tooltip or accessible name is set here.
QPushButton *outlinedButton(const QString &text, const QString &icon, const QString &key)
{
    auto *button = new QPushButton(historyThemedIcon(icon, 18), text);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The button shows no text, so the tooltip doubles as the accessible name that screen readers
// speak.
QToolButton *iconButton(const QString &icon, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setIcon(historyThemedIcon(icon, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Draws the glyph twice, for normal and double density screens: size 20 gives pixmaps of 20 and 40
// pixels a side. The colour is fixed at this moment, so a caller that needs another colour has to
// ask for a new icon.
QIcon historyIcon(const QString &name, const QColor &colour, int size)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // With the ratio set, the painter works in logical pixels, so the same rectangle fills
        // both pixmaps.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
        // Painting has to end before the pixmap is shared with the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The entries are made once from the fixed list of activity types. The bar merely shows or hides
// the whole legend as a timeline comes and goes.
HistoryReplayLegend::HistoryReplayLegend(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("history-replay-legend"));
    auto *row = new CVWrapLayout(12, 4, this);
    row->setCentred(true);
    for (const HistoryReplayActivityType type : historyReplayActivityTypes) {
        const QString label = historyReplayActivityLabel(type);
        auto *item = new QWidget;
        item->setToolTip(label);
        auto *itemRow = new QHBoxLayout(item);
        itemRow->setContentsMargins(0, 0, 0, 0);
        itemRow->setSpacing(5);
        // Outlined and labelled by the replay panel's sheet.
        auto *swatch = new QLabel;
        swatch->setObjectName(QStringLiteral("history-replay-swatch"));
        swatch->setFixedSize(10, 10);
        // name() writes the colour as #rrggbb without its alpha, so the swatch is opaque.
        swatch->setStyleSheet(QStringLiteral("background: %1;")
                                  .arg(QColor::fromRgba(historyReplayActivityColour(type)).name()));
        auto *text = new QLabel(label);
        text->setObjectName(QStringLiteral("history-replay-legend-label"));
        text->setTextFormat(Qt::PlainText);
        itemRow->addWidget(swatch);
        itemRow->addWidget(text);
        row->addWidget(item);
    }
}

HistoryReplaySlider::HistoryReplaySlider(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("history-replay-timeline"));
    // Tab and click both give the slider the focus, which the arrow keys in keyPressEvent() need.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The slider makes no connection to the controller: the bar's sync() has to call follow() after
// each change. The controller is held weakly and reads as null once it is destroyed.
void HistoryReplaySlider::setReplay(HistoryReplayController *controller,
                                    std::optional<HistoryReplayTimeline> timeline)
{
    m_controller = controller;
    m_timeline = std::move(timeline);
    follow();
}

void HistoryReplaySlider::follow()
{
    // Clamping keeps the handle on the track, and without a controller it rests at the left end.
    m_value = m_controller ? std::clamp(m_controller->progress(), 0.0, 1.0) : 0.0;
    if (m_controller && m_controller->position()) {
        QString activity;
        if (m_timeline)
            activity
                = historyReplayActivityLabel(m_timeline->activityAt(*m_controller->position()));
        // The handle's place is only painted, so the moment and its activity are also given as
        // text for screen readers.
        setAccessibleDescription(HistoryTimeFormat::_formatDateTime(*m_controller->position())
                                 + QStringLiteral(", ") + activity);
    }
    update();
}

void HistoryReplaySlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the focus ring at both ends: its radius of 11 plus half its 2 px
    // pen makes 12, which is kInset. A slider 300 px wide has its track from 12 to 288.
    const QRectF track(kInset, height() / 2.0 - 4, width() - 2 * kInset, 8);
    if (m_timeline) {
        // Either end may be unknown and is then handed on as an empty optional.
        const auto start = m_controller ? m_controller->startTime() : std::nullopt;
        const auto end = m_controller ? m_controller->endTime() : std::nullopt;
        HistoryReplayTrackShape(*m_timeline, start, end).paint(painter, track, layoutDirection());
    } else {
        QPainterPath path;
        path.addRoundedRect(track, 4, 4);
        painter.fillPath(path, kEmptyTrack);
    }
    // The inverse of seekTo(): with a track from 12 to 288, a value of 0.25 puts the handle at 12
    // + 276 × 0.25 = 81.
    const double x = track.left() + track.width() * m_value;
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(x, height() / 2.0), 7, 7);
    if (hasFocus()) {
        painter.setPen(QPen(CV::withAlpha(palette().color(QPalette::WindowText), 0.47), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x, height() / 2.0), 11, 11);
    }
}

void HistoryReplaySlider::mousePressEvent(QMouseEvent *event)
{
    if (!m_controller)
        return;
    // Pausing comes first, so that playback does not carry the position on from the place just
    // pressed. The handle itself moves when the controller's change comes back through follow().
    m_controller->pause();
    seekTo(event->position().x());
}

// A left drag begins with a press, which has already paused the replay, so this just seeks.
void HistoryReplaySlider::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        seekTo(event->position().x());
}

void HistoryReplaySlider::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, which leaves them for the parent widget to handle.
    if (!m_controller || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_controller->pause();
    // One hundredth of the interval for each press, so 36 seconds in an hour's replay. The clamp
    // below stops a step from 0.995 at 1.
    const double step = event->key() == Qt::Key_Left ? -0.01 : 0.01;
    m_controller->seekProgress(std::clamp(m_value + step, 0.0, 1.0));
}

// Turns a widget x into progress. On a slider 300 px wide, x = 81 gives (81 - 12) / 276 = 0.25,
// and a press inside the left inset gives 0.
void HistoryReplaySlider::seekTo(double x)
{
    if (!m_controller)
        return;
    // At least 1, so that a slider no wider than its two insets does not divide by zero.
    const double width = std::max(1.0, double(this->width() - 2 * kInset));
    m_controller->seekProgress(std::clamp((x - kInset) / width, 0.0, 1.0));
}

// The filter state is kept by reference and must outlive the bar. The inputs function is called
// anew whenever the records are needed, so its result is never stored.
HistoryReplayBar::HistoryReplayBar(HistoryEventFilterState &filters,
                                   std::function<HistoryEventFilterInputs()> inputs,
                                   QWidget *parent)
    : QWidget(parent)
    , m_filters(filters)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("history-replay-bar"));
    setAutoFillBackground(true);
    // This must come first, because applyLook() and sync() use the widgets it makes. The closing
    // sync() then hides the bar, as there is no controller yet.
    build();
    applyLook();
    // After the theme hosts around it have taken the new theme.
    connect(&platformTheme(), &ChangeNotifier::changed, this, &HistoryReplayBar::applyLook,
            Qt::QueuedConnection);
    sync();
}

// Runs once at construction and again after each theme change. The chips are told separately
// whether the panel behind them is dark.
void HistoryReplayBar::applyLook()
{
    const HistoryLook look = HistoryLook::of(this);
    setPalette(look.palette(palette()));
    setStyleSheet(look.replayStyle());
    for (HistoryChip *chip : {m_skipGaps, m_loop, m_followChip})
        chip->setOnDarkPanel(look.dark);
}

HistoryReplayBar::~HistoryReplayBar() = default;

// Called once, from the constructor. The layouts hand the widgets to the bar as children, so Qt
// deletes them with it.
void HistoryReplayBar::build()
{
    // Both clocks get the same fixed width, so the slider does not shift as the digits change. It
    // grows with the text: at a scale of 1.5 it is 99 px.
    const int clockWidth = int(std::ceil(66 * CV::textScale(font())));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    m_scope = new QLabel;
    m_scope->setObjectName(QStringLiteral("history-replay-scope"));
    m_scope->setTextFormat(Qt::PlainText);
    column->addWidget(m_scope);

    auto *time = new QHBoxLayout;
    // The strip's inset below counts no gap between clock and slider, so spacing here would put
    // the strip out of line with the track.
    time->setSpacing(0);
    m_clock = new QLabel;
    m_clock->setFixedWidth(clockWidth);
    m_slider = new HistoryReplaySlider;
    m_endClock = new QLabel;
    m_endClock->setFixedWidth(clockWidth);
    m_endClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time->addWidget(m_clock);
    time->addWidget(m_slider, 1);
    time->addWidget(m_endClock);
    column->addLayout(time);

    m_stripRow = new QWidget;
    auto *stripLayout = new QHBoxLayout(m_stripRow);
    // Lines the strip's ends up with 0 and 1 on the slider's track: with 66 px clocks, 78 px on
    // each side.
    const int stripInset = clockWidth + HistoryReplaySlider::kInset;
    stripLayout->setContentsMargins(stripInset, 0, stripInset, 0);
    m_strip = new HistoryEventStrip;
    stripLayout->addWidget(m_strip);
    // The strip reports a place among the matching records, while recordPicked carries a place in
    // the whole history. If records 4, 9 and 15 match, place 1 emits 9. A place outside the
    // current list is dropped.
    connect(m_strip, &HistoryEventStrip::picked, this, [this](int place) {
        const QList<int> &matching = m_filters._matchingRecords(m_inputs());
        if (place >= 0 && place < matching.size())
            Q_EMIT recordPicked(matching[place]);
    });
    column->addWidget(m_stripRow);

    m_legend = new HistoryReplayLegend;
    column->addWidget(m_legend);

    QToolButton *restart = iconButton(QStringLiteral("replay"), QStringLiteral("Restart replay"));
    restart->setObjectName(QStringLiteral("history-replay-restart"));
    // The buttons outlive any one controller, so each handler checks that there is one now.
    connect(restart, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->restart();
    });
    QToolButton *back
        = iconButton(QStringLiteral("skip_previous"), QStringLiteral("Previous record"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stepBackward();
    });
    m_play = new QToolButton;
    m_play->setObjectName(QStringLiteral("history-replay-play"));
    m_play->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_play->setCursor(Qt::PointingHandCursor);
    // The play button has its own sheet with fixed colours, the same in every theme, which is why
    // sync() draws its icon in plain white.
    m_play->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; background: #00A2FF; border-radius: 16px; padding: 6px 16px;"
        " font-weight: 600; } QToolButton:hover { background: #1AB0FF; }"));
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (!m_controller)
            return;
        if (m_controller->playing())
            m_controller->pause();
        else
            m_controller->play();
    });
    QToolButton *forward = iconButton(QStringLiteral("skip_next"), QStringLiteral("Next record"));
    connect(forward, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stepForward();
    });
    m_speed = new QComboBox;
    m_speed->setObjectName(QStringLiteral("history-replay-speed"));
    m_speed->setAccessibleName(QStringLiteral("Replay speed"));
    // The item data holds the exact speed that sync() looks up again with findData().
    for (const double speed : historyReplaySpeeds)
        m_speed->addItem(speedLabel(speed), speed);
    // activated comes from a choice by the user and not from setCurrentIndex(), so sync() does not
    // send the speed back to the controller.
    connect(m_speed, &QComboBox::activated, this, [this](int index) {
        if (m_controller && index >= 0)
            m_controller->setSpeed(m_speed->itemData(index).toDouble());
    });
    m_skipGaps = new HistoryChip(QStringLiteral("Skip gaps"));
    m_loop = new HistoryChip(QStringLiteral("Loop"));
    m_loop->setObjectName(QStringLiteral("history-replay-loop"));
    m_followChip = new HistoryChip(QStringLiteral("Follow"));
    for (HistoryChip *chip : {m_skipGaps, m_loop, m_followChip})
        chip->setCheckable(true);
    m_followChip->setChecked(m_follow);
    connect(m_skipGaps, &HistoryChip::clicked, this, [this](bool on) {
        if (m_controller)
            m_controller->setSkipGaps(on);
    });
    connect(m_loop, &HistoryChip::clicked, this, [this](bool on) {
        if (m_controller)
            m_controller->setLoop(on);
    });
    // The click is what announces the change. setFollow() stays silent, so the screen can call it
    // without hearing its own change back.
    connect(m_followChip, &HistoryChip::clicked, this, [this](bool on) {
        setFollow(on);
        Q_EMIT followChanged(on);
    });
    column->addWidget(wrappingRow(
        {restart, back, m_play, forward, m_speed, m_skipGaps, m_loop, m_followChip}, true));

    QPushButton *goTo = outlinedButton(QStringLiteral("Go to time"), QStringLiteral("schedule"),
                                       QStringLiteral("history-replay-go-time"));
    connect(goTo, &QPushButton::clicked, this, &HistoryReplayBar::_goToReplayTime);
    m_previousEvent = outlinedButton(QStringLiteral("Previous event"), QStringLiteral("first_page"),
                                     QStringLiteral("history-replay-previous-event"));
    connect(m_previousEvent, &QPushButton::clicked, this, &HistoryReplayBar::previousEvent);
    m_nextEvent = outlinedButton(QStringLiteral("Next event"), QStringLiteral("last_page"),
                                 QStringLiteral("history-replay-next-event"));
    connect(m_nextEvent, &QPushButton::clicked, this, &HistoryReplayBar::nextEvent);
    m_fullHistory = new QPushButton(historyThemedIcon(QStringLiteral("clear"), 18),
                                    QStringLiteral("Full history"));
    m_fullHistory->setObjectName(QStringLiteral("history-replay-full-history"));
    m_fullHistory->setFlat(true);
    connect(m_fullHistory, &QPushButton::clicked, this, &HistoryReplayBar::fullHistoryRequested);
    column->addWidget(wrappingRow({goTo, m_previousEvent, m_nextEvent, m_fullHistory}, false));
}

// Replaces the history being replayed, and a null controller empties the bar. The slider gets its
// own copy of the timeline, while the bar keeps one for available().
void HistoryReplayBar::setReplay(HistoryReplayController *controller,
                                 std::optional<HistoryReplayTimeline> timeline)
{
    // Without this the earlier controller, if it still lives, would go on triggering sync(). On
    // the first call the connection is empty and nothing happens.
    disconnect(m_changed);
    m_controller = controller;
    m_timeline = std::move(timeline);
    if (controller)
        m_changed
            = connect(controller, &HistoryReplayController::changed, this, &HistoryReplayBar::sync);
    m_slider->setReplay(controller, m_timeline);
    m_legend->setVisible(m_timeline.has_value());
    sync();
}

void HistoryReplayBar::setFollow(bool follow)
{
    m_follow = follow;
    // Setting the chip from code must not look like a click by the user.
    const QSignalBlocker blocker(m_followChip);
    m_followChip->setChecked(follow);
}

void HistoryReplayBar::setTripSelected(bool selected)
{
    m_tripSelected = selected;
    sync();
}

void HistoryReplayBar::refresh()
{
    sync();
}

// Needs a controller that can play and a timeline. A selected trip must also have become the
// controller's range, or the bar would replay something other than the trip on screen.
bool HistoryReplayBar::available() const
{
    if (!m_controller || !m_controller->canPlay() || !m_timeline)
        return false;
    return !(m_tripSelected && !m_controller->rangeStart());
}

std::optional<std::pair<HistoryInstant, HistoryInstant>> HistoryReplayBar::interval() const
{
    return HistoryEventFilterState::replayInterval(m_controller);
}

// Copies the controller's state into the widgets, and runs on each of its changes. While the bar
// is hidden the widgets keep their old contents, to be rewritten by the next sync() that shows it.
void HistoryReplayBar::sync()
{
    setVisible(available());
    if (!available())
        return;
    HistoryReplayController &controller = *m_controller;
    const auto span = interval();
    const bool ranged = controller.rangeStart().has_value();
    m_scope->setVisible(ranged);
    if (ranged) {
        // A range without an end runs to the end of the history. value_or evaluates its argument
        // in either case, so historyEndTime() has to be set whenever a range has a start.
        const HistoryInstant end = controller.rangeEnd().value_or(*controller.historyEndTime());
        m_scope->setText(controller.rangeLabel().value_or(QStringLiteral("Selected interval"))
                         + QStringLiteral(" · ")
                         + HistoryTimeFormat::_formatDateTime(*controller.rangeStart())
                         + QStringLiteral(" – ") + HistoryTimeFormat::_formatDateTime(end));
    }
    // The left clock shows the current position rather than the start, and the right one the end
    // of the interval. Either is blank when unknown.
    m_clock->setText(controller.position() ? HistoryTimeFormat::_clock(*controller.position())
                                           : QString());
    m_endClock->setText(span ? HistoryTimeFormat::_clock(span->second) : QString());
    m_slider->follow();

    const HistoryEventFilterInputs inputs = m_inputs();
    const bool filtering = !m_filters.active().isEmpty();
    // The strip needs both an active filter and a known interval, because it places its marks
    // between the interval's two ends.
    m_stripRow->setVisible(filtering && span);
    if (filtering && span)
        m_strip->setRecords(m_filters.matchingTimes(inputs), span->first, span->second);

    const bool playing = controller.playing();
    m_play->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_play->setIcon(historyIcon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                                Qt::white, 20));
    {
        // A speed that is not in the list gives index -1, which leaves the box with nothing
        // selected.
        const QSignalBlocker blocker(m_speed);
        const int index = m_speed->findData(controller.speed());
        m_speed->setCurrentIndex(index);
    }
    {
        // Both chips are set from the controller here, and the blockers keep that from being sent
        // back to it as a user's change.
        const QSignalBlocker gaps(m_skipGaps);
        const QSignalBlocker loop(m_loop);
        m_skipGaps->setChecked(controller.skipGaps());
        m_loop->setChecked(controller.loop());
    }
    m_previousEvent->setEnabled(hasPreviousEvent());
    m_nextEvent->setEnabled(hasNextEvent());
    m_fullHistory->setVisible(ranged);
}

// Makes the same choice of source as previousEvent(), so the button is enabled just when a jump
// has somewhere to go. Change the two together.
bool HistoryReplayBar::hasPreviousEvent() const
{
    if (!m_controller)
        return false;
    if (m_filters.active().isEmpty())
        return m_controller->previousEvent().has_value();
    return m_filters._previousMatching(m_inputs(), m_controller).has_value();
}

// The counterpart of hasPreviousEvent(), and tied to nextEvent() in the same way.
bool HistoryReplayBar::hasNextEvent() const
{
    if (!m_controller)
        return false;
    if (m_filters.active().isEmpty())
        return m_controller->nextEvent().has_value();
    return m_filters._nextMatching(m_inputs(), m_controller).has_value();
}

// Without a filter the controller moves itself. With one, the position is left alone here and the
// matching record is handed to the screen.
void HistoryReplayBar::previousEvent()
{
    if (!m_controller)
        return;
    if (m_filters.active().isEmpty()) {
        m_controller->jumpToPreviousEvent();
        return;
    }
    // There may be no match before the position, and then nothing is emitted.
    if (const auto record = m_filters._previousMatching(m_inputs(), m_controller))
        Q_EMIT recordPicked(*record);
}

// The same split as previousEvent(), towards later records.
void HistoryReplayBar::nextEvent()
{
    if (!m_controller)
        return;
    if (m_filters.active().isEmpty()) {
        m_controller->jumpToNextEvent();
        return;
    }
    if (const auto record = m_filters._nextMatching(m_inputs(), m_controller))
        Q_EMIT recordPicked(*record);
}

void HistoryReplayBar::_goToReplayTime()
{
    if (!m_controller || !m_controller->position())
        return;
    // Pausing first keeps the position from running on while the dialog is open, so it still
    // matches the moment the form starts from.
    m_controller->pause();
    const auto span = interval();
    if (!span)
        return;
    auto *dialog = new HistoryGoToTimeDialog(
        HistoryGoToTimeForm(*m_controller->position(), span->first, span->second), this);
    dialog->setObjectName(QStringLiteral("history-replay-go-time-dialog"));
    // The dialog deletes itself when closed, so nothing here keeps a pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Remembers which controller the question was about. If another history is set or the
    // controller is destroyed before the answer comes, the chosen moment is dropped instead of
    // being applied to the wrong replay.
    const QPointer<HistoryReplayController> asked = m_controller;
    connect(dialog, &QDialog::accepted, this, [this, dialog, asked] {
        if (asked && asked == m_controller && dialog->moment())
            m_controller->seek(*dialog->moment());
    });
    // open() returns at once, so the answer arrives through the connection above, which has to be
    // made first.
    dialog->open();
}
