/*
 * Checks what the activity timeline makes of a list of items: kind pills and counts, day headers,
 * period texts, colours and address lines. Today's date is passed in, so the results do not depend
 * on the day the tests run. Instants are built in the system's time zone because the timeline
 * groups and prints by local date. No window or network is involved; each test calls the timeline
 * and compares its values.
 */
#include "app/asset_inspector/activity/asset_activity_timeline.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Local time on purpose: with UTC, a row near midnight would move to another date on machines in
// other zones and change the expected headers.
HistoryInstant at(const QDate &day, int hour, int minute)
{
    const QDateTime local(day, QTime(hour, minute), QTimeZone::systemTimeZone());
    return HistoryInstant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// The id serves as the title too, and the status is left out unless a test needs it.
AssetActivityItem row(const QString &id, AssetActivityKind kind, HistoryInstant when,
                      std::optional<QString> status = std::nullopt)
{
    AssetActivityItem item;
    item.id = id;
    item.kind = kind;
    item.title = id;
    item.occurredAt = when;
    item.status = std::move(status);
    return item;
}

} // namespace

// The filter limits the rows, while the counts and pills still describe the whole list.
TEST(AssetActivityTimelineTest, theKindFilterKeepsItsPillAndCountsEveryRowWhateverTheFilter)
{
    const QDate today(2026, 3, 5);
    const QList<AssetActivityItem> trips {
        row(u"trip:a"_s, AssetActivityKind::trip, at(today, 8, 0)),
        row(u"trip:b"_s, AssetActivityKind::trip, at(today, 9, 0)),
        row(u"defect:1"_s, AssetActivityKind::defect, at(today, 9, 30)),
    };
    const AssetActivityTimeline all(trips, std::nullopt, today);
    EXPECT_EQ(all.total(), 3);
    // One pill per kind, so the two trips share one.
    EXPECT_EQ(all.shownKinds(), (QList {AssetActivityKind::trip, AssetActivityKind::defect}));
    EXPECT_EQ(all.rows().size(), 3);

    const AssetActivityTimeline defects(trips, AssetActivityKind::defect, today);
    ASSERT_EQ(defects.rows().size(), 1);
    // A row holds an index instead of the item, and item() turns it back into the item it stands
    // for.
    EXPECT_EQ(defects.item(defects.rows().first().index).id, u"defect:1"_s);
    EXPECT_EQ(defects.count(AssetActivityKind::trip), 2) << "counts ignore the filter";

    // A chosen kind without rows keeps its pill, with nothing under it.
    const QList<AssetActivityItem> onlyTrips = trips.first(2);
    // Drops the defect and filters by a kind that no item has, as when new data arrives under a
    // filter chosen earlier.
    const AssetActivityTimeline none(onlyTrips, AssetActivityKind::stop, today);
    EXPECT_EQ(none.shownKinds(), (QList {AssetActivityKind::trip, AssetActivityKind::stop}));
    EXPECT_EQ(none.count(AssetActivityKind::stop), 0);
    EXPECT_TRUE(none.rows().isEmpty());
    // The text names the chosen kind; without a filter it speaks of activity in general.
    EXPECT_EQ(none.emptyText(), u"No stops in this date range."_s);
    EXPECT_EQ(AssetActivityTimeline({}, std::nullopt, today).emptyText(),
              u"No activity in this date range."_s);
}

TEST(AssetActivityTimelineTest, rowsAreGroupedUnderOneHeaderPerLocalDate)
{
    const QDate today(2026, 3, 5);
    // The rows at 23:50 and 00:10 are 20 minutes apart but on two local dates, so each starts its
    // own group.
    const QList<AssetActivityItem> rows {
        row(u"stop:1"_s, AssetActivityKind::stop, at(today.addDays(-6), 12, 0)),
        row(u"stop:2"_s, AssetActivityKind::stop, at(today.addDays(-1), 23, 50)),
        row(u"stop:3"_s, AssetActivityKind::stop, at(today, 0, 10)),
        row(u"stop:4"_s, AssetActivityKind::stop, at(today, 7, 5)),
    };
    const AssetActivityTimeline timeline(rows, std::nullopt, today);
    QStringList headers;
    // A row without a header continues the day above it and is written as "-". The row at 07:05 is
    // the second of today, hence the last entry.
    for (const AssetActivityTimeline::Row &shown : timeline.rows())
        headers.append(shown.dayHeader.value_or(u"-"_s));
    EXPECT_EQ(headers, (QStringList {u"Fri 27 Feb"_s, u"Yesterday"_s, u"Today"_s, u"-"_s}));
    EXPECT_EQ(AssetActivityTimeline::clock(at(today, 7, 5)), u"07:05"_s);
    EXPECT_EQ(AssetActivityTimeline::timestamp(at(today, 7, 5)), u"05/03/2026 07:05"_s);
    EXPECT_EQ(AssetActivityTimeline::dayLabel(at(today.addDays(2), 9, 0), today), u"Sat 7 Mar"_s)
        << "a future day is named, not counted";

    // The period covers two different dates and reads as a range of both.
    const AssetHistoryWindow week
        = AssetHistoryWindow::range(at(today.addDays(-6), 0, 0), at(today, 23, 59));
    EXPECT_EQ(AssetActivityTimeline::compactPeriodText(week, std::nullopt),
              u"27/02/2026 – 05/03/2026 · Local time"_s);
    // Start and end fall on one date, which is then printed once. The chosen kind is added in its
    // plural form.
    const AssetHistoryWindow day = AssetHistoryWindow::range(at(today, 0, 0), at(today, 23, 59));
    EXPECT_EQ(AssetActivityTimeline::compactPeriodText(day, AssetActivityKind::workorder),
              u"05/03/2026 · Local time · Work orders"_s);
}

// The status is searched for words without regard to case. Words of failure come before words of
// success, so "breach, then pass" is red. A pre-start without a status has the colour of its kind,
// and a work order keeps its own colour even when its status is "failed".
TEST(AssetActivityTimelineTest, preStartsTakeTheirColourFromTheirStatusAndOtherKindsNever)
{
    const HistoryInstant now = at(QDate(2026, 3, 5), 9, 0);
    const struct
    {
        AssetActivityKind kind;
        std::optional<QString> status;
        QColor colour;
    } cases[] = {
        {AssetActivityKind::prestart, u"FAILED"_s, QColor(0xC0, 0x39, 0x2B)},
        {AssetActivityKind::prestart, u"Passed"_s, QColor(0x1E, 0x84, 0x49)},
        {AssetActivityKind::prestart, u"breach, then pass"_s, QColor(0xC0, 0x39, 0x2B)},
        {AssetActivityKind::prestart, std::nullopt, QColor(0x4F, 0x57, 0xCF)},
        {AssetActivityKind::workorder, u"failed"_s, QColor(0xD9, 0x62, 0x2B)},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(
            AssetActivityTimeline::kindColour(row(u"x"_s, entry.kind, now, entry.status), false),
            entry.colour)
            << entry.status.value_or(u"(none)"_s).toStdString();
    // The same call for a dark theme, where the colour is lightened.
    const QColor darkTrip
        = AssetActivityTimeline::kindColour(row(u"t"_s, AssetActivityKind::trip, now), true);
    EXPECT_EQ(darkTrip, QColor(0x59, 0xAB, 0xC3)) << "35 % towards white";
}

// The address line depends on two things: whether there is a result and whether the lookup failed.
// No result means loading until the failure flag is set; after that the address is unavailable.
TEST(AssetActivityTimelineTest, addressLinesSayWhatTheLookupHasGivenSoFar)
{
    AssetActivityItem refuel = row(u"refuel:1"_s, AssetActivityKind::refuel, HistoryInstant());
    refuel.recordedLocations = {{u"Location"_s, std::nullopt, -33.0, 151.0, true}};
    // Joins label and text, so each line is compared as it reads on screen.
    auto texts = [](const QList<AssetActivityTimeline::AddressLine> &lines) {
        QStringList out;
        for (const auto &line : lines)
            out.append(line.label + line.text);
        return out;
    };
    EXPECT_EQ(texts(AssetActivityTimeline::addressLines(refuel, nullptr, false)),
              QStringList {u"Location: Loading address…"_s});
    EXPECT_EQ(texts(AssetActivityTimeline::addressLines(refuel, nullptr, true)),
              QStringList {u"Location: Address unavailable"_s});
    // The station comes before the address, and 87.5 metres is rounded to 88.
    const QList<ResolvedAssetActivityLocation> found {
        {u"1 George St"_s, AssetActivityStation {u"Fuel Co"_s, 87.5}}};
    EXPECT_EQ(texts(AssetActivityTimeline::addressLines(refuel, &found, false)),
              (QStringList {u"Nearby service station: Fuel Co · 88 m away"_s,
                            u"Location: 1 George St"_s}));
    // An empty result differs from a null one: the lookup has answered and found nothing, so the
    // text no longer says it is loading.
    const QList<ResolvedAssetActivityLocation> nothing;
    EXPECT_EQ(texts(AssetActivityTimeline::addressLines(refuel, &nothing, false)),
              QStringList {u"Location: Address unavailable"_s});
}
