/*
 * Computes a repeatable map position for a fleet asset from its index and a seed. A Draws object
 * yields a fixed sequence of random numbers; the first one chooses between a city cluster and the
 * wide box, and the following ones place the asset there in kilometres, which are then turned into
 * degrees. As the sequence is consumed in order, adding or reordering a draw moves the assets.
 */
#include "tools/demo_platform/routes/benchmark_fleet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double kKilometresPerDegree = 111.32;
constexpr double kClusterSigmaKm = 20;
constexpr double kBoxSideKm = 2000;
constexpr double kClusteredShare = 0.6;

struct City
{
    double latitude;
    double longitude;
};

// Five cities of the south-east, all inside the box.
constexpr std::array<City, 5> kClusterCities {{
    {-27.4698, 153.0251}, // Brisbane
    {-33.8688, 151.2093}, // Sydney
    {-37.8136, 144.9631}, // Melbourne
    {-35.2809, 149.1300}, // Canberra
    {-34.9285, 138.6007}, // Adelaide
}};

constexpr City kBoxCentre {-31.5, 146.0};

// A counter-based generator: each draw hashes (seed, index, draw), so that
// one asset's place does not depend on how many came before it.
quint64 splitMix(quint64 value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

class Draws
{
public:
    // The index is hashed before it meets the seed, so neighbouring indexes start from unrelated
    // states.
    Draws(quint64 seed, int index)
        : m_state(splitMix(seed ^ splitMix(quint64(index))))
    { }

    // Uniform in (0, 1).
    double uniform()
    {
        m_state = splitMix(m_state);
        // The top 53 bits fill a double's precision, and the added half keeps the result above
        // zero, which the logarithm in normalPair needs.
        return (double(m_state >> 11) + 0.5) / double(1ULL << 53);
    }

    // A standard normal pair (Box-Muller).
    std::array<double, 2> normalPair()
    {
        const double radius = std::sqrt(-2.0 * std::log(uniform()));
        const double angle = 2.0 * std::numbers::pi * uniform();
        return {radius * std::cos(angle), radius * std::sin(angle)};
    }

private:
    quint64 m_state;
};

double kmPerDegreeOfLongitude(double latitude)
{
    return kKilometresPerDegree * std::cos(latitude * std::numbers::pi / 180.0);
}

} // namespace

DemoFleetPosition benchmarkFleetPosition(int index, quint64 seed)
{
    Draws draws(seed, index);
    if (draws.uniform() < kClusteredShare) {
        const auto cityIndex = std::size_t(draws.uniform() * double(kClusterCities.size()));
        // The min holds the index to the last city however the product rounds; a draw of 0.5 gives
        // 2.5 and so Melbourne.
        const City &city = kClusterCities[std::min(cityIndex, kClusterCities.size() - 1)];
        const auto [north, east] = draws.normalPair();
        return {city.latitude + north * kClusterSigmaKm / kKilometresPerDegree,
                city.longitude + east * kClusterSigmaKm / kmPerDegreeOfLongitude(city.latitude)};
    }
    const double northKm = (draws.uniform() - 0.5) * kBoxSideKm;
    const double latitude = kBoxCentre.latitude + northKm / kKilometresPerDegree;
    const double eastKm = (draws.uniform() - 0.5) * kBoxSideKm;
    // A degree of longitude shrinks away from the equator, to about 94.9 km at -31.5, so the
    // latitude has to be drawn first.
    return {latitude, kBoxCentre.longitude + eastKm / kmPerDegreeOfLongitude(latitude)};
}
