/*
 * Drives HistoryReplayController through playback, seeking, ranges, stepping and disposal, and
 * checks the position to the microsecond. No real time passes: Replay gives the controller a
 * ManualClock whose state the test shares. tick() sets the stopwatch and fires the controller's
 * callback, while advance() moves the replay directly by a given amount of play time. Several
 * tests also count the changed signal, since a call without effect must stay silent.
 */
#include "app/history/replay/history_replay.h"
#include "tests/app/history/replay/history_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// A clock the test moves by hand: `tick` sets the stopwatch reading and
// fires the tick as the timer would.
struct ManualClockState
{
    // Set by start() and cleared by stop(), so a test can see whether the controller has let go of
    // its clock.
    bool running = false;
    microseconds reading {0};
    // The callback the controller passed to start(); empty until the first play.
    std::function<void()> onTick;
};

// The controller owns the clock through a unique_ptr, so the test cannot reach it there. Both hold
// the shared state instead.
class ManualClock : public HistoryReplayClock
{
public:
    explicit ManualClock(std::shared_ptr<ManualClockState> state)
        : m_state(std::move(state))
    { }

    void start(std::function<void()> onTick) override
    {
        m_state->running = true;
        // Starting zeroes the reading, as resetStopwatch() does, so later readings count from the
        // latest start or reset.
        m_state->reading = 0us;
        m_state->onTick = std::move(onTick);
    }
    void stop() override { m_state->running = false; }
    void resetStopwatch() override { m_state->reading = 0us; }
    microseconds stopwatch() const override { return m_state->reading; }

private:
    std::shared_ptr<ManualClockState> m_state;
};

struct Replay
{
    // Must stay above `controller`: members are initialised in the order of declaration, and the
    // controller's clock is built from this pointer.
    std::shared_ptr<ManualClockState> clock = std::make_shared<ManualClockState>();
    HistoryReplayController controller;

    explicit Replay(AssetHistory history)
        : controller(std::move(history), std::make_unique<ManualClock>(clock))
    { }

    void tick(microseconds reading)
    {
        // Keeps a tick from calling an empty callback. A failed assertion here leaves tick() but
        // not the test that called it.
        ASSERT_TRUE(clock->running) << "the clock is not running";
        // Set before the callback runs, because the controller reads the stopwatch from within it.
        clock->reading = reading;
        clock->onTick();
    }
};

// A kilometre apart from one another, so that no stop forms.
Place placeOf(int i)
{
    return Place().north(1000.0 * i);
}

AssetHistory recordsAt(std::initializer_list<HistoryInstant> times)
{
    std::vector<RecordInput> inputs;
    for (const HistoryInstant time : times)
        inputs.push_back({time, placeOf(static_cast<int>(inputs.size()))});
    return makeHistory(inputs);
}

TEST(HistoryReplayControllerTest, skipsOnlySilencesLongerThanFiveMinutes)
{
    struct Case
    {
        const char *name;
        microseconds gap;
        bool skipGaps;
        HistoryInstant afterOneSecond;
    };
    // One microsecond over the limit, the smallest step the replay's time has here.
    const microseconds justOver = 300s + 1us;
    const Case cases[] = {
        {"exactly 300 s is played", 300s, true, at(10, 0, 1)},
        {"300.000001 s is skipped", justOver, true, at(10, 5, 1, 1)},
        {"nothing is skipped when told not to", justOver, false, at(10, 0, 1)},
    };
    for (const Case &c : cases) {
        // The third record leaves 10 s to play behind the gap; without it the skip would end the
        // replay.
        Replay replay(recordsAt({at(10), at(10) + c.gap, at(10) + c.gap + 10s}));
        replay.controller.setSkipGaps(c.skipGaps);
        replay.controller.play();
        replay.controller.advance(1s);
        // For the skipped gap the position jumps from 10:00 to 10:05:00.000001 and the full second
        // is then played from there, giving 10:05:01.000001.
        EXPECT_EQ(replay.controller.position(), c.afterOneSecond) << c.name;
        EXPECT_TRUE(replay.controller.playing()) << c.name;
    }
}

// A tracker that reports every minute while parked leaves no silence: its
// parked minutes are played, skipping gaps or not. Twenty minutes in one
// place from 00:00, then it drives off.
TEST(HistoryReplayControllerTest, reportsWhileParkedAreNoSilence)
{
    for (const bool skipGaps : {true, false}) {
        std::vector<RecordInput> inputs;
        // Records 60 s apart, far below the five-minute limit, although the stay itself lasts
        // twenty minutes: silence is measured between records, not by movement.
        for (int minute = 0; minute < 20; ++minute)
            inputs.push_back({at(0, minute), Place(), QJsonObject()});
        inputs.push_back({at(0, 20), Place(), ignitionOn()});
        inputs.push_back({at(0, 21), Place().north(2000), ignitionOn()});
        Replay replay(makeHistory(inputs));
        replay.controller.setSkipGaps(skipGaps);
        replay.controller.play();
        replay.controller.advance(1s);
        EXPECT_EQ(replay.controller.position(), at(0, 0, 1)) << skipGaps;
        EXPECT_TRUE(replay.controller.playing());
    }
}

TEST(HistoryReplayControllerTest, aHistoryThatIsAllGapEndsAtTheFirstTick)
{
    // The one gap of 600 s reaches to the last record, so even a tick of 100 ms lands on the end,
    // which pauses the replay and stops the clock.
    Replay skipping(recordsAt({at(10), at(10, 10)}));
    ASSERT_TRUE(skipping.controller.canPlay());
    skipping.controller.play();
    skipping.tick(100ms);
    EXPECT_EQ(skipping.controller.position(), at(10, 10));
    EXPECT_FALSE(skipping.controller.playing());
    EXPECT_FALSE(skipping.clock->running);

    Replay playing(recordsAt({at(10), at(10, 10)}));
    playing.controller.setSkipGaps(false);
    // At speed 300 one second of play covers five minutes, so two of them cover the ten-minute gap
    // exactly. Reaching the end is enough to stop.
    playing.controller.setSpeed(300);
    playing.controller.play();
    playing.controller.advance(1s);
    EXPECT_EQ(playing.controller.position(), at(10, 5));
    playing.controller.advance(1s);
    EXPECT_EQ(playing.controller.position(), at(10, 10));
    EXPECT_FALSE(playing.controller.playing());
}

TEST(HistoryReplayControllerTest, eachTickMovesByTheMeasuredTimeSinceTheLastOneOrTheLastUserAction)
{
    Replay replay(recordsAt({at(10), at(10, 1), at(10, 2)}));
    replay.controller.setSpeed(10);
    replay.controller.play();
    replay.tick(100ms);
    EXPECT_EQ(replay.controller.position(), at(10, 0, 1));
    // The reading runs on from the start of play: 350 - 100 = 250 ms since the last tick, times
    // 10, adds 2.5 s to the 1 s already played.
    replay.tick(350ms); // a late tick moves further
    EXPECT_EQ(replay.controller.position(), at(10, 0, 3, 500'000));

    replay.controller.seek(at(10, 1));
    // Seeking starts the measurement afresh: 50 ms times 10 is 0.5 s after 10:01. Measured from
    // the last tick's 350 ms, the reading would have gone backwards.
    replay.tick(50ms); // measured from the seek, not from the last tick
    EXPECT_EQ(replay.controller.position(), at(10, 1, 0, 500'000));

    replay.controller.setSpeed(1);
    // A change of speed starts the measurement afresh too, so 20 ms at speed 1 add just 20 ms.
    replay.tick(20ms);
    EXPECT_EQ(replay.controller.position(), at(10, 1, 0, 520'000));
}

TEST(HistoryReplayControllerTest, loopWrapsAtTheEndAndPlayAtTheEndStartsOver)
{
    Replay looping(recordsAt({at(10), at(10, 0, 10), at(10, 0, 20)}));
    looping.controller.setLoop(true);
    looping.controller.seek(at(10, 0, 18));
    looping.controller.play();
    // From 10:00:18, two seconds reach the end and the other three carry on from the start, to
    // 10:00:03.
    looping.controller.advance(5s);
    EXPECT_EQ(looping.controller.position(), at(10, 0, 3));
    EXPECT_TRUE(looping.controller.playing());

    Replay once(recordsAt({at(10), at(10, 0, 10), at(10, 0, 20)}));
    once.controller.seek(at(10, 0, 18));
    once.controller.play();
    once.controller.advance(5s);
    EXPECT_EQ(once.controller.position(), at(10, 0, 20));
    EXPECT_FALSE(once.controller.playing());
    // At the end there is nothing left to play, so play() goes back to the start first.
    once.controller.play();
    EXPECT_EQ(once.controller.position(), at(10));
    EXPECT_TRUE(once.controller.playing());
}

TEST(HistoryReplayControllerTest, rangesAreClampedToTheHistoryOrRefused)
{
    struct Case
    {
        const char *name;
        HistoryInstant start;
        HistoryInstant end;
        std::optional<std::pair<HistoryInstant, HistoryInstant>> range;
    };
    // The history runs from 10:00 to 11:00. A range reaching beyond it is cut to fit; one that
    // misses it or has no length is refused.
    const Case cases[] = {
        {"wider than the history", at(9), at(12), std::pair(at(10), at(11))},
        {"inside", at(10, 15), at(10, 45), std::pair(at(10, 15), at(10, 45))},
        {"ends before the first record", at(9), at(9, 59), std::nullopt},
        {"starts after the last record", at(11, 1), at(12), std::nullopt},
        {"ends at its start", at(10, 30), at(10, 30), std::nullopt},
    };
    for (const Case &c : cases) {
        Replay replay(recordsAt({at(10), at(10, 30), at(11)}));
        // Playing from 10:40 beforehand shows that a refused range leaves both the position and
        // the playback alone.
        replay.controller.seek(at(10, 40));
        replay.controller.play();
        EXPECT_EQ(replay.controller.setRange(c.start, c.end, QStringLiteral("Selected interval")),
                  c.range.has_value())
            << c.name;
        if (!c.range) {
            EXPECT_EQ(replay.controller.rangeStart(), std::nullopt) << c.name;
            EXPECT_EQ(replay.controller.position(), at(10, 40)) << c.name;
            EXPECT_TRUE(replay.controller.playing()) << c.name;
            continue;
        }
        EXPECT_EQ(replay.controller.startTime(), c.range->first) << c.name;
        EXPECT_EQ(replay.controller.endTime(), c.range->second) << c.name;
        // An accepted range moves to its start and pauses, even where 10:40 lies inside it, as it
        // does between 10:15 and 10:45.
        EXPECT_EQ(replay.controller.position(), c.range->first) << c.name;
        EXPECT_FALSE(replay.controller.playing()) << c.name;
    }
}

TEST(HistoryReplayControllerTest, aRangeBoundsPlaybackSeeksProgressAndEvents)
{
    // Ignition changes at 10:10 (on), 10:40 (off) and 11:10 (on).
    Replay replay(makeHistory({{at(10), placeOf(0)},
                               {at(10, 5), placeOf(1)},
                               {at(10, 10), placeOf(2), ignitionOn()},
                               {at(10, 14), placeOf(3), ignitionOn()},
                               {at(10, 40), placeOf(4)},
                               {at(11, 10), placeOf(5), ignitionOn()}}));
    replay.controller.setSkipGaps(false);
    ASSERT_EQ(replay.controller.eventTimes().size(), 3u);
    // Of the three ignition changes just 10:10 falls between 10:08 and 10:12.
    ASSERT_TRUE(replay.controller.setRange(at(10, 8), at(10, 12), QStringLiteral("Selected trip")));
    EXPECT_EQ(replay.controller.rangeLabel(), QStringLiteral("Selected trip"));
    ASSERT_EQ(replay.controller.eventTimes().size(), 1u);
    EXPECT_EQ(replay.controller.eventTimes()[0], at(10, 10));

    // Progress counts within the range: a quarter of its four minutes is one minute, so 10:09.
    replay.controller.seekProgress(0.25);
    EXPECT_EQ(replay.controller.position(), at(10, 9));
    // A time before the range is moved to the range's start, not to the history's.
    replay.controller.seek(at(9));
    EXPECT_EQ(replay.controller.position(), at(10, 8));
    EXPECT_DOUBLE_EQ(replay.controller.progress(), 0);

    // At speed 60 a second plays a minute: three seconds reach 10:11, and two more would reach
    // 10:13 but stop at the range's end.
    replay.controller.setSpeed(60);
    replay.controller.play();
    replay.controller.advance(3s);
    EXPECT_EQ(replay.controller.position(), at(10, 11));
    replay.controller.advance(2s);
    EXPECT_EQ(replay.controller.position(), at(10, 12));
    EXPECT_FALSE(replay.controller.playing());

    // Clearing the range brings back all events and keeps the position.
    replay.controller.clearRange();
    EXPECT_EQ(replay.controller.position(), at(10, 12));
    EXPECT_EQ(replay.controller.eventTimes().size(), 3u);
    // Without a range the last record is the limit again.
    replay.controller.seek(at(12));
    EXPECT_EQ(replay.controller.position(), at(11, 10));
    EXPECT_DOUBLE_EQ(replay.controller.progress(), 1);
}

TEST(HistoryReplayControllerTest, stepsAndEventJumpsMoveToStrictNeighboursAndPause)
{
    Replay replay(makeHistory({{at(10), placeOf(0)},
                               {at(10, 1), std::nullopt},
                               {at(10, 2), placeOf(2), ignitionOn()},
                               {at(10, 3), placeOf(3), ignitionOn()},
                               {at(10, 4), placeOf(4)}}));
    const HistoryReplayController &c = replay.controller;
    // Between two records. The record index is that of the latest record up to now, 10:01, but
    // that one has no position, so the position comes from the record before it.
    replay.controller.seek(at(10, 1, 30));
    EXPECT_EQ(c.recordIndex(), 1);
    EXPECT_EQ(c.positionRecord(), &c.history().records()[0]);

    replay.controller.play();
    // From 10:01:30 the nearest earlier record is 10:01, so the first step back goes there and not
    // to 10:00. It also pauses the replay.
    replay.controller.stepBackward();
    EXPECT_EQ(c.position(), at(10, 1));
    EXPECT_FALSE(c.playing());
    replay.controller.stepBackward();
    EXPECT_EQ(c.position(), at(10));
    // Already at the first record, so there is nowhere further back to go.
    replay.controller.stepBackward();
    EXPECT_EQ(c.position(), at(10));
    replay.controller.stepForward();
    EXPECT_EQ(c.position(), at(10, 1));

    // Events at 10:02 and 10:04; one exactly at the position is neither.
    replay.controller.seek(at(10, 2));
    // The event at 10:02 is at the position itself and the next earlier one does not exist:
    // ignition is first seen on at 10:02.
    EXPECT_EQ(c.previousEvent(), std::nullopt);
    EXPECT_EQ(c.nextEvent(), at(10, 4));
    replay.controller.jumpToNextEvent();
    EXPECT_EQ(c.position(), at(10, 4));
    // Created at the last event and last record, so it catches just the two calls that follow.
    // Neither finds a target, and neither signals.
    QSignalSpy changes(&replay.controller, &HistoryReplayController::changed);
    replay.controller.jumpToNextEvent();
    replay.controller.stepForward();
    EXPECT_EQ(changes.count(), 0);
    replay.controller.jumpToPreviousEvent();
    EXPECT_EQ(c.position(), at(10, 2));
}

TEST(HistoryReplayControllerTest, refusesBadArgumentsAndNotifiesOnlyForRealChanges)
{
    Replay replay(recordsAt({at(10), at(11)}));
    QSignalSpy changes(&replay.controller, &HistoryReplayController::changed);
    replay.controller.setSpeed(10);
    replay.controller.setSpeed(10);
    replay.controller.setLoop(false);
    // One signal for three calls: the second speed equals the first, and looping is off from the
    // start.
    EXPECT_EQ(changes.count(), 1);

    // A speed must be finite and above zero. The exception is caught by hand, as its argument name
    // is checked as well.
    for (const double speed : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        try {
            replay.controller.setSpeed(speed);
            ADD_FAILURE() << "speed " << speed << " was taken";
        } catch (const HistoryReplayArgumentException &error) {
            EXPECT_EQ(error.name(), QStringLiteral("speed"));
        }
    }
    EXPECT_THROW(replay.controller.seekProgress(NAN), HistoryReplayArgumentException);
    // The refused speeds have left the earlier one in place.
    EXPECT_EQ(replay.controller.speed(), 10);
}

TEST(HistoryReplayControllerTest, anEmptyOrDisposedReplayChangesNothing)
{
    // Without records there is no position and no range, so these calls return quietly instead of
    // throwing.
    Replay empty(makeHistory({}));
    QSignalSpy emptyChanges(&empty.controller, &HistoryReplayController::changed);
    EXPECT_EQ(empty.controller.position(), std::nullopt);
    EXPECT_FALSE(empty.controller.canPlay());
    empty.controller.play();
    empty.controller.seek(at(10));
    empty.controller.seekProgress(0.5);
    empty.controller.restart();
    EXPECT_FALSE(empty.controller.setRange(at(9), at(11)));
    EXPECT_EQ(empty.controller.recordIndex(), -1);
    EXPECT_EQ(empty.controller.progress(), 0);
    EXPECT_EQ(emptyChanges.count(), 0);

    // A single record gives a position but no span to play.
    Replay single(recordsAt({at(10)}));
    EXPECT_EQ(single.controller.position(), at(10));
    EXPECT_FALSE(single.controller.canPlay());

    Replay disposed(recordsAt({at(10), at(11)}));
    int changes = 0;
    QObject::connect(&disposed.controller, &HistoryReplayController::changed, [&] { ++changes; });
    // This play() is the one change counted at the end; disposing and the calls after it add none.
    disposed.controller.play();
    disposed.controller.dispose();
    EXPECT_FALSE(disposed.clock->running);
    disposed.controller.play();
    disposed.controller.seek(at(10, 30));
    EXPECT_FALSE(disposed.controller.setRange(at(10), at(10, 30)));
    // Arguments are still checked after disposal, so a bad speed throws rather than being ignored.
    EXPECT_THROW(disposed.controller.setSpeed(0), HistoryReplayArgumentException);
    EXPECT_EQ(disposed.controller.position(), at(10));
    EXPECT_EQ(changes, 1);
}

} // namespace
