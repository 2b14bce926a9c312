/*
 * Checks the parts that compare two asset histories: the shared clock, the splitting of records
 * into route lines, and the model that picks the other asset and the interval. The clock keeps one
 * elapsed offset and lays it onto each window's own start, so windows on the 3rd and the 10th move
 * together. The tests hand in the running time and the current moment as plain values, so none of
 * them waits or depends on today's date.
 */
#include "app/history/comparison/history_comparison_clock.h"
#include "app/history/comparison/history_comparison_picker.h"
#include "tests/app/history/history_fixtures.h"

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// The pointers lead into the history's own records, so the history must outlive the list; a
// temporary passed here would leave them dangling.
std::vector<const AssetHistoryRecord *> all(const AssetHistory &history)
{
    std::vector<const AssetHistoryRecord *> records;
    for (const AssetHistoryRecord &record : history.records())
        records.push_back(&record);
    return records;
}

// In microseconds, the unit of the clock's duration, elapsed time and offsets.
constexpr qint64 kMinute = 60'000'000;

} // namespace

TEST(HistoryComparisonClock, TheShorterIntervalStopsAtItsEnd)
{
    HistoryComparisonClock clock(
        AssetHistoryWindow::range(localTime(8, 0), localTime(9, 0)),
        AssetHistoryWindow::range(localTime(8, 0, 0, 10), localTime(10, 0, 0, 10)));
    // The windows last 60 and 120 minutes, and the longer one sets the duration. Seeking to 0.75
    // gives 90 minutes: the left cursor is held at 9:00 while the right goes on to 9:30.
    EXPECT_EQ(clock.duration(), 120 * kMinute);
    clock.seek(0.75);
    EXPECT_EQ(clock.leftCursor(), localTime(9, 0));
    EXPECT_EQ(clock.rightCursor(), localTime(9, 30, 0, 10));
}

TEST(HistoryComparisonClock, PlaysTicksStepsAndChangesSpeedWithoutAJump)
{
    const AssetHistory left
        = history({{localTime(8, 10), -27.4, 153.0, {}}, {localTime(8, 20), -27.41, 153.01, {}}});
    const AssetHistory right = history({{localTime(8, 10, 0, 10), -27.4, 153.0, {}},
                                        {localTime(8, 30, 0, 10), -27.41, 153.01, {}}});
    HistoryComparisonClock clock(
        AssetHistoryWindow::range(localTime(8, 0), localTime(9, 0)),
        AssetHistoryWindow::range(localTime(8, 0, 0, 10), localTime(9, 0, 0, 10)));
    clock.setRecords(all(left), all(right));
    // One step target for the two records at the same offset.
    EXPECT_EQ(clock.offsets(), (std::vector<qint64> {10 * kMinute, 20 * kMinute, 30 * kMinute}));
    EXPECT_FALSE(clock.canStepBack());

    // Play skips the empty lead-in to the first record.
    ASSERT_TRUE(clock.play());
    EXPECT_EQ(clock.elapsed(), 10 * kMinute);
    // The second argument here and the argument of tick() are the same running time, in tenths of
    // a second: 10 units at speed 30 give 30 seconds, which is 10 * 3'000'000 microseconds.
    clock.setSpeed(30, 0);
    clock.tick(10);
    EXPECT_EQ(clock.elapsed(), 10 * kMinute + 10 * 3'000'000);
    // A new speed runs the old one up to now first.
    clock.setSpeed(1, 20);
    EXPECT_EQ(clock.elapsed(), 10 * kMinute + 20 * 3'000'000);
    clock.tick(30);
    EXPECT_EQ(clock.elapsed(), 10 * kMinute + 20 * 3'000'000 + 10 * 100'000);

    // A step pauses playback and moves to the next offset, here from 11 min 1 s to 20 min. Once at
    // 30 min, a further step has no target and changes nothing.
    clock.step(true);
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(clock.elapsed(), 20 * kMinute);
    clock.step(true);
    clock.step(true);
    EXPECT_EQ(clock.elapsed(), 30 * kMinute);
    EXPECT_FALSE(clock.canStepForward());
    clock.step(false);
    EXPECT_EQ(clock.elapsed(), 20 * kMinute);

    // At the end it stops; Play then starts from the first record again.
    clock.seek(1);
    ASSERT_TRUE(clock.play());
    EXPECT_EQ(clock.elapsed(), 10 * kMinute);
    // This is far more than the 50 minutes left, so the clock is held at its end.
    EXPECT_FALSE(clock.tick(1'000'000));
    EXPECT_EQ(clock.progress(), 1);
}

TEST(HistoryComparisonSegments, GapsAndUnusablePositionsBreakTheRoute)
{
    const AssetHistory gaps = history({{localTime(10, 0), -27.40, 153.0, {}},
                                       {localTime(10, 4), -27.41, 153.0, {}},
                                       {localTime(10, 9), -27.42, 153.0, {}},
                                       {localTime(10, 14, 1), -27.43, 153.0, {}}});
    // 4 min, then exactly 300 s (kept), then 301 s (broken).
    const QList<QList<LatLng>> lines = historyComparisonSegments(all(gaps));
    // The record after the 301 s gap stands alone, and a single point makes no line, so one line
    // of three points remains.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().size(), 3);

    // Missing coordinates, 0/0 and a latitude of 95 each end the line instead of being bridged.
    // The points at 10:00 and 10:02 are left alone and dropped, so only 10:05 to 10:06 forms a
    // line.
    const AssetHistory unusable = history({{localTime(10, 0), -27.40, 153.0, {}},
                                           {localTime(10, 1), 0, 0, {}},
                                           {localTime(10, 2), -27.41, 153.0, {}},
                                           {localTime(10, 3), 95, 153.0, {}},
                                           {localTime(10, 4), std::nullopt, std::nullopt, {}},
                                           {localTime(10, 5), -27.42, 153.0, {}},
                                           {localTime(10, 6), -27.43, 153.0, {}}});
    const QList<QList<LatLng>> broken = historyComparisonSegments(all(unusable));
    ASSERT_EQ(broken.size(), 1);
    EXPECT_EQ(broken.front().front().latitude, -27.42);

    const std::vector<const AssetHistoryRecord *> records = all(gaps);
    EXPECT_EQ(historyComparisonAtOrBefore(records, localTime(9, 59)), nullptr);
    EXPECT_EQ(historyComparisonAtOrBefore(records, localTime(10, 4)), records[1]);
    EXPECT_EQ(historyComparisonAtOrBefore(records, localTime(10, 8)), records[1]);
    // Both ends of the window count, so 10:04 and 10:09 are in.
    EXPECT_EQ(
        historyComparisonWithin(gaps, AssetHistoryWindow::range(localTime(10, 4), localTime(10, 9)))
            .size(),
        2u);
}

TEST(HistoryComparisonPicker, ListsOtherAssetsAndChecksTheInterval)
{
    const auto asset = [](const QString &id, const QString &reference, const QString &name) {
        return LiveMapAsset::fromJson(id,
                                      QJsonObject {{u"reference"_s, reference}, {u"name"_s, name}});
    };
    const LiveMapAsset current = asset(u"7"_s, u"Truck 7"_s, QString());
    const QDateTime now(QDate(2024, 5, 3), QTime(12, 0), Qt::LocalTime);
    // A window ending in the future starts with its end at now.
    HistoryComparisonPickerModel model(
        {asset(u"12"_s, u"Ute"_s, u"Old"_s), current, asset(u"31"_s, QString(), u"Van"_s),
         asset(u"12"_s, u"Ute 12"_s, u"New"_s)},
        current, now, AssetHistoryWindow::range(localTime(8, 0), localTime(23, 0)));
    // The current asset is left out, and of the two entries with id 12 the later one wins but
    // takes the earlier one's place.
    ASSERT_EQ(model.others().size(), 2);
    EXPECT_EQ(model.others().front().reference(), u"Ute 12"_s);
    EXPECT_EQ(model.end(), now);
    // The search ignores outer spaces and case and covers id and name. Asset 31 has no reference,
    // so its name also serves as its label.
    EXPECT_EQ(model.matching(u" 31 "_s).size(), 1);
    EXPECT_EQ(model.matching(u"van"_s).front().id(), u"31"_s);
    EXPECT_TRUE(model.matching(u"bus"_s).isEmpty());
    EXPECT_EQ(historyComparisonAssetName(model.others().back()), u"Van"_s);

    // A new date keeps the time of day; a new time drops the seconds.
    model.setTime(false, QTime(7, 30, 45));
    EXPECT_EQ(model.start().time(), QTime(7, 30));
    model.setDate(false, QDate(2024, 2, 1));
    EXPECT_EQ(model.start(), QDateTime(QDate(2024, 2, 1), QTime(7, 30), Qt::LocalTime));
    // From 1 February 7:30 to 3 May 12:00 is 92 days and 4.5 hours, just over the limit.
    EXPECT_FALSE(model.submit());
    EXPECT_EQ(model.error(), HistoryComparisonPickerModel::kInvalidInterval);

    // Exactly 92 days is accepted; an end at the start is not.
    const QDateTime start = now.addDays(-92);
    model.setDate(false, start.date());
    model.setTime(false, start.time());
    const std::optional<HistoryComparisonSelection> chosen = model.submit();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->asset.id(), u"7"_s);
    EXPECT_EQ(chosen->window.end() - chosen->window.start(), hours(24 * 92));
    model.setDate(false, now.date());
    model.setTime(false, now.time());
    EXPECT_FALSE(model.submit());
}
