/*
 * Plays an outside map service with a reverse geocoder and a fuel-station search whose answers are
 * computed from the coordinates asked about, so the same question gets the same answer. Both
 * routes run through one coroutine that logs the arrival, waits out the stall, and then applies
 * the failure switch, the token check and the query check in that order. DemoMapSearch, kept in
 * the shared state, carries the switches in and the log of paths and arrival times out.
 */
#include "tools/demo_platform/routes/map_search_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Length of a degree of longitude at the equator; poi shrinks it by the cosine of the latitude.
constexpr double kMetresPerDegree = 111'320;

DemoResponse failure(const QString &message, int status)
{
    return DemoResponse::json(QJsonObject {{"message", message}}, status);
}

std::optional<double> number(const DemoRequest &request, const QString &name)
{
    bool ok = false;
    const double value = request.queryValue(name).value_or(QString()).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

DemoResponse reverse(const DemoRequest &request)
{
    const auto longitude = number(request, u"longitude"_s);
    const auto latitude = number(request, u"latitude"_s);
    if (!longitude || !latitude)
        return failure(u"Invalid query"_s, 422);
    // Latitude -27.5 and longitude 153 give |-27500 + 15300| = 12200, and 12200 % 400 + 1 makes
    // house 201. The added one keeps the number from being zero.
    const int house = int(std::abs(*latitude * 1000 + *longitude * 100)) % 400 + 1;
    const QString street = u"%1 Survey Lane"_s.arg(house);
    return DemoResponse::json(QJsonObject {
        {"type", "FeatureCollection"},
        {"features",
         QJsonArray {QJsonObject {
             {"type", "Feature"},
             {"properties",
              QJsonObject {{"name", street},
                           {"place_formatted", "Demo Flats QLD 4000, Australia"},
                           {"full_address", street + u", Demo Flats QLD 4000, Australia"_s}}},
         }}},
    });
}

// A place `north` and `east` metres from the point.
QJsonObject poi(double latitude, double longitude, double north, double east, const QString &name,
                const QString &category, const QString &status)
{
    const double lat = latitude + north / 110'574;
    // At latitude -27.5 the cosine is about 0.887, so a degree of longitude spans about 98,700 m
    // and 64 m east adds about 0.00065 degrees.
    const double lon
        = longitude + east / (kMetresPerDegree * std::cos(latitude * std::numbers::pi / 180));
    // GeoJSON puts longitude before latitude, the reverse of this function's parameters.
    return QJsonObject {
        {"type", "Feature"},
        {"geometry", QJsonObject {{"type", "Point"}, {"coordinates", QJsonArray {lon, lat}}}},
        {"properties",
         QJsonObject {{"name", name},
                      {"poi_category_ids", QJsonArray {category}},
                      {"operational_status", status}}},
    };
}

DemoResponse stations(const DemoRequest &request)
{
    const QStringList proximity
        = request.queryValue(u"proximity"_s).value_or(QString()).split(u',');
    bool longitudeOk = false;
    bool latitudeOk = false;
    const double longitude = proximity.value(0).toDouble(&longitudeOk);
    const double latitude = proximity.value(1).toDouble(&latitudeOk);
    // Out-of-range reads with value() give an empty string, so the two parses above cannot fail on
    // a short list. The size test also turns away a third number.
    if (proximity.size() != 2 || !longitudeOk || !latitudeOk)
        return failure(u"Invalid query"_s, 422);
    // The first place is a café and the second is closed, so a client has to filter by category
    // and status instead of taking the nearest entry.
    return DemoResponse::json(QJsonObject {
        {"type", "FeatureCollection"},
        {"features",
         QJsonArray {
             poi(latitude, longitude, 10, 5, u"Depot Café"_s, u"cafe"_s, u"active"_s),
             poi(latitude, longitude, 0, -40, u"Westside Fuel"_s, u"gas_station"_s,
                 u"TEMPORARILY_CLOSED"_s),
             poi(latitude, longitude, 64, 64, u"Demo Fuel Depot Road"_s, u"gas_station"_s,
                 u"active"_s),
         }},
    });
}

// The request is taken by value because the coroutine outlives the call that started it; a
// reference could dangle once the wait suspends.
QCoro::Task<DemoResponse> answer(DemoState *state, DemoRequest request)
{
    DemoMapSearch &search = state->feature<DemoMapSearch>();
    search.paths.append(request.path);
    search.arrivals.append(std::chrono::steady_clock::now());
    const std::chrono::milliseconds stall = search.stall;
    const bool waited = co_await state->delays().wait(stall);
    if (!waited)
        co_return DemoResponse::error(503);
    // Read after the wait, so a failure switched on during the stall still applies. It also wins
    // over a wrong token.
    if (const int status = state->feature<DemoMapSearch>().failure)
        co_return failure(u"Demo failure"_s, status);
    if (request.queryValue(u"access_token"_s) != DemoMapPage::kMapboxToken)
        co_return failure(u"Not Authorized - Invalid Token"_s, 401);
    if (request.path == u"/search/geocode/v6/reverse")
        co_return reverse(request);
    co_return stations(request);
}

} // namespace

void registerMapSearchRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    for (const QString &path :
         {u"/search/geocode/v6/reverse"_s, u"/search/searchbox/v1/category/gas_station"_s}) {
        router.addAsync("GET", path, [platform](DemoRequest request) {
            // The lambda is not a coroutine itself: it passes its pointer on as an argument, so
            // the suspended task does not depend on the lambda's captures.
            return answer(platform, std::move(request));
        });
    }
}
