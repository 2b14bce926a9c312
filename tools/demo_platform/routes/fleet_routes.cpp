// The fleet as the map sees it: last locations, single assets, favourites
// across clients, the category catalogue, the profile page, Bluetooth tag
// pages and the live fleet stream.
#include "tools/demo_platform/routes/fleet_routes.h"

#include "tools/demo_platform/routes/beacon_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QWebSocket>

#include <array>
#include <variant>

namespace {

// Answers the map's HTTP requests and its live stream from a generated fleet in which an asset's
// index decides its client, status, position and tag. An HTTP request passes through answerLater,
// which may hold it back, and then its handler calls admit for the session and write checks;
// client-scoped handlers use admitScoped, which also works out the clients to cover. They share
// the DemoFleet feature, which holds the assets, the test switches and the counters. A timer there
// moves the driving assets, merges each change into the stored fleet and sends each open stream
// the part its clients cover, so later HTTP replies agree with what was streamed.
const QString kLastLocation = QStringLiteral("/map-view/last-location/");
const QString kNativeAsset = QStringLiteral("/map-view/native-asset/");
const QString kNativeFavourites = QStringLiteral("/map-view/native-favourites/");
const QString kAllOtherData = QStringLiteral("/map-view/all-other-data/");
const QString kProfile = QStringLiteral("/profile/");
const QString kBeacons = QStringLiteral("/map-view/beacons/");
const QString kFleetStream = QStringLiteral("/ws/map/asset/data-stream/");

// The refusal text in nativeFavourites spells this number out, so the two must change together.
constexpr int kMaxFavouritesBatch = 500;
// A larger limit is refused with 400, not cut down to this value.
constexpr int kMaxBeaconPage = 500;

// The part of suburb before the first space also names the client's customer: "Brisbane QLD" gives
// "Brisbane Projects".
struct Place
{
    double latitude;
    double longitude;
    const char *suburb;
};

// One depot city per client.
constexpr std::array<Place, 3> kCities {{
    {-27.4698, 153.0251, "Brisbane QLD"},
    {-33.8688, 151.2093, "Sydney NSW"},
    {-37.8136, 144.9631, "Melbourne VIC"},
}};

// A category's id is its position here plus one, both in the assets and in the catalogue of
// allOtherData. kModels follows the same order, and categoryAt takes the index modulo 5, so a new
// entry needs changes in all of these.
constexpr std::array<const char *, 5> kCategories {
    "Light vehicles", "Heavy vehicles", "Plant", "Trailers", "Generators",
};

// engineData decides whether demoFleetMeters gives engine hours, and through them whether the
// asset carries "canbus_counters".
struct Model
{
    const char *name;
    // Whether its engine reports over CANbus.
    bool engineData;
};

// The machines of each category, in kCategories' order: an asset is what
// its category says.
constexpr std::array<std::array<Model, 2>, 5> kModels {{
    {{{"Toyota HiLux", true}, {"Isuzu NPR", true}}},
    {{{"Hino 500", true}, {"Hino 500", true}}},
    {{{"CAT 320 Excavator", true}, {"CAT 320 Excavator", true}}},
    {{{"Tipper Trailer", false}, {"Tipper Trailer", false}}},
    {{{"Kubota Generator", true}, {"Kubota Generator", true}}},
}};

// tagFor picks a tool by index % 4, so the divisor must follow the length of this list.
constexpr std::array<const char *, 4> kTools {"Chainsaw", "Laser level", "Concrete saw", "Welder"};

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The platform writes local times of the client's state with an offset.
QString isoBrisbane(const QDateTime &time)
{
    // The offset is a fixed ten hours for every client and season: 02:00 UTC is written as 12:00
    // with +10:00.
    return time.toOffsetFromUtc(10 * 3600).toString(Qt::ISODate);
}

// The platform status of an asset: one of those the map's quick filters
// name, so that they share out the whole fleet between them; a pre-start of
// today and a service due are what the map derives from "last_prestart" and
// "service_reminders".
QJsonValue statusFor(int index)
{
    // The fleet repeats in blocks of 20 slots. reportAgeSeconds, prestartedToday and the movement,
    // ignition and output flags in assetFor use the same slot numbers, so moving a status to
    // another slot means moving them as well. Slot 17 carries two statuses at once, which is why
    // the result is a JSON value and not a string.
    switch (index % 20) {
    case 10:
    case 11:
        return QStringLiteral("active");
    case 12:
        return QStringLiteral("transporting");
    case 13:
        return QStringLiteral("no_comms_24_hours");
    case 14:
        return QStringLiteral("no_comms_72_hours");
    case 15:
        return QStringLiteral("immobilised");
    case 16:
        return QStringLiteral("active");
    case 17:
        return QJsonArray {QStringLiteral("pre_start_breach"), QStringLiteral("red_flashing")};
    default:
        return QStringLiteral("normal");
    }
}

// How long ago the asset last reported; trips and pre-starts are recent.
qint64 reportAgeSeconds(int index)
{
    // The silent slots must be older than their status says: slot 13 is 30 hours old, past 24, and
    // slot 14 is 96 hours old, past 72. The active slots are 0 to 4 minutes old, so index 12
    // reported 2 minutes ago. The rest spread over three hours.
    switch (index % 20) {
    case 13:
        return 30 * 3600;
    case 14:
        return 4 * 24 * 3600;
    case 10:
    case 11:
    case 12:
    case 16:
    case 17:
        return (index % 5) * 60;
    default:
        return (index % 180) * 60 + 30;
    }
}

// Pre-started today: one in use, one standing by.
bool prestartedToday(int index)
{
    return index % 20 == 16 || index % 20 == 19;
}

// Indexes 24, 49, 74 and so on have no tracker, hence no location and no meters. Modulo 20 they
// fall in slots 4, 9, 14 and 19, so they do not meet the slots that need a location to show
// driving, ignition or immobilisation.
bool isBluetoothOnly(int index)
{
    return index % 25 == 24;
}

// Index 5, 15, 25 and so on carry a tag beside their tracker; for the Bluetooth-only ones the tag
// is the sole source of a position.
bool carriesTag(int index)
{
    return index % 10 == 5 || isBluetoothOnly(index);
}

// Builds the tag an asset carries together with the receivers that heard it. The receiver index is
// taken modulo 3 just as the client is, so a tag is heard by a receiver of its own client. The
// top-level position repeats that of the first, recent reader.
QJsonObject tagFor(int index, const QString &assetName, const QDateTime &madeAt)
{
    // The first asset of each client is a receiver that hears the tags.
    const int readerIndex = index % 3;
    // The tag lies up to 0.006 degrees north and 0.004 degrees west of the city's point. Index 24
    // gives 24 % 7 = 3 and 24 % 5 = 4, so 0.003 north and 0.004 west.
    const Place &city = kCities[static_cast<std::size_t>(index % 3)];
    const double latitude = city.latitude + (index % 7) * 0.001;
    const double longitude = city.longitude - (index % 5) * 0.001;
    const QString readerName = QStringLiteral("Receiver ") + demoFleetAssetId(readerIndex);
    // The sighting is 15 seconds to just under 40 minutes before the fleet was made: index 24 was
    // heard 24 minutes and 15 seconds earlier.
    const QString observed = isoUtc(madeAt.addSecs(-60 * (index % 40) - 15));
    const QString freshUntil = isoUtc(madeAt.addSecs(600));
    QJsonArray readers {QJsonObject {
        {"asset_id", DemoFleet::kFirstAssetId + readerIndex},
        {"name", readerName},
        {"latitude", latitude},
        {"longitude", longitude},
        {"observed_at", observed},
        {"state", "recent"},
        {"fresh_until", freshUntil},
        {"rssi_dbm", -58 - index % 35},
        {"signal_bars", 0},
    }};
    // Every other tag was also heard, hours ago, by a second receiver of its
    // client.
    if (index % 20 == 5) {
        // Adding 3 keeps the remainder modulo 3, so the second receiver belongs to the same
        // client: for index 25 the receivers are 1 and 4. Its state is "stale", and it has no
        // "fresh_until".
        const int secondIndex = readerIndex + 3;
        readers.append(QJsonObject {
            {"asset_id", DemoFleet::kFirstAssetId + secondIndex},
            {"name", QStringLiteral("Receiver ") + demoFleetAssetId(secondIndex)},
            {"latitude", latitude + 0.02},
            {"longitude", longitude + 0.01},
            {"observed_at", isoUtc(madeAt.addSecs(-3 * 3600 - index * 60))},
            {"state", "stale"},
            {"rssi_dbm", -81 - index % 10},
            {"signal_bars", 1},
        });
    }
    return {
        {"id", 5000 + index},
        {"name",
         QStringLiteral("%1 %2")
             .arg(QLatin1String(kTools[static_cast<std::size_t>(index % 4)]))
             .arg(index)},
        {"asset_id", DemoFleet::kFirstAssetId + index},
        {"asset_name", assetName},
        {"readers", readers},
        {"position",
         QJsonObject {
             {"latitude", latitude},
             {"longitude", longitude},
             {"reader_asset_id", DemoFleet::kFirstAssetId + readerIndex},
             {"reader_name", readerName},
             {"observed_at", observed},
         }},
    };
}

int categoryAt(int index)
{
    return index % 5;
}

// The column changes every five indexes, when the categories start over: index 0 is a Toyota
// HiLux, index 5 an Isuzu NPR and index 10 a HiLux again.
const Model &modelAt(int index)
{
    return kModels[static_cast<std::size_t>(categoryAt(index))]
                  [static_cast<std::size_t>((index / 5) % 2)];
}

// Builds the full map document of one asset. Ages are counted back from madeAt and not from the
// current time, so assets made in one run agree with each other. The caller must pass the client
// that belongs to index % 3, because the city is chosen by that remainder here.
QJsonObject assetFor(int index, const DemoFleetClient &client, const QDateTime &madeAt,
                     DemoFleetSpread spread)
{
    const QString id = demoFleetAssetId(index);
    const int clientIndex = index % 3;
    const Place &city = kCities[static_cast<std::size_t>(clientIndex)];
    // Clients take turns, so index / 3 counts within one client. Index 7 is the third asset of
    // client 12: reference "SO-0003", North depot, registration "H107".
    const int number = index / 3 + 1;
    const QString name = demoFleetAssetName(index);
    const int siteNumber = (index / 3) % 2 + 1;
    const int category = categoryAt(index);
    // The site id is the client id times 10 plus the depot number, such as 121 for the North depot
    // of client 12. allOtherData builds its site ids and customer names by the same rule, and the
    // two must agree for the map to join them.
    QJsonObject asset {
        {"id", DemoFleet::kFirstAssetId + index},
        {"name", name},
        {"reference",
         QStringLiteral("%1-%2")
             .arg(client.name.left(2).toUpper())
             .arg(number, 4, 10, QLatin1Char('0'))},
        {"client_id", client.id.toInt()},
        {"client_name", client.name},
        {"customer_name",
         QStringLiteral("%1 Projects").arg(QString::fromLatin1(city.suburb).section(u' ', 0, 0))},
        {"site_id", client.id.toInt() * 10 + siteNumber},
        {"site_name",
         siteNumber == 1 ? QStringLiteral("North depot") : QStringLiteral("South depot")},
        {"categories",
         QJsonArray {QJsonObject {
             {"id", category + 1},
             {"name", QLatin1String(kCategories[static_cast<std::size_t>(category)])}}}},
        {"status", statusFor(index)},
        {"registration", QStringLiteral("%1%2").arg(QChar(u'A' + index % 26)).arg(100 + index)},
        {"image_main_url", ""},
        {"bluetooth_reader_capable", index < 3 || index % 8 == 0},
        {"bluetooth_reader_has_history", index < 3},
    };
    // Without a tracker there is no "location" member at all. movedLocation, noteMovement and the
    // panel's readings take its absence to mean that the asset does not report.
    if (isBluetoothOnly(index)) {
        asset.insert("model", "no_tracker");
        asset.insert("serial_number", "");
    } else {
        asset.insert("model", "FMB920");
        asset.insert("serial_number", QStringLiteral("86%1").arg(1000000 + index * 7919));
        const QDateTime reported = madeAt.addSecs(-reportAgeSeconds(index));
        // Slot 12 moves with its ignition off, as something being transported does, while slot 10
        // drives with the ignition on. Slots 11 and 16 have the ignition on but stand still.
        const bool moving = index % 20 == 10 || index % 20 == 12;
        // Outside the realistic spread, assets scatter around their city from -0.1 to +0.098
        // degrees on each axis. Index 1 gives (37 - 50) * 0.002 = -0.026 in latitude.
        const DemoFleetPosition at = spread == DemoFleetSpread::Realistic
            ? benchmarkFleetPosition(index)
            : DemoFleetPosition {city.latitude + ((index * 37) % 100 - 50) * 0.002,
                                 city.longitude + ((index * 53) % 100 - 50) * 0.002};
        // Some values are edge cases on purpose of the formula: an external voltage of 0 at index
        // 3, 20, 37 and so on, otherwise 12400 to 14399, and no fix when the satellite count comes
        // out as 0, at each multiple of 16.
        asset.insert(
            "location",
            QJsonObject {
                {"latitude", at.latitude},
                {"longitude", at.longitude},
                {"heading", (index * 29) % 360},
                {"speed", moving ? 40 + index % 50 : 0},
                {"address",
                 QStringLiteral("%1 Depot Road, %2").arg(number).arg(QLatin1String(city.suburb))},
                {"record_time", isoBrisbane(reported)},
                {"record_time_device", isoBrisbane(reported.addSecs(-2))},
                {"receive_time", isoUtc(reported)},
                {"ignition_input_status", index % 20 == 10 || index % 20 == 11 || index % 20 == 16},
                {"movement_trip_status", moving},
                {"output_1_status", index % 20 == 15 ? 1 : 0},
                {"external_voltage", index % 17 == 3 ? 0 : 12400 + (index * 131) % 2000},
                {"battery_voltage", 3.6 + (index % 7) * 0.05},
                {"cellular_quality", (index * 37) % 101},
                {"satellites", (index * 7) % 16},
                {"fix_status", (index * 7) % 16 == 0 ? 0 : 3},
            });
        // Engine hours exist just for models with engine data, so trailers get no counters object.
        if (const std::optional<double> hours = demoFleetMeters(index).engineHours)
            asset.insert(
                "canbus_counters",
                QJsonObject {
                    {"Fuel_Level_(L)", QStringLiteral("%1 L").arg(20 + (index * 13) % 180)},
                    {"Fuel_Level", (index * 11) % 100 + 1},
                    {"Engine_Speed", 600 + (index * 97) % 1800},
                    {"Engine_Hours", *hours},
                });
    }
    if (carriesTag(index))
        asset.insert("bluetooth_beacons", QJsonArray {tagFor(index, name, madeAt)});
    // The pre-start lies five minutes before the last report: index 16 reported 1 minute before
    // madeAt, so its pre-start began 6 minutes before it.
    if (prestartedToday(index))
        asset.insert("last_prestart",
                     QJsonObject {{"start_datetime",
                                   isoBrisbane(madeAt.addSecs(-reportAgeSeconds(index) - 300))},
                                  {"status", "0"}});
    // An asset without an overdue service has no "service_reminders" key, not an empty list.
    if (demoFleetServiceOverdue(index))
        asset.insert(
            "service_reminders",
            QJsonArray {QJsonObject {{"rule", "Service"},
                                     {"is_due", QJsonArray {QJsonArray {"Service", true, true}}}}});
    return asset;
}

// An object of id -> value written in the given order (Qt's objects would
// sort the keys).
QByteArray orderedObject(const QList<QPair<QString, QJsonObject>> &entries)
{
    QByteArray body = "{";
    for (const auto &[key, value] : entries) {
        // The opening brace is one byte, so a longer body already holds an entry and needs a
        // comma. An empty list gives {}.
        if (body.size() > 1)
            body += ',';
        // The key is written as a one-element JSON array and the two brackets are cut off, so Qt
        // does the quoting and escaping: ["11"] becomes "11".
        body += QJsonDocument(QJsonArray {key}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
        body += ':';
        body += QJsonDocument(value).toJson(QJsonDocument::Compact);
    }
    return body + '}';
}

// Wraps bytes that are already JSON. Parsing them back into a QJsonObject would lose the order
// that orderedObject keeps.
DemoResponse jsonBytes(QByteArray body)
{
    DemoResponse response;
    response.setHeader("Content-Type", "application/json");
    response.body = std::move(body);
    return response;
}

// The text must start with 1 to 9, so an empty string, "0" and "012" are refused. The length limit
// keeps out numbers of more than maxDigits digits.
bool isPositiveId(const QString &text, int maxDigits = 10)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]*$"));
    return text.size() <= maxDigits && pattern.match(text).hasMatch();
}

// Who is asking, once the platform's request rules have passed.
struct Caller
{
    const DemoAccount *account = nullptr;
    // The value of the session cookie, under which DemoFleet::chosenClients holds the client a
    // superuser picked.
    QString sessionKey;
};

// QUrl gives -1 when the address names no port, and then the bare host is returned, the form a
// Host header has for the default port.
QString hostOf(const QUrl &url)
{
    return url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
}

// Whether a referer or origin names this very server over TLS.
bool isSameSite(const QUrl &url, const DemoRequest &request)
{
    // A missing header gives an empty URL without a scheme, so it does not count as the same site.
    return url.scheme() == u"https" && hostOf(url) == QString::fromLatin1(request.header("host"));
}

// Sessions, then for writes the CSRF pair and a same-site referer, as the
// platform checks them.
std::variant<Caller, DemoResponse> admit(DemoState &state, const DemoRequest &request,
                                         const QString &route)
{
    // The order decides which reply wins: forced failure, login redirect, CSRF, referer, then the
    // canned reply. Handlers get back either a Caller or a finished response that they pass on
    // unchanged.
    DemoFleet &fleet = state.feature<DemoFleet>();
    if (const int status = fleet.failures.value(route)) {
        DemoResponse failure = DemoResponse::json(
            QJsonObject {{"error", QStringLiteral("Demo failure %1").arg(status)}}, status);
        if (status == 429)
            failure.setHeader("Retry-After", "7");
        return failure;
    }
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST") {
        if (!DemoState::csrfMatches(request))
            return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
        if (!isSameSite(QUrl(QString::fromLatin1(request.header("referer"))), request))
            return DemoResponse::error(403, QStringLiteral("Referer checking failed."));
    }
    // Just requests that passed the checks are counted, including those answered with a canned
    // body. answerLater counts arrivals separately, before any check.
    ++fleet.requestCounts[route];
    if (fleet.cannedReplies.contains(route)) {
        const DemoCannedReply canned = fleet.cannedReplies.value(route);
        DemoResponse reply;
        reply.status = canned.status;
        reply.setHeader("Content-Type", canned.contentType);
        reply.body = canned.body;
        // A canned reply leaves the handler before withScopeHeader runs, so the express header has
        // to be added here.
        if (request.header("x-corvessen-express") == "1")
            reply.setHeader("x-corvessen-express-scope", "all");
        return reply;
    }
    // The cookie is dereferenced without a check, which relies on sessionAccount accepting a
    // request by this very cookie.
    return Caller {account, *request.cookie(QStringLiteral("sessionid"))};
}

// An empty clients list covers no assets; it does not stand for all of them. allClients records
// that the express header was used, so that withScopeHeader can confirm it in the reply.
struct Scope
{
    QStringList clients;
    bool allClients = false;
};

// The clients a client-scoped request is about: the express header asks for
// all of the account's clients, the map-client header for one, and without
// either the session's own choice applies.
std::variant<Scope, DemoResponse> clientScope(const DemoFleet &fleet, const Caller &caller,
                                              const DemoRequest &request)
{
    // The express header is looked at first and wins when a request carries both headers.
    if (request.header("x-corvessen-express") == "1") {
        return Scope {fleet.visibleClients(*caller.account), true};
    }
    // A header that is present but empty or malformed is refused with 400 and does not fall back
    // to the session's choice. A well-formed id the account may not view gives 403.
    if (request.hasHeader("x-corvessen-map-client")) {
        const QString id = QString::fromLatin1(request.header("x-corvessen-map-client"));
        if (!isPositiveId(id))
            return DemoResponse::error(400, QStringLiteral("Invalid map client."));
        if (!fleet.mayView(*caller.account, id))
            return DemoResponse::json(QJsonObject {{"error", "This client is not available."}},
                                      403);
        return Scope {{id}};
    }
    // A superuser who has not chosen a client gets an empty scope, and so an empty reply, although
    // the live stream then covers all clients.
    if (caller.account->isSuperuser) {
        const QString chosen = fleet.chosenClients.value(caller.sessionKey);
        return Scope {chosen.isEmpty() ? QStringList() : QStringList {chosen}};
    }
    // This is narrower than mayView: the searchable client has to be asked for by one of the two
    // headers.
    return Scope {fleet.homeClients(*caller.account)};
}

// Admission and then the client scope, for the routes that are about clients.
std::variant<Scope, DemoResponse> admitScoped(DemoState &state, const DemoRequest &request,
                                              const QString &route)
{
    auto admitted = admit(state, request, route);
    // The early response may also be a canned reply, not just a refusal, and it skips the scope
    // checks.
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    return clientScope(state.feature<DemoFleet>(), std::get<Caller>(admitted), request);
}

DemoResponse withScopeHeader(DemoResponse response, const Scope &scope)
{
    if (scope.allClients)
        response.setHeader("x-corvessen-express-scope", "all");
    return response;
}

DemoResponse lastLocation(DemoState &state, const DemoRequest &request)
{
    auto scoped = admitScoped(state, request, kLastLocation);
    if (auto *refusal = std::get_if<DemoResponse>(&scoped))
        return *refusal;
    const Scope scope = std::get<Scope>(scoped);
    DemoFleet &fleet = state.feature<DemoFleet>();

    const std::optional<QJsonDocument> body = request.json();
    const QJsonValue assetId
        = body && body->isObject() ? body->object().value("asset_id") : QJsonValue();
    // The id must be a JSON string; a number, even 0, is refused with 400.
    if (!assetId.isString())
        return DemoResponse::error(400, QStringLiteral("asset_id is required."));
    QList<QPair<QString, QJsonObject>> entries;
    // The id "0" selects every asset in scope. An id that is unknown or out of scope is no error
    // here and gives an empty object.
    for (const QString &id : fleet.assetsOf(scope.clients)) {
        if (assetId.toString() == u"0" || assetId.toString() == id)
            entries.append({id, fleet.asset(id)});
    }
    return withScopeHeader(jsonBytes(orderedObject(entries)), scope);
}

// The single-asset document, or the status that refuses it.
std::variant<QJsonObject, int> nativeDocument(const DemoFleet &fleet, const DemoAccount &account,
                                              const QString &assetId)
{
    const QJsonObject asset = fleet.asset(assetId);
    // An unknown asset is 404 before the client is considered; 403 means it exists but belongs to
    // a client the account may not view.
    if (asset.isEmpty())
        return 404;
    const QString clientId = fleet.clientOf(assetId);
    if (!fleet.mayView(account, clientId))
        return 403;
    // mayView refuses unknown clients, so client(clientId) holds a value here.
    return QJsonObject {
        {"version", 1},          {"asset_id", assetId},
        {"client_id", clientId}, {"client_name", fleet.client(clientId)->name},
        {"data", asset},
    };
}

DemoResponse nativeAsset(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, kNativeAsset);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const Caller caller = std::get<Caller>(admitted);
    const QString assetId = request.queryValue("asset_id").value_or(QString());
    if (!isPositiveId(assetId))
        return DemoResponse::error(400, QStringLiteral("asset_id must be a platform id."));
    auto document = nativeDocument(state.feature<DemoFleet>(), *caller.account, assetId);
    // Both refusals carry the same text, and just the status tells 403 from 404.
    if (const int *status = std::get_if<int>(&document))
        return DemoResponse::json(QJsonObject {{"error", "This asset is not available."}}, *status);
    return DemoResponse::json(std::get<QJsonObject>(document));
}

DemoResponse nativeFavourites(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, kNativeFavourites);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const Caller caller = std::get<Caller>(admitted);
    DemoFleet &fleet = state.feature<DemoFleet>();
    // The loop below makes no mayView check for single assets, so this gate is what limits the
    // reply to accounts that may see every client.
    if (!caller.account->isSuperuser)
        return DemoResponse::json(
            QJsonObject {{"error", "Only staff can list favourites across clients."}}, 403);
    const std::optional<QJsonDocument> body = request.json();
    const QJsonArray wanted
        = body && body->isObject() ? body->object().value("assets").toArray() : QJsonArray();
    // A missing "assets" member, or one that is not an array, counts as an empty list and
    // succeeds. The checks on body also make the dereference below valid.
    if (!body || !body->isObject() || wanted.size() > kMaxFavouritesBatch)
        return DemoResponse::error(400, QStringLiteral("assets must be a list of at most 500."));
    fleet.favouritesRequests.append(body->object());

    QJsonArray assets;
    QJsonArray unavailable;
    for (const QJsonValue &entry : wanted) {
        const QString assetId = entry.toObject().value("asset_id").toString();
        const QJsonValue requestedClient = entry.toObject().value("client_id");
        const QJsonObject asset = fleet.asset(assetId);
        const QString owner = fleet.clientOf(assetId);
        // The client named in the request must still own the asset. A client_id that is missing or
        // not a string is not compared, so the asset is returned with its real owner.
        if (asset.isEmpty()
            || (requestedClient.isString() && requestedClient.toString() != owner)) {
            unavailable.append(QJsonObject {{"asset_id", assetId}, {"client_id", requestedClient}});
            continue;
        }
        assets.append(QJsonObject {
            {"asset_id", assetId},
            {"client_name", fleet.client(owner)->name},
            {"data", asset},
            {"requested_client_id", requestedClient},
            {"client_id", owner},
        });
    }
    QJsonObject reply {{"version", 1}, {"assets", assets}, {"unavailable", unavailable}};
    // The member is left out altogether unless a test has set an interval.
    if (fleet.favouritesRefreshSeconds)
        reply.insert("refresh_interval_seconds", *fleet.favouritesRefreshSeconds);
    return DemoResponse::json(reply);
}

DemoResponse allOtherData(DemoState &state, const DemoRequest &request)
{
    auto scoped = admitScoped(state, request, kAllOtherData);
    if (auto *refusal = std::get_if<DemoResponse>(&scoped))
        return *refusal;
    QList<QPair<QString, QJsonObject>> categories;
    // The ids run from 1, matching the category ids that assetFor writes.
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        categories.append(
            {QString::number(i + 1), QJsonObject {{"name", QLatin1String(kCategories[i])}}});
    // Each client of the scope has one customer (its city's projects) with
    // the two depots its assets are at.
    const DemoFleet &fleet = state.feature<DemoFleet>();
    QList<QPair<QString, QJsonObject>> clients;
    QList<QPair<QString, QJsonObject>> customers;
    QList<QPair<QString, QJsonObject>> sites;
    for (const QString &clientId : std::get<Scope>(scoped).clients) {
        const std::optional<DemoFleetClient> client = fleet.client(clientId);
        if (!client)
            continue;
        const int number = clientId.toInt();
        // Client ids run from 11 in the order of kCities, so client 12 gives (12 - 11 + 3) % 3 =
        // 1, Sydney. This must pick the same city as index % 3 does in assetFor, or the customer
        // names would differ.
        const Place &city = kCities[static_cast<std::size_t>((number - 11 + 3) % 3)];
        // For client 12 the customer is 1201 and the sites are 121 and 122.
        const QString customerId = QString::number(number * 100 + 1);
        clients.append({clientId, QJsonObject {{"name", client->name}}});
        customers.append(
            {customerId,
             QJsonObject {{"name",
                           QStringLiteral("%1 Projects")
                               .arg(QString::fromLatin1(city.suburb).section(u' ', 0, 0))},
                          {"client_id", number}}});
        sites.append({QString::number(number * 10 + 1),
                      QJsonObject {{"name", "North depot"}, {"customer_id", customerId.toInt()}}});
        sites.append({QString::number(number * 10 + 2),
                      QJsonObject {{"name", "South depot"}, {"customer_id", customerId.toInt()}}});
    }
    const QByteArray body = "{\"categories\":" + orderedObject(categories)
        + ",\"clients\":" + orderedObject(clients) + ",\"customers\":" + orderedObject(customers)
        + ",\"sites\":" + orderedObject(sites) + "}";
    return withScopeHeader(jsonBytes(body), std::get<Scope>(scoped));
}

DemoResponse profile(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, kProfile);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    return accountProfilePage(state, *std::get<Caller>(admitted).account, request);
}

DemoResponse beacons(DemoState &state, const DemoRequest &request)
{
    auto scoped = admitScoped(state, request, kBeacons);
    if (auto *refusal = std::get_if<DemoResponse>(&scoped))
        return *refusal;
    DemoFleet &fleet = state.feature<DemoFleet>();
    // A tool's history is answered before the paging parameters are read, so such a request needs
    // no limit or assignment.
    if (const std::optional<QString> toolId = request.queryValue("tool_id"))
        return withScopeHeader(beaconToolHistory(state, std::get<Scope>(scoped).clients, *toolId),
                               std::get<Scope>(scoped));
    // A receiver's page lists the tags it heard.
    const std::optional<QString> receiverId = request.queryValue("asset_id");
    bool limitOk = false;
    bool offsetOk = false;
    // A missing limit turns into an empty string, which fails to parse and gives 400, while a
    // missing offset means 0.
    const int limit = request.queryValue("limit").value_or(QString()).toInt(&limitOk);
    const int offset = request.queryValue("offset").value_or(QStringLiteral("0")).toInt(&offsetOk);
    if (!limitOk || !offsetOk || limit < 1 || limit > kMaxBeaconPage || offset < 0
        || request.queryValue("assignment") != QStringLiteral("linked"))
        return DemoResponse::error(400,
                                   QStringLiteral("assignment, limit or offset is not valid."));

    QJsonArray linked;
    for (const QString &id : fleet.assetsOf(std::get<Scope>(scoped).clients)) {
        for (const QJsonValue &tag : fleet.asset(id).value("bluetooth_beacons").toArray()) {
            const QJsonArray readers = tag["readers"].toArray();
            // Without asset_id every tag in scope is listed. With it, one matching reader is
            // enough, so a tag heard by two receivers appears on the pages of both.
            const bool heard = !receiverId
                || std::any_of(readers.begin(), readers.end(), [&](const QJsonValue &reader) {
                       return QString::number(reader["asset_id"].toInteger()) == *receiverId;
                   });
            if (heard)
                linked.append(tag);
        }
    }
    // The server's own page size can be smaller than the limit asked for, so a short page does not
    // mark the end; "next_offset" does.
    const int pageSize = std::min(limit, fleet.beaconPageSize);
    QJsonArray page;
    // An offset past the last tag gives an empty page and no error.
    for (int i = offset; i < linked.size() && i < offset + pageSize; ++i)
        page.append(linked.at(i));
    // A default QJsonValue is null, which tells the client that there are no more pages. With 250
    // tags and pages of 100, offset 100 gives 200 and offset 200 gives null. The repeat switch
    // names the same offset again, as a test of clients that follow it.
    QJsonValue next;
    if (fleet.repeatBeaconOffset)
        next = offset;
    else if (offset + pageSize < linked.size())
        next = offset + pageSize;
    return withScopeHeader(DemoResponse::json(QJsonObject {{"tools", page}, {"next_offset", next}}),
                           std::get<Scope>(scoped));
}

// Decides whether a stream request may go ahead; an empty result lets it through. A missing
// session gives 401 here and not the login redirect that pages get, and the origin header takes
// the place of the referer check.
std::optional<DemoResponse> streamGate(DemoState &state, const DemoRequest &request)
{
    DemoFleet &fleet = state.feature<DemoFleet>();
    if (fleet.streamRefusal) {
        DemoResponse refusal = DemoResponse::error(*fleet.streamRefusal);
        if (*fleet.streamRefusal == 429)
            refusal.setHeader("Retry-After", "7");
        return refusal;
    }
    if (!state.sessionAccount(request))
        return DemoResponse::error(401);
    if (!isSameSite(QUrl(QString::fromLatin1(request.header("origin"))), request))
        return DemoResponse::error(403, QStringLiteral("Origin not allowed."));
    return std::nullopt;
}

void openStream(DemoState &state, QWebSocket *socket, const DemoRequest &request)
{
    DemoFleet &fleet = state.feature<DemoFleet>();
    // The session is looked up again because the gate hands on no account. If it no longer
    // resolves, the socket is closed.
    const DemoAccount *account = state.sessionAccount(request);
    if (!account) {
        socket->abort();
        return;
    }
    // The scope is fixed when the stream opens. A superuser starts with all clients and is
    // narrowed to the chosen one; choosing another later does not change a stream that is already
    // open.
    QStringList scope = fleet.homeClients(*account);
    if (account->isSuperuser) {
        const QString chosen
            = fleet.chosenClients.value(*request.cookie(QStringLiteral("sessionid")));
        if (!chosen.isEmpty())
            scope = {chosen};
    }
    // Counted before the drop switch is applied, so tests can see reconnection attempts that were
    // cut off.
    ++fleet.requestCounts[kFleetStream];
    if (fleet.dropStreamsOnUpgrade) {
        socket->abort();
        return;
    }
    fleet.addStream(socket, scope);
}

using FleetHandler = DemoResponse (*)(DemoState &, const DemoRequest &);

// Every fleet route answers through here, so that tests can hold a reply
// back (DemoFleet::delays).
QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request, QString route,
                                      FleetHandler handler)
{
    // The request and route are taken by value because this coroutine may suspend, and references
    // could dangle by the time it resumes. The arrival is counted before the wait, so a test can
    // tell that a held-back request has come in.
    ++state->feature<DemoFleet>().requestArrivals[route];
    // A route without an entry gets a delay of zero.
    const std::chrono::milliseconds delay = state->feature<DemoFleet>().delays.value(route);
    const bool waited = co_await state->delays().wait(delay);
    // A wait that did not run to its end gives 503, and the handler is not called.
    if (!waited)
        co_return DemoResponse::error(503);
    // The handler runs after the delay, so the session, the switches and the fleet are read as
    // they are then, not as they were on arrival.
    co_return handler(*state, request);
}

void addFleetRoute(Router &router, DemoState &state, const QByteArray &method, const QString &route,
                   FleetHandler handler)
{
    DemoState *platform = &state;
    // The lambda is not a coroutine itself: it copies its captures into answerLater's parameters,
    // so the suspended task does not depend on the lambda. It does depend on the state, which must
    // outlive the task.
    router.addAsync(method, route, [platform, route, handler](DemoRequest request) {
        return answerLater(platform, std::move(request), route, handler);
    });
}

} // namespace

QString demoFleetAssetId(int index)
{
    return QString::number(DemoFleet::kFirstAssetId + index);
}

// The order matters: the client at position i serves the assets whose index % 3 is i, and
// allOtherData expects its id to be 11 + i.
const QList<DemoFleetClient> &demoFleetClients()
{
    static const QList<DemoFleetClient> clients {
        {QStringLiteral("11"), QStringLiteral("Northwind Haulage")},
        {QStringLiteral("12"), QStringLiteral("Southbank Civil")},
        {QStringLiteral("13"), QStringLiteral("Eastgate Plant Hire")},
    };
    return clients;
}

// Place counts assets within one client from 0, so for the first client places 1, 2 and 7 are
// indexes 3, 6 and 21.
bool demoFleetServiceOverdue(int index)
{
    const int place = index / 3;
    return index % 3 < kDemoMaintainedClients && (place == 1 || place == 2 || place == 7);
}

// Index 10 has 12000 + 4315 = 16315 km and 1030 engine hours. Trailers have an odometer but no
// hours, and Bluetooth-only assets have neither.
DemoFleetMeters demoFleetMeters(int index)
{
    if (isBluetoothOnly(index))
        return {};
    DemoFleetMeters meters {.odometerKm = 12000.0 + index * 431.5};
    if (modelAt(index).engineData)
        meters.engineHours = 1000.0 + index * 3;
    return meters;
}

// The number counts within the client and not within the model, so index 5 is "Isuzu NPR #2".
QString demoFleetAssetName(int index)
{
    return QStringLiteral("%1 #%2").arg(QLatin1String(modelAt(index).name)).arg(index / 3 + 1);
}

DemoFleet::DemoFleet()
    : m_madeAt(QDateTime::currentDateTimeUtc())
{
    // The clients must be in place before generate, which picks one of them for each asset.
    m_clients = demoFleetClients();
    generate(kAssetCount);
    setPushInterval(std::chrono::seconds(1));
}

DemoFleet::~DemoFleet()
{
    for (const Stream &stream : std::as_const(m_streams)) {
        if (stream.socket)
            stream.socket->abort();
    }
}

// Replaces the fleet but keeps m_madeAt, so report ages still count from construction. Order and
// assets are cleared because generate adds to them; open streams and their scopes stay as they
// are.
void DemoFleet::regenerate(int assetCount, DemoFleetSpread spread)
{
    m_spread = spread;
    m_order.clear();
    m_assets.clear();
    m_pushCursor = 0;
    generate(assetCount);
}

void DemoFleet::generate(int assetCount)
{
    for (int index = 0; index < assetCount; ++index) {
        const QString id = demoFleetAssetId(index);
        m_order.append(id);
        m_assets.insert(id, assetFor(index, m_clients[index % 3], m_madeAt, m_spread));
    }
    // The movement lists are rebuilt from scratch, since a regenerated fleet may lack assets that
    // were moving before.
    m_moving.clear();
    m_movingIds.clear();
    for (const QString &id : std::as_const(m_order))
        noteMovement(id);
}

// Keeps two views of the driving assets in step: m_moving gives pushTick a stable order to go
// round, and m_movingIds answers quickly whether an asset is in it. Code that changes a stored
// asset must call this afterwards, or pushTick would go on with the old movement state.
void DemoFleet::noteMovement(const QString &id)
{
    const bool moving
        = m_assets.value(id).value("location").toObject().value("movement_trip_status").toBool();
    if (moving == m_movingIds.contains(id))
        return;
    if (moving) {
        m_moving.append(id);
        m_movingIds.insert(id);
    } else {
        m_moving.removeOne(id);
        m_movingIds.remove(id);
    }
}

std::optional<DemoFleetClient> DemoFleet::client(const QString &id) const
{
    for (const DemoFleetClient &client : m_clients) {
        if (client.id == id)
            return client;
    }
    return std::nullopt;
}

// An unknown asset gives an empty string, which mayView refuses and pushToStreams treats as having
// no owner.
QString DemoFleet::clientOf(const QString &assetId) const
{
    const QJsonValue client = m_assets.value(assetId).value("client_id");
    return client.isUndefined() ? QString() : QString::number(client.toInteger());
}

// Merges top-level members only, so a "location" given here replaces the whole object and must be
// complete. An unknown id is ignored, and open streams are not told.
void DemoFleet::updateAsset(const QString &id, const QJsonObject &members)
{
    auto it = m_assets.find(id);
    if (it == m_assets.end())
        return;
    for (auto member = members.begin(); member != members.end(); ++member)
        it->insert(member.key(), member.value());
    noteMovement(id);
}

// The result follows the fleet's order, whatever order the clients are given in.
QStringList DemoFleet::assetsOf(const QStringList &clientIds) const
{
    QStringList ids;
    for (const QString &id : m_order) {
        if (clientIds.contains(clientOf(id)))
            ids.append(id);
    }
    return ids;
}

// The clients an account starts with when it names none. For a manager this is one client,
// although mayView grants a second.
QStringList DemoFleet::homeClients(const DemoAccount &account) const
{
    if (!account.isSuperuser)
        return {kManagerClientId};
    QStringList all;
    for (const DemoFleetClient &client : m_clients)
        all.append(client.id);
    return all;
}

// An unknown client is refused even for a superuser. Callers rely on this when they dereference
// client(id) after a true result.
bool DemoFleet::mayView(const DemoAccount &account, const QString &clientId) const
{
    if (!client(clientId))
        return false;
    return account.isSuperuser || clientId == kManagerClientId || clientId == kSearchableClientId;
}

QStringList DemoFleet::visibleClients(const DemoAccount &account) const
{
    QStringList visible;
    for (const DemoFleetClient &client : m_clients) {
        if (mayView(account, client.id))
            visible.append(client.id);
    }
    return visible;
}

void DemoFleet::setPushInterval(std::chrono::milliseconds interval, int assetsPerPush)
{
    // Stored before the interval is checked, so the count changes even when the call stops the
    // pushes.
    m_assetsPerPush = assetsPerPush;
    // An interval of zero or less destroys the timer and so ends the automatic movement. Assets
    // can still be pushed by hand through pushToStreams.
    if (interval.count() <= 0) {
        m_pushTimer.reset();
        return;
    }
    if (!m_pushTimer) {
        m_pushTimer = std::make_unique<QTimer>();
        // The timer is also the context of the connection, so the callback ends together with it.
        QObject::connect(m_pushTimer.get(), &QTimer::timeout, m_pushTimer.get(),
                         [this] { pushTick(); });
    }
    // Starting a running QTimer restarts it with the new interval.
    m_pushTimer->start(interval);
}

// Works out the next location without storing it; pushToStreams merges it into the fleet. An asset
// without a location gives an empty object.
QJsonObject DemoFleet::movedLocation(const QString &id) const
{
    QJsonObject location = m_assets.value(id).value("location").toObject();
    if (location.isEmpty())
        return location;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The step runs through -3 to 3 times 0.0004 degrees, so an asset pushed on each tick returns
    // to its start after seven. Tick 1 moves it by -0.0008 in latitude and +0.0008 in longitude.
    const double step = ((m_tick % 7) - 3) * 0.0004;
    location.insert("latitude", location.value("latitude").toDouble() + step);
    location.insert("longitude", location.value("longitude").toDouble() - step);
    location.insert("heading", (location.value("heading").toInt() + 15) % 360);
    location.insert("speed", 20 + m_tick % 60);
    location.insert("record_time", isoBrisbane(now));
    location.insert("record_time_device", isoBrisbane(now));
    location.insert("receive_time", isoUtc(now));
    location.insert("ignition_input_status", true);
    // The movement flag has to stay true, or the merge would take the asset out of m_moving after
    // its first push.
    location.insert("movement_trip_status", true);
    return location;
}

void DemoFleet::pushTick()
{
    ++m_tick;
    // Only what drives reports as it goes: a parked, silent or immobilised
    // asset keeps its last report and its status, so that every count of
    // the fleet reads the same a minute later.
    QJsonObject message;
    // The cursor goes round the driving assets across ticks: with five of them and two per push,
    // the ticks send 0 and 1, 2 and 3, then 4 and 0. The second bound keeps an asset from being
    // taken twice in one message, and the modulo keeps the cursor in range when the list shrinks.
    for (int i = 0; i < m_assetsPerPush && i < m_moving.size(); ++i) {
        const QString id = m_moving[m_pushCursor % m_moving.size()];
        ++m_pushCursor;
        message.insert(id, QJsonObject {{"location", movedLocation(id)}});
    }
    if (!message.isEmpty())
        pushToStreams(message);
}

void DemoFleet::pushToStreams(const QJsonObject &message)
{
    // The fleet is updated before anything is sent, so a client that asks over HTTP after a frame
    // finds the same values. Values that are not objects and ids the fleet does not know are not
    // stored, but they can still be sent below.
    for (auto it = message.begin(); it != message.end(); ++it) {
        if (!it.value().isObject())
            continue;
        QJsonObject merged = m_assets.value(it.key());
        if (merged.isEmpty())
            continue;
        const QJsonObject patch = it.value().toObject();
        // The merge replaces whole members, as updateAsset does, so a pushed "location" must carry
        // all its fields.
        for (auto member = patch.begin(); member != patch.end(); ++member)
            merged.insert(member.key(), member.value());
        m_assets.insert(it.key(), merged);
        noteMovement(it.key());
    }
    for (const Stream &stream : std::as_const(m_streams)) {
        if (!stream.socket)
            continue;
        QJsonObject scoped;
        for (auto it = message.begin(); it != message.end(); ++it) {
            const QString owner = clientOf(it.key());
            // An id without an owner goes to every stream, whatever its scope.
            if (owner.isEmpty() || stream.scope.contains(owner))
                scoped.insert(it.key(), it.value());
        }
        // A stream whose clients have no part in the message gets no frame, not an empty object.
        if (!scoped.isEmpty())
            stream.socket->sendTextMessage(
                QString::fromUtf8(QJsonDocument(scoped).toJson(QJsonDocument::Compact)));
    }
}

// Sends the text as it stands to every stream, without regard to scope and without changing the
// fleet, so tests can send frames that are not valid messages.
void DemoFleet::sendRawToStreams(const QByteArray &frame)
{
    for (const Stream &stream : std::as_const(m_streams)) {
        if (stream.socket)
            stream.socket->sendTextMessage(QString::fromUtf8(frame));
    }
}

void DemoFleet::dropStreams()
{
    // The list is emptied before the sockets are aborted, so whatever an abort sets off cannot
    // change the list being walked.
    const QList<Stream> streams = std::exchange(m_streams, {});
    for (const Stream &stream : streams) {
        if (stream.socket)
            stream.socket->abort();
    }
}

int DemoFleet::openStreamCount() const
{
    int open = 0;
    for (const Stream &stream : m_streams) {
        // A closing socket may still exist, so the connection state is checked as well as the
        // pointer.
        if (stream.socket && stream.socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void DemoFleet::addStream(QWebSocket *socket, QStringList scopeClients)
{
    // Entries whose socket is gone are cleared out here, when a new stream arrives; until then the
    // other methods skip them.
    m_streams.removeIf([](const Stream &stream) { return !stream.socket; });
    m_streams.append({socket, std::move(scopeClients)});
}

void registerFleetRoutes(Router &router, DemoState &state)
{
    // The method matters beyond routing: admit asks for the CSRF pair and a same-site referer on
    // POST alone.
    addFleetRoute(router, state, "POST", kLastLocation, &lastLocation);
    addFleetRoute(router, state, "GET", kNativeAsset, &nativeAsset);
    addFleetRoute(router, state, "POST", kNativeFavourites, &nativeFavourites);
    addFleetRoute(router, state, "GET", kAllOtherData, &allOtherData);
    addFleetRoute(router, state, "GET", kProfile, &profile);
    addFleetRoute(router, state, "GET", kBeacons, &beacons);
    // The stream bypasses answerLater, so DemoFleet::delays and the arrival counts do not apply to
    // it. Both lambdas hold the state by reference, so it must outlive the router.
    router.addWebSocketRoute(
        kFleetStream,
        [&state](QWebSocket *socket, const DemoRequest &request) {
            openStream(state, socket, request);
        },
        [&state](const DemoRequest &request) { return streamGate(state, request); });
}
