/*
 * Replays two stretches of history, each on its own map, against one shared elapsed time. m_clock
 * holds the position, the speed and whether it plays; the controls and the timer change the clock,
 * and refresh() then copies its state into the slider, buttons and panes. The original's records
 * come with the inputs, while the comparison's are fetched by _load(), which can be retried after
 * a failure. Playback runs only while the screen is visible and the application active.
 */
#include "app/history/comparison/history_comparison_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/history/comparison/history_comparison_pane.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "app/widgets/cv.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/notifier.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QColor kOriginal(0xFF00A2FF);
const QColor kComparison(0xFFFFA34D);
// The slider counts in whole numbers, so progress from 0 to 1 is spread over 10,000 steps: 2,500
// stands for 0.25.
constexpr int kSliderSteps = 10000;
constexpr int kSideBySideFrom = 900;
const double kSpeeds[] = {1, 5, 10, 30};

QToolButton *control(const QString &key, const QString &icon, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(historyThemedIcon(icon, 20));
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

// m_clock is built from m_inputs, not from the moved-from argument, so m_inputs must be declared
// before it in the class.
HistoryComparisonScreen::HistoryComparisonScreen(HistoryComparisonInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_clock(m_inputs.window, m_inputs.selection.window)
{
    setObjectName(u"history-comparison"_s);
    m_page = new QWidget(this);
    m_page->setObjectName(u"history-comparison-page"_s);
    m_page->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    m_bar = new MacosAppBar(u"Compare history"_s, this);
    if (m_inputs.onClose)
        m_bar->setLeading(new NativeWorkspaceBackButton(m_inputs.onClose, u"Close comparison"_s));
    column->addWidget(m_bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    body->addWidget(new QLabel(u"Linked elapsed time · each interval starts together"_s, this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(u"history-comparison-slider"_s);
    m_slider->setRange(0, kSliderSteps);
    connect(m_slider, &QSlider::sliderMoved, this,
            [this](int value) { _seek(double(value) / kSliderSteps); });
    // Key and page steps arrive here before the slider's value has taken them, so the seek waits
    // for the next turn of the event loop and reads the value then. Drags are left out, as the
    // sliderMoved handler has them.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QTimer::singleShot(0, this,
                               [this] { _seek(double(m_slider->value()) / kSliderSteps); });
    });
    body->addWidget(m_slider);

    auto *controls = new QHBoxLayout;
    controls->addStretch();
    QToolButton *restart
        = control(u"history-comparison-restart"_s, u"replay"_s, u"Restart comparison"_s, this);
    connect(restart, &QToolButton::clicked, this, [this] { _seek(0); });
    controls->addWidget(restart);
    m_previous
        = control(u"history-comparison-previous"_s, u"skip_previous"_s, u"Previous record"_s, this);
    connect(m_previous, &QToolButton::clicked, this, [this] { _step(false); });
    controls->addWidget(m_previous);
    m_play = control(u"history-comparison-play"_s, u"play_arrow"_s, u"Play"_s, this);
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_clock.playing())
            _pause();
        else
            _play();
    });
    controls->addWidget(m_play);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(u"history-comparison-speed"_s);
    m_speed->setToolTip(u"Comparison speed"_s);
    for (const double speed : kSpeeds)
        m_speed->addItem(QString::number(speed) + u"×"_s, speed);
    // activated comes from the user's choice alone, so the setCurrentIndex() in refresh() does not
    // come back here as a speed change.
    connect(m_speed, &QComboBox::activated, this,
            [this](int index) { setSpeed(m_speed->itemData(index).toDouble()); });
    controls->addWidget(m_speed);
    m_next = control(u"history-comparison-next"_s, u"skip_next"_s, u"Next record"_s, this);
    connect(m_next, &QToolButton::clicked, this, [this] { _step(true); });
    controls->addWidget(m_next);
    controls->addStretch();
    body->addLayout(controls);

    HistoryComparisonMapOptions options;
    options.mapboxOrigin = m_inputs.mapboxOrigin;
    options.token = m_inputs.mapboxToken;
    options.platformOrigin = m_inputs.api ? m_inputs.api->origin() : QUrl();
    options.dark = m_inputs.darkMap;
    options.satellite = m_inputs.satellite;
    options.style = m_inputs.mapStyle;
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panes->setSpacing(12);
    m_left = new HistoryComparisonPane(u"history-comparison-left"_s, u"Original"_s, kOriginal,
                                       m_inputs.asset, m_inputs.window, options, this);
    m_right = new HistoryComparisonPane(u"history-comparison-right"_s, u"Comparison"_s, kComparison,
                                        m_inputs.selection.asset, m_inputs.selection.window,
                                        options, this);
    m_panes->addWidget(m_left, 1);
    m_panes->addWidget(m_right, 1);
    body->addLayout(m_panes, 1);
    column->addLayout(body, 1);

    applyLook();
    // After the theme hosts around it have taken the new theme.
    connect(&platformTheme(), &ChangeNotifier::changed, this, &HistoryComparisonScreen::applyLook,
            Qt::QueuedConnection);

    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::milliseconds(100));
    connect(m_timer, &QTimer::timeout, this, &HistoryComparisonScreen::_tick);
    // Leaving the application pauses playback; coming back only allows it again and does not
    // resume it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                m_foreground = state == Qt::ApplicationActive;
                if (!m_foreground)
                    _pause();
            });
    // These come last: both reach into the panes, and _load() pauses and refreshes at once, which
    // needs the timer and the controls. The returned task is not kept; the load carries on without
    // it.
    _refreshRecords();
    _load();
}

HistoryComparisonScreen::~HistoryComparisonScreen()
{
    // A load still running finds another generation.
    ++m_generation;
}

QCoro::Task<> HistoryComparisonScreen::_load()
{
    _pause();
    // Each load takes a new number. One that finds another number after its wait has been
    // overtaken and drops its result.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    refresh();
    const QPointer<HistoryComparisonScreen> self(this);
    const QPointer<LiveMapApi> api = m_inputs.api;
    const QString assetId = m_inputs.selection.asset.id();
    const AssetHistoryWindow window = m_inputs.selection.window;
    std::optional<AssetHistory> loaded;
    QString failure;
    bool expired = false;
    try {
        if (!api)
            throw LiveMapException(u"Could not load the comparison history. Try again."_s);
        loaded = co_await fetchHistoryRange(*api, assetId, window);
    } catch (const LiveMapException &error) {
        failure = error.message();
        expired = error.sessionExpired();
    } catch (...) {
        failure = u"Could not load the comparison history. Try again."_s;
    }
    // self is tested first, since m_generation cannot be read once the screen has been deleted.
    if (!self || m_generation != generation)
        co_return;
    m_loading = false;
    if (loaded) {
        m_comparison = std::move(loaded);
        // The right list holds pointers to records, not copies, so it is rebuilt as soon as the
        // history behind it has been replaced and before refresh() runs.
        _refreshRecords(false);
        refresh();
        co_return;
    }
    m_error = failure;
    // The exchange runs only for an expired session, so the owner is told at most once, however
    // often loading fails. The flag it sets also makes refresh() withhold the retry.
    if (expired && !std::exchange(m_expiryReported, true) && m_inputs.onSessionExpired)
        m_inputs.onSessionExpired();
    refresh();
}

void HistoryComparisonScreen::_refreshRecords(bool includeLeft)
{
    if (includeLeft)
        m_leftRecords = historyComparisonWithin(m_inputs.history, m_inputs.window);
    m_rightRecords = m_comparison
        ? historyComparisonWithin(*m_comparison, m_inputs.selection.window)
        : std::vector<const AssetHistoryRecord *>();
    m_clock.setRecords(m_leftRecords, m_rightRecords);
    // A side with new records redraws and refits its map; the other keeps
    // its camera.
    if (includeLeft) {
        // The list's address is the same as before, and the map tells lists apart by identity, so
        // new contents alone would go unnoticed. Null in between makes it count as a different
        // list.
        m_left->setRecords(nullptr);
        m_left->setRecords(&m_leftRecords);
    }
    m_right->setRecords(nullptr);
    m_right->setRecords(&m_rightRecords);
}

void HistoryComparisonScreen::applyLook()
{
    const HistoryLook look = HistoryLook::of(this);
    m_page->setPalette(look.palette(m_page->palette()));
    // A style sheet takes its palette from the application's: the grounds
    // are in the sheet too.
    const QColor pane = CV::withAlpha(look.text, look.dark ? 0.07 : 0.05);
    // The pane colour is partly transparent, and HexArgb writes the alpha into the sheet where a
    // plain name() would drop it. pageStyle() is added after arg(), so a % in it is not taken for
    // a marker.
    m_page->setStyleSheet(
        u"#history-comparison-page { background: %1; }"
        " #history-comparison-left, #history-comparison-right { background: %2;"
        " border-radius: 16px; }"
        " QComboBox#history-comparison-speed { color: %3; background: %4; border: none;"
        " border-radius: 6px; padding: 2px 8px; }"_s.arg(
            look.page.name(QColor::HexArgb), pane.name(QColor::HexArgb),
            look.text.name(QColor::HexArgb), look.raised.name(QColor::HexArgb))
        + look.pageStyle());
    m_bar->setBackgroundColour(look.page);
    m_bar->setForegroundColour(look.text);
    m_left->setLook(look);
    m_right->setLook(look);
}

bool HistoryComparisonScreen::canRun() const
{
    return isVisible() && m_foreground;
}

qint64 HistoryComparisonScreen::ticks() const
{
    // Whole tenths of a second since _play(), taken from elapsed time and not from counting
    // timeouts, so a late timeout does not slow the replay: after 1,250 ms it is 12. With the
    // timer stopped it is 0.
    return m_timer->isActive() ? m_playClock.elapsed() / 100 : 0;
}

void HistoryComparisonScreen::_play()
{
    // The clock's play() is asked last because it can change the clock; a refusal leaves the timer
    // stopped.
    if (m_clock.playing() || !canRun() || !m_clock.play())
        return;
    m_playClock.start();
    m_timer->start();
    refresh();
}

void HistoryComparisonScreen::_pause()
{
    m_timer->stop();
    m_clock.pause();
    refresh();
}

void HistoryComparisonScreen::_tick()
{
    if (!canRun()) {
        _pause();
        return;
    }
    // ticks() is read while the timer still runs, as it would give 0 afterwards. A false answer
    // ends the timeouts, and the refresh below still shows where the clock stands.
    if (!m_clock.tick(ticks()))
        m_timer->stop();
    refresh();
}

void HistoryComparisonScreen::_seek(double progress)
{
    m_timer->stop();
    m_clock.seek(progress);
    refresh();
}

void HistoryComparisonScreen::_step(bool forward)
{
    m_timer->stop();
    m_clock.step(forward);
    refresh();
}

void HistoryComparisonScreen::setSpeed(double speed)
{
    m_clock.setSpeed(speed, ticks());
    refresh();
}

void HistoryComparisonScreen::refresh()
{
    if (!m_slider)
        return;
    const QSignalBlocker blocker(m_slider);
    // While the user holds the handle it is left alone, or playback would pull it away. Rounding,
    // not cutting, lets a value survive the division and multiplication by 10,000 without slipping
    // a step.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::lround(m_clock.progress() * kSliderSteps)));
    m_slider->setEnabled(m_clock.duration() >= 1);
    m_slider->setAccessibleDescription(u"Left "_s + historyComparisonDateTime(m_clock.leftCursor())
                                       + u"; right "_s
                                       + historyComparisonDateTime(m_clock.rightCursor()));
    m_previous->setEnabled(m_clock.canStepBack());
    m_next->setEnabled(m_clock.canStepForward());
    m_play->setEnabled(m_clock.duration() > 0);
    const bool playing = m_clock.playing();
    m_play->setText(playing ? u"Pause"_s : u"Play"_s);
    m_play->setToolTip(m_play->text());
    m_play->setIcon(historyThemedIcon(playing ? u"pause"_s : u"play_arrow"_s, 20));
    for (int i = 0; i < m_speed->count(); ++i) {
        if (m_speed->itemData(i).toDouble() == m_clock.speed())
            m_speed->setCurrentIndex(i);
    }
    m_left->setState(false, std::nullopt, {});
    const QPointer<HistoryComparisonScreen> self(this);
    // After an expired session an empty function is passed, so the pane offers no retry. Otherwise
    // the retry holds a guarded pointer, as it may be called after the screen has gone.
    m_right->setState(
        m_loading, m_error, m_expiryReported ? std::function<void()>() : [self] {
            if (self)
                self->_load();
        });
    m_left->setCursor(m_clock.leftCursor());
    m_right->setCursor(m_clock.rightCursor());
}

void HistoryComparisonScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void HistoryComparisonScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Playback does not resume when the screen is shown again; showEvent() only redraws.
    _pause();
}

void HistoryComparisonScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At a width of 900 the panes stand side by side; at 899 they are stacked.
    m_panes->setDirection(width() >= kSideBySideFrom ? QBoxLayout::LeftToRight
                                                     : QBoxLayout::TopToBottom);
}
