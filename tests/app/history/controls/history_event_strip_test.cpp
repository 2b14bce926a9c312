/*
 * Checks the strip that marks matching events along a time span and turns a tap into a record. A
 * tap becomes a fraction of the span, and the nearest kept tick is chosen. The strip keeps only
 * the records inside its span but remembers their places in the full list, which is what it
 * reports.
 */
#include "app/history/controls/history_event_strip.h"

#include "tests/app/history/history_fixtures.h"
#include "tests/support/mouse.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

TEST(HistoryEventStrip, aTapPicksTheNearestTickAndTheEarlierOneOnATie)
{
    const QList<HistoryInstant> kept {localTime(10, 10), localTime(10, 20)};
    const HistoryInstant start = localTime(10, 0);
    const HistoryInstant end = localTime(11, 0);
    // 10:15 lies exactly between the ticks.
    EXPECT_EQ(HistoryEventStrip::pick(kept, start, end, 0.25), 0);
    // 0.26 of the hour is 10:15:36, just past the middle, so the later tick wins.
    EXPECT_EQ(HistoryEventStrip::pick(kept, start, end, 0.26), 1);
    // Fractions outside 0 to 1 still pick the first or last tick.
    EXPECT_EQ(HistoryEventStrip::pick(kept, start, end, -3), 0);
    EXPECT_EQ(HistoryEventStrip::pick(kept, start, end, 7), 1);
    EXPECT_EQ(HistoryEventStrip::pick({}, start, end, 0.5), std::nullopt);
}

TEST(HistoryEventStrip, keepsTheRecordsOfItsSpanAndReportsTheListPlaceOfATappedOne)
{
    HistoryEventStrip strip;
    strip.resize(600, HistoryEventStrip::kHeight);
    const QList<HistoryInstant> times {localTime(9, 0), localTime(10, 30), localTime(10, 45),
                                       localTime(12, 0)};
    strip.setRecords(times, localTime(10, 0), localTime(11, 0));
    EXPECT_EQ(strip.kept(), (QList<int> {1, 2}));
    EXPECT_EQ(strip.accessibleName(), QStringLiteral("2 matching events on timeline"));
    QSignalSpy picked(&strip, &HistoryEventStrip::picked);
    sendLeftMouse(&strip, QEvent::MouseButtonRelease, QPoint(590, 10));
    ASSERT_EQ(picked.size(), 1);
    // At x = 590 of 600 the tap falls near 10:59, closest to 10:45. That is entry 1 of the kept
    // records but place 2 in the given list, and the signal carries the latter.
    EXPECT_EQ(picked.first().first().toInt(), 2);
}

TEST(HistoryEventStrip, aStripWithoutSpanDrawsNoTicksButCountsItsRecords)
{
    HistoryEventStrip strip;
    strip.setRecords({localTime(10, 0)}, localTime(10, 0), localTime(10, 0));
    EXPECT_EQ(strip.accessibleName(), QStringLiteral("1 matching events on timeline"));
    QImage image(100, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Start and end are equal here, so no position can be worked out and nothing is drawn. The
    // second call puts 10:30 halfway through its hour, at x = 50, the only place where the image
    // may be coloured.
    HistoryEventStrip::paintTicks(painter, QRectF(0, 0, 100, 20), {localTime(10, 0)},
                                  localTime(10, 0), localTime(10, 0));
    HistoryEventStrip::paintTicks(painter, QRectF(0, 0, 100, 20), {localTime(10, 30)},
                                  localTime(10, 0), localTime(11, 0));
    painter.end();
    EXPECT_EQ(image.pixelColor(50, 10), QColor::fromRgba(0xFFFFCF56));
    EXPECT_EQ(image.pixelColor(50, 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
}

} // namespace
