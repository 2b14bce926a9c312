// The demo fleet's spreads: the depots' few points the fixtures rely on, and
// the realistic spread the fleet benchmarks measure on.
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Checks where a generated demo fleet puts its assets, by reading the coordinates back from each
// asset's JSON and counting distinct points or measuring distances to cities. The tests set the
// push interval to zero before they generate a fleet. The realistic spread is judged by shares of
// the located assets, and then by comparing a smaller fleet with the larger one.
struct Located
{
    double latitude;
    double longitude;
};

// Assets without a location are skipped, so the list can be shorter than the fleet. It keeps the
// order of assetIds(), which the comparison of two fleets relies on.
QList<Located> positions(const DemoFleet &fleet)
{
    QList<Located> found;
    for (const QString &id : fleet.assetIds()) {
        const QJsonObject location = fleet.asset(id).value("location").toObject();
        if (!location.isEmpty())
            found.append(
                {location.value("latitude").toDouble(), location.value("longitude").toDouble()});
    }
    return found;
}

// Compares exact doubles: points that differ in the last bit count as two.
QSet<std::pair<double, double>> distinct(const QList<Located> &points)
{
    QSet<std::pair<double, double>> set;
    for (const Located &point : points)
        set.insert({point.latitude, point.longitude});
    return set;
}

// Flat approximation with 111.32 km to a degree, the east part shrunk by the cosine of b's
// latitude. At -33.87 a degree of longitude is about 92.4 km.
double kilometres(const Located &a, const Located &b)
{
    const double toRadians = std::numbers::pi / 180;
    const double north = (a.latitude - b.latitude) * 111.32;
    const double east = (a.longitude - b.longitude) * 111.32 * std::cos(b.latitude * toRadians);
    return std::hypot(north, east);
}

} // namespace

TEST(DemoFleetSpread, depotsKeepEachClientOnAHundredPoints)
{
    DemoFleet fleet;
    fleet.setPushInterval(std::chrono::milliseconds(0));
    fleet.regenerate(3000);
    EXPECT_LE(distinct(positions(fleet)).size(), 300);
}

TEST(DemoFleetSpread, realisticPutsEveryAssetAtItsOwnPlaceInCitiesAndOpenCountry)
{
    constexpr int kAssets = 20000;
    DemoFleet fleet;
    fleet.setPushInterval(std::chrono::milliseconds(0));
    fleet.regenerate(kAssets, DemoFleetSpread::Realistic);
    const QList<Located> points = positions(fleet);
    // More than 18,000 assets must have a location, which also keeps the divisors below from being
    // zero.
    ASSERT_GT(points.size(), kAssets * 9 / 10);
    EXPECT_EQ(distinct(points).size(), points.size());

    const std::array<Located, 5> cities {{{-27.4698, 153.0251},
                                          {-33.8688, 151.2093},
                                          {-37.8136, 144.9631},
                                          {-35.2809, 149.1300},
                                          {-34.9285, 138.6007}}};
    int nearACity = 0;
    int withinOneSigma = 0;
    for (const Located &point : points) {
        // The 2,000 km box around the cities.
        EXPECT_LT(std::abs(point.latitude + 31.5) * 111.32, 1000.5);
        // Larger than any real distance, so the first city always replaces it.
        double nearest = 1e9;
        for (const Located &city : cities)
            nearest = std::min(nearest, kilometres(point, city));
        nearACity += nearest < 100 ? 1 : 0;
        // The counts overlap: 15 km adds to both, 60 km only to the first. The expected share is
        // 0.6 * 0.39 = 0.234, so 0.214 to 0.254 passes.
        withinOneSigma += nearest < 20 ? 1 : 0;
    }
    // 60% in the clusters, and a little of the open country near a city.
    const double share = double(nearACity) / double(points.size());
    EXPECT_GT(share, 0.59);
    EXPECT_LT(share, 0.64);
    // A two-dimensional Gaussian holds 39% of its mass within one sigma.
    EXPECT_NEAR(double(withinOneSigma) / double(points.size()), 0.6 * 0.39, 0.02);

    DemoFleet again;
    again.setPushInterval(std::chrono::milliseconds(0));
    again.regenerate(kAssets / 2, DemoFleetSpread::Realistic);
    const QList<Located> first = positions(again);
    // An asset's place must not depend on the fleet's size, so the smaller fleet has to match the
    // start of the larger one exactly.
    for (qsizetype at = 0; at < first.size(); ++at) {
        ASSERT_EQ(first[at].latitude, points[at].latitude);
        ASSERT_EQ(first[at].longitude, points[at].longitude);
    }
}
