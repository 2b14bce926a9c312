/*
 * Pins the texts and dot colours that tell how fresh the fleet data is, against a fixed clock, so
 * no result depends on when the tests run. Times are made by going back a number of seconds from
 * that clock, and both are passed to the function under test. Tables cover the edges between units
 * and the mix of source mode, connection, loading and error; the distance and empty-list texts are
 * checked with single calls.
 */
#include "app/fleet_panel/fleet_freshness.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kFreshnessNow = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// A negative argument gives a time ahead of the clock: ago(-30) is 12:00:30, which stands for a
// record stamped in the future.
QDateTime ago(qint64 seconds)
{
    return kFreshnessNow.addSecs(-seconds);
}

} // namespace

TEST(FleetFreshnessTest, AgesAreWholeTruncatedUnits)
{
    struct Case
    {
        qint64 seconds;
        const char16_t *compact;
        const char16_t *spelled;
    };
    // The two forms part at 15 seconds: the compact one starts counting there, the spelled one
    // stays at "just now" through 59. Units are cut, not rounded: 3599 s is 59 min, and 23 h 59
    // min is still 23 h.
    const Case cases[] = {
        {-30, u"just now", u"just now"},
        {0, u"just now", u"just now"},
        {14, u"just now", u"just now"},
        {15, u"15s ago", u"just now"},
        {59, u"59s ago", u"just now"},
        {75, u"1m ago", u"1 min ago"},
        {3599, u"59m ago", u"59 min ago"},
        {61 * 60, u"1h ago", u"1 h ago"},
        {23 * 3600 + 59 * 60, u"23h ago", u"23 h ago"},
        {24 * 3600, u"1d ago", u"1 d ago"},
        {25 * 3600, u"1d ago", u"1 d ago"},
        {9 * 86400 + 5, u"9d ago", u"9 d ago"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FleetFreshness::relativeAge(ago(c.seconds), kFreshnessNow),
                  QStringView(c.compact))
            << c.seconds;
        EXPECT_EQ(FleetFreshness::age(ago(c.seconds), kFreshnessNow), QStringView(c.spelled))
            << c.seconds;
    }
    EXPECT_EQ(FleetFreshness::age(std::nullopt, kFreshnessNow), u"not reported");
    // An invalid time reads the same as a missing one.
    EXPECT_EQ(FleetFreshness::age(QDateTime(), kFreshnessNow), u"not reported");
}

TEST(FleetFreshnessTest, StripTellsTheSourceAndItsAge)
{
    const QColor accent(0x12, 0x34, 0x56);
    const QColor live = FleetFreshness::liveColour();
    const QColor amber = FleetFreshness::staleColour();
    const QColor gold = FleetFreshness::favouritesColour();
    struct Case
    {
        FleetFreshnessInputs inputs;
        const char16_t *text;
        QColor dot;
    };
    // Without an age, updatedAt stays unset, which is how the "Syncing" case has no time to show.
    const auto inputs = [&](FleetSourceMode mode, std::optional<qint64> age, bool connected,
                            bool loading, bool error) {
        FleetFreshnessInputs in;
        in.mode = mode;
        if (age)
            in.updatedAt = ago(*age);
        in.connected = connected;
        in.loading = loading;
        in.hasError = error;
        in.accent = accent;
        return in;
    };
    // In client mode a lost connection or an error turns the text to "Reconnecting". In favourites
    // mode a lost connection alone changes nothing, while an error still does. The 90000 s case is
    // 25 hours, cut to 1d.
    const Case cases[] = {
        {inputs(FleetSourceMode::client, 14, true, false, false), u"Live · Updated just now", live},
        {inputs(FleetSourceMode::client, 75, true, false, false), u"Live · Updated 1m ago", live},
        {inputs(FleetSourceMode::client, std::nullopt, false, true, false), u"Syncing", amber},
        {inputs(FleetSourceMode::client, 90000, false, false, false),
         u"Reconnecting · Updated 1d ago", amber},
        {inputs(FleetSourceMode::client, 20, true, false, true), u"Reconnecting · Updated 20s ago",
         amber},
        {inputs(FleetSourceMode::searchClient, 20, true, false, false),
         u"Filtered fleet · Updated 20s ago", live},
        {inputs(FleetSourceMode::allClients, 20, true, false, false),
         u"All clients · Updated 20s ago", accent},
        {inputs(FleetSourceMode::allClientsFavourites, 20, false, false, false),
         u"Favourites · Updated 20s ago", gold},
        {inputs(FleetSourceMode::allClientsFavourites, 20, false, false, true),
         u"Reconnecting · Updated 20s ago", amber},
        // Loading with a known time keeps telling the source, on amber.
        {inputs(FleetSourceMode::allClientsFavourites, 20, false, true, false),
         u"Favourites · Updated 20s ago", amber},
    };
    for (const Case &c : cases) {
        const FleetFreshnessStripContent content = FleetFreshness::strip(c.inputs, kFreshnessNow);
        EXPECT_EQ(content.text, QStringView(c.text));
        EXPECT_EQ(content.dot, c.dot) << content.text.toStdString();
    }
}

TEST(FleetFreshnessTest, DistanceTooltipAndErrorFollowTheLocation)
{
    FleetDistanceLocation location;
    EXPECT_EQ(FleetFreshness::distanceLocationTooltip(location, kFreshnessNow),
              u"Refresh my location\nStraight-line distance to each asset’s last known GPS "
              u"position.");
    EXPECT_FALSE(FleetFreshness::distanceError(location));

    location.locating = true;
    location.time = ago(130);
    // The expected text below cuts 130 s to 2 min and turns 1500 m into 1.5 km.
    location.accuracyMeters = 1500;
    location.error = u"Location services are off."_s;
    EXPECT_EQ(FleetFreshness::distanceLocationTooltip(location, kFreshnessNow),
              u"Finding your location…\nStraight-line distance to each asset’s last known GPS "
              u"position.\nMy location updated 2 min ago · accuracy ±1.5 km");
    const auto error = FleetFreshness::distanceError(location);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, u"Location services are off.");
    EXPECT_EQ(error->previousLocationNote, u"Distances still use your previous location.");
    // Retry is off because a location is being looked up already; it comes back below once
    // locating is false.
    EXPECT_FALSE(error->retryEnabled);

    // The error text stays set, so there is still an error to read. With no earlier time there is
    // no previous location to mention, and the note is empty.
    location.time.reset();
    location.locating = false;
    EXPECT_TRUE(FleetFreshness::distanceError(location)->previousLocationNote.isEmpty());
    EXPECT_TRUE(FleetFreshness::distanceError(location)->retryEnabled);
}

TEST(FleetFreshnessTest, EmptyFleetMessageNamesWhyTheListIsEmpty)
{
    // The first flag alone decides on the favourites welcome, whatever the second says. With it
    // clear, the second flag picks between the two texts below.
    const FleetEmptyMessage welcome = FleetFreshness::emptyFleetMessage(true, true, true);
    EXPECT_TRUE(welcome.favouritesWelcome);
    EXPECT_EQ(welcome.heading, u"Your favourite assets appear here");
    EXPECT_FALSE(welcome.buttonsEnabled);

    EXPECT_EQ(FleetFreshness::emptyFleetMessage(false, true, false).text,
              u"No available assets from this Asset Control view.");
    EXPECT_EQ(FleetFreshness::emptyFleetMessage(false, false, false).text,
              u"No assets match your filters.");
}
