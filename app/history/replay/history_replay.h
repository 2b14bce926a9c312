#pragma once

#include "app/history/records/asset_history.h"
#include "toolkit/foundation/app_exception.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A replay command given a value no replay can take: a caller's mistake.
class HistoryReplayArgumentException : public AppException
{
public:
    HistoryReplayArgumentException(QString name, double value);

    // "speed" or "progress".
    const QString &name() const { return m_name; }
    double value() const { return m_value; }

private:
    QString m_name;
    double m_value;
};

// What moves a playing replay: a periodic tick and a monotonic stopwatch.
// The stopwatch is read at every tick, so a late tick moves the replay
// further and the replay keeps real-time pace whatever the timer's jitter.
class HistoryReplayClock
{
public:
    virtual ~HistoryReplayClock() = default;

    // Starts ticking, and the stopwatch from zero; each tick calls `onTick`.
    virtual void start(std::function<void()> onTick) = 0;
    // No tick arrives after this returns.
    virtual void stop() = 0;
    // Back to zero, running or not.
    virtual void resetStopwatch() = 0;
    virtual std::chrono::microseconds stopwatch() const = 0;
};

// Every 100 ms on a QTimer, measured by a QElapsedTimer.
std::unique_ptr<HistoryReplayClock> makeHistoryReplayTimerClock();

// The speeds the replay controls offer; the controller takes any finite
// positive speed.
inline constexpr std::array<double, 5> historyReplaySpeeds = {1, 10, 30, 60, 300};

// Replays one history on a clock: a position that moves in real time times
// `speed()`, over the whole history or a chosen range, skipping silences of
// more than 300 s between reports and stretches of more than 300 s parked
// (a stop with the ignition off and no movement) while `skipGaps()`,
// wrapping at the end while `loop()`. Emits `changed()` after every change of what it shows,
// every tick while playing included. A tick costs two binary searches: the
// playback path and the event list are computed once and kept until the
// range or gap skipping changes.
class HistoryReplayController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::microseconds gapThreshold = std::chrono::seconds(300);

    explicit HistoryReplayController(AssetHistory history, QObject *parent = nullptr);
    HistoryReplayController(AssetHistory history, std::unique_ptr<HistoryReplayClock> clock,
                            QObject *parent = nullptr);
    ~HistoryReplayController() override;

    const AssetHistory &history() const { return m_history; }

    // The replay moment; none for an empty history.
    std::optional<HistoryInstant> position() const { return m_position; }
    double speed() const { return m_speed; }
    bool playing() const { return m_playing; }
    bool skipGaps() const { return m_skipGaps; }
    bool loop() const { return m_loop; }
    // Both set or both none.
    std::optional<HistoryInstant> rangeStart() const { return m_rangeStart; }
    std::optional<HistoryInstant> rangeEnd() const { return m_rangeEnd; }
    std::optional<QString> rangeLabel() const { return m_rangeLabel; }
    bool isDisposed() const { return m_disposed; }

    // First and last record times.
    std::optional<HistoryInstant> historyStartTime() const;
    std::optional<HistoryInstant> historyEndTime() const;
    // The range's ends, else the history's.
    std::optional<HistoryInstant> startTime() const;
    std::optional<HistoryInstant> endTime() const;
    std::chrono::microseconds totalDuration() const;
    // Two records and a span of at least a microsecond.
    bool canPlay() const;
    // Wall time from the start to the position, skipped gaps included.
    std::chrono::microseconds elapsed() const;
    // `elapsed()` over `totalDuration()`, within 0 and 1.
    double progress() const;

    // The last record at or before the position (the last of equal times);
    // -1 when there is none.
    qsizetype recordIndex() const;
    const AssetHistoryRecord *record() const;
    // The last positioned record at or before the position: where the map
    // puts the asset.
    const AssetHistoryRecord *positionRecord() const;
    const AssetHistoryRecord *nextRecord() const;

    // Ignition changes and stop starts within the bounds, ascending.
    std::span<const HistoryInstant> eventTimes() const;
    // Strictly after or before the position.
    std::optional<HistoryInstant> nextEvent() const;
    std::optional<HistoryInstant> previousEvent() const;

    // Every command changes nothing once disposed.
    void play();
    void pause();
    // Clamped to the bounds; at the end, playing stops.
    void seek(HistoryInstant instant);
    // Throws HistoryReplayArgumentException "progress" for NaN or infinity.
    void seekProgress(double fraction);
    // Clamps the range to the history; false, changing nothing, when
    // nothing of it is left, the history is empty or the replay disposed.
    // Otherwise pauses and moves to the range's start.
    bool setRange(HistoryInstant start, HistoryInstant end,
                  std::optional<QString> label = std::nullopt);
    void clearRange();
    // Throws HistoryReplayArgumentException "speed" unless finite and above 0.
    void setSpeed(double speed);
    void setLoop(bool loop);
    void setSkipGaps(bool skipGaps);
    void stepForward();
    void stepBackward();
    void restart();
    void jumpToNextEvent();
    void jumpToPreviousEvent();
    // One clock step of `realElapsed`.
    void advance(std::chrono::microseconds realElapsed);
    // Stops the clock and disconnects every listener.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    struct PlaybackInterval
    {
        qint64 start = 0;
        qint64 end = 0;
        bool skipped = false;
    };
    // Replay time, which skipped gaps take none of, against instants.
    struct PlaybackPath
    {
        std::vector<PlaybackInterval> intervals;
        // One more than the intervals; the last is the total.
        std::vector<qint64> offsets;

        qint64 total() const { return offsets.back(); }
        qint64 instantAt(qint64 offset) const;
        qint64 offsetAt(qint64 instant) const;
    };

    const PlaybackPath &playbackPath() const;
    const std::vector<HistoryInstant> &allEvents() const;
    void dropRangeCaches();
    void onTick();
    void resetTickClock();
    void stopClock();
    void notify();

    AssetHistory m_history;
    std::unique_ptr<HistoryReplayClock> m_clock;
    std::optional<HistoryInstant> m_position;
    double m_speed = 1;
    bool m_playing = false;
    bool m_skipGaps = true;
    bool m_loop = false;
    bool m_disposed = false;
    std::optional<HistoryInstant> m_rangeStart;
    std::optional<HistoryInstant> m_rangeEnd;
    std::optional<QString> m_rangeLabel;
    std::chrono::microseconds m_lastReading {0};

    mutable std::optional<PlaybackPath> m_path;
    mutable std::optional<std::vector<HistoryInstant>> m_events;
    // The events within the bounds, as a slice of `m_events`.
    mutable std::optional<std::pair<std::size_t, std::size_t>> m_eventsInRange;
};
