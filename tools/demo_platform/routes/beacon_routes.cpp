/*
 * Serves made-up Bluetooth tag data for the demo platform: sighting history, the tags a receiver
 * has detected, and the options and submission of an enrolment. Each registered handler first
 * passes through refusal, then records what it was sent in DemoBeacons, and builds its answer from
 * there. Readings, sightings and detected tags are not stored but computed again for each request
 * from ids, fleet data and the clock. What carries over between requests is DemoBeacons, where an
 * enrolment adds to the registered list and so shortens later discovery pages. beaconToolHistory
 * stands outside that path and takes its clients from whoever calls it.
 */
#include "tools/demo_platform/routes/beacon_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kHistory = u"/map-view/beacon-history/"_s;
const QString kDiscoveries = u"/map-view/beacon-discoveries/"_s;
const QString kOptions = u"/beacons/onboarding/options/"_s;
const QString kEnroll = u"/beacons/onboarding/enroll/"_s;
// The server fixes this page size; a discoveries request names its own, up to kMostDiscoveries.
constexpr int kHistoryPage = 25;
constexpr int kDiscovered = 60;
constexpr int kMostDiscoveries = 100;

// Converting to UTC with milliseconds gives strings of one width, which sort as text in time
// order. assetSightings sorts them that way, and history parses them back with the same format.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Returns the response to send when the request may not go on, and nullopt when it may. `caller`
// is filled in only in the second case, so a handler must return the refusal before it reads the
// clients or the account.
std::optional<DemoResponse> refusal(DemoState &state, const DemoRequest &request,
                                    const QString &route, DemoCaller &caller)
{
    DemoAdmission admitted = admitMapEndpoint(state, request, route);
    if (const auto *refused = std::get_if<DemoResponse>(&admitted))
        return *refused;
    // Comes after the admission, so a refusal by admitMapEndpoint wins over the expired session.
    if (state.feature<DemoBeacons>().expired)
        return DemoResponse::error(401, u"Your session has expired."_s);
    caller = std::get<DemoCaller>(admitted);
    return std::nullopt;
}

// The tag with `toolId` and the asset that carries it, among the clients.
std::optional<std::pair<QJsonObject, QString>>
findTag(const DemoFleet &fleet, const QStringList &clients, const QString &toolId)
{
    for (const QString &assetId : fleet.assetsOf(clients)) {
        for (const QJsonValue &tag : fleet.asset(assetId).value(u"bluetooth_beacons"_s).toArray()) {
            // Ids are compared as decimal text, so "042" does not find tag 42.
            if (QString::number(tag[u"id"_s].toInteger()) == toolId)
                return std::pair(tag.toObject(), assetId);
        }
    }
    return std::nullopt;
}

// Ten readings, newest first: five of the tag's own receiver a few minutes
// apart, then five of a second receiver of its client an hour earlier.
QJsonArray toolReadings(const QJsonObject &tag)
{
    const QJsonObject reader = tag[u"readers"_s].toArray().first().toObject();
    const qint64 readerId = reader[u"asset_id"_s].toInteger();
    const double latitude = reader[u"latitude"_s].toDouble();
    const double longitude = reader[u"longitude"_s].toDouble();
    // Tags with an odd id get coordinates in their readings. For even ids the two keys are left
    // out, not sent as null.
    const bool fixes = tag[u"id"_s].toInteger() % 2 == 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray readings;
    for (int k = 0; k < 10; ++k) {
        const bool second = k >= 5;
        const qint64 receiver = second ? readerId + 3 : readerId;
        // The ages start at 30 seconds. The reading at k = 4 is 16 minutes 30 seconds old, and k =
        // 5 jumps to 80 minutes 30 seconds through the extra hour. Only k = 0 is still fresh, with
        // a fresh_until ten minutes ahead that agrees with its "recent" state.
        QJsonObject reading {
            {"asset_id", receiver},
            {"name", u"Receiver "_s + QString::number(receiver)},
            {"observed_at", isoUtc(now.addSecs(-(k * 4 + (second ? 60 : 0)) * 60 - 30))},
            {"state", k == 0 ? "recent" : "stale"},
            {"fresh_until", isoUtc(now.addSecs(k == 0 ? 600 : -600))},
            {"rssi_dbm", -60 - k * 3},
            {"signal_bars", 0},
        };
        if (fixes) {
            // The second receiver sits 0.01 degrees, about 1.1 km, further north, so the two
            // visits stay apart on a map while readings within a visit move by only 0.0001.
            reading.insert("latitude", latitude + (second ? 0.01 : 0) + k * 0.0001);
            reading.insert("longitude", longitude + k * 0.0001);
        }
        readings.append(reading);
    }
    return readings;
}

// The asset's sightings of the last week, newest first: a minute before
// each reading of its tag's history, then one every 30 minutes.
QList<QJsonObject> assetSightings(const DemoFleet &fleet, const QString &assetId)
{
    QList<QJsonObject> sightings;
    const QJsonArray tags = fleet.asset(assetId).value(u"bluetooth_beacons"_s).toArray();
    // Only the first tag shapes the sightings, and an asset without tags has none.
    if (tags.isEmpty())
        return sightings;
    const QJsonObject tag = tags.first().toObject();
    const QJsonObject reader = tag[u"readers"_s].toArray().first().toObject();
    const double latitude = reader[u"latitude"_s].toDouble();
    const double longitude = reader[u"longitude"_s].toDouble();
    for (const QJsonValue &value : toolReadings(tag)) {
        const QJsonObject reading = value.toObject();
        // These sightings carry coordinates whatever the tag id, so a reading without a fix still
        // has a position one minute before it.
        const QDateTime at
            = QDateTime::fromString(reading[u"observed_at"_s].toString(), Qt::ISODateWithMs)
                  .addSecs(-60);
        sightings.append({
            {"id", u"fix-"_s + QString::number(at.toMSecsSinceEpoch())},
            {"reader_name", reading[u"name"_s]},
            {"observed_at", isoUtc(at)},
            {"rssi_dbm", reading[u"rssi_dbm"_s]},
            {"latitude", latitude + 0.002},
            {"longitude", longitude + 0.002},
        });
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 step = 30 * 60;
    // Integer division rounds down to the half hour, 10:47 becoming 10:30. Times and ids of this
    // series therefore stay the same between requests within one half hour, where a plain `now`
    // would change them on every call.
    QDateTime at = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / step * step, Qt::UTC);
    for (int k = 0; k < 7 * 48; ++k, at = at.addSecs(-step)) {
        // Of the 336 steps, k = 4, 13, 22 and so on get no coordinates, and every fifth one from k
        // = 0 has a null signal strength, so a client meets both gaps.
        const bool fixed = k % 9 != 4;
        QJsonObject sighting {
            {"id", u"s-"_s + QString::number(at.toMSecsSinceEpoch())},
            {"reader_name", reader[u"name"_s]},
            {"observed_at", isoUtc(at)},
            {"rssi_dbm", k % 5 == 0 ? QJsonValue() : QJsonValue(-62.7 - k % 20)},
        };
        if (fixed) {
            sighting.insert("latitude", latitude + (k % 12) * 0.0015);
            sighting.insert("longitude", longitude + (k % 7) * 0.0012);
        }
        sightings.append(sighting);
    }
    // The two series were appended one after the other and overlap in time, so they have to be
    // merged before paging.
    std::stable_sort(sightings.begin(), sightings.end(),
                     [](const QJsonObject &a, const QJsonObject &b) {
                         return a[u"observed_at"_s].toString() > b[u"observed_at"_s].toString();
                     });
    return sightings;
}

DemoResponse history(DemoState &state, const DemoRequest &request)
{
    DemoCaller caller;
    if (std::optional<DemoResponse> refused = refusal(state, request, kHistory, caller))
        return *refused;
    DemoBeacons &beacons = state.feature<DemoBeacons>();
    // Recorded after the admission but before the parameters are checked: a request answered 404
    // or 400 shows up here, a refused one does not.
    beacons.historyRequests.append(request);
    const QString assetId = request.queryValue(u"asset_id"_s).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return DemoResponse::error(404, u"No such asset."_s);
    const QDateTime start = QDateTime::fromString(
        request.queryValue(u"start"_s).value_or(QString()), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(request.queryValue(u"end"_s).value_or(QString()),
                                                Qt::ISODateWithMs);
    // Equal start and end pass this check and give an empty page.
    if (!start.isValid() || !end.isValid() || end < start)
        return DemoResponse::error(400, u"start and end are not valid."_s);
    QList<QJsonObject> inWindow;
    for (const QJsonObject &sighting : assetSightings(state.feature<DemoFleet>(), assetId)) {
        const QDateTime at
            = QDateTime::fromString(sighting[u"observed_at"_s].toString(), Qt::ISODateWithMs);
        // The window includes its start and excludes its end, so a sighting on the border of two
        // adjoining windows is returned by one of them only.
        if (at >= start && at < end)
            inWindow.append(sighting);
    }
    const std::optional<QString> cursor = request.queryValue(u"cursor"_s);
    // The cursor is an offset into the filtered list, written as text; text that is not a number
    // counts as 0. With 60 sightings in the window the pages start at 0, 25 and 50, and the third
    // returns ten rows.
    const int from = cursor ? cursor->toInt() : 0;
    QJsonArray page;
    for (int at = from; at < inWindow.size() && at < from + kHistoryPage; ++at)
        page.append(inWindow[at]);
    // Stays null on the last page, which tells the client to stop.
    QJsonValue next;
    // The first request has no cursor, so even with stuckPages it gets the regular next one; the
    // repetition starts with the second page.
    if (beacons.stuckPages && cursor)
        next = *cursor;
    else if (from + kHistoryPage < inWindow.size())
        next = QString::number(from + kHistoryPage);
    return withClientScope(
        DemoResponse::json(QJsonObject {{"sightings", page}, {"next_cursor", next}}), caller);
}

// The same receiver and k give the same identifier on every call, which is what lets a registered
// tag be recognised later.
QJsonObject discovered(qint64 receiverId, int k)
{
    const bool mac = k % 2 == 0;
    // Three digits of the receiver and three of k follow the prefix. Receiver 4012 with k = 6
    // gives "AC233F012006", twelve characters that split into the address AC:23:3F:01:20:06 below.
    const QString identifier = (mac ? u"AC233F"_s : u"FDA50693-"_s)
        + QStringLiteral("%1%2")
              .arg(receiverId % 1000, 3, 10, QLatin1Char('0'))
              .arg(k, 3, 10, QLatin1Char('0'));
    QJsonObject tag {
        {"protocol", mac ? "mac" : "ibeacon"},
        {"identifier", identifier},
        {"last_seen", isoUtc(QDateTime::currentDateTimeUtc().addSecs(-k * 90))},
        {"rssi_dbm", -55 - k % 40},
    };
    if (mac) {
        QStringList pairs;
        for (int at = 0; at < identifier.size(); at += 2)
            pairs.append(identifier.mid(at, 2));
        tag.insert("mac_address", pairs.join(u':'));
    }
    return tag;
}

DemoResponse discoveries(DemoState &state, const DemoRequest &request)
{
    DemoCaller caller;
    if (std::optional<DemoResponse> refused = refusal(state, request, kDiscoveries, caller))
        return *refused;
    DemoBeacons &beacons = state.feature<DemoBeacons>();
    beacons.discoveryRequests.append(request);
    const QString receiverId = request.queryValue(u"receiver_id"_s).value_or(QString());
    if (!callerSeesAsset(state, caller, receiverId))
        return DemoResponse::error(404, u"No such receiver."_s);
    bool offsetOk = false;
    bool limitOk = false;
    const int offset = request.queryValue(u"offset"_s).value_or(QString()).toInt(&offsetOk);
    const int limit = request.queryValue(u"limit"_s).value_or(QString()).toInt(&limitOk);
    // A missing offset or limit fails the number parsing and is refused too; there are no
    // defaults.
    if (!offsetOk || !limitOk || offset < 0 || limit < 1 || limit > kMostDiscoveries)
        return DemoResponse::error(400, u"offset or limit is not valid."_s);
    QJsonArray all;
    for (int k = 0; k < kDiscovered; ++k) {
        const QJsonObject tag = discovered(receiverId.toLongLong(), k);
        // This key must be built exactly as enroll builds it, or registered tags would keep
        // appearing. Filtering comes before paging, so offsets count unregistered tags only: after
        // three registrations 57 remain, and the tags behind them move up.
        if (!beacons.registered.contains(tag[u"protocol"_s].toString() + u':'
                                         + tag[u"identifier"_s].toString()))
            all.append(tag);
    }
    QJsonArray rows;
    for (int at = offset; at < all.size() && at < offset + limit; ++at)
        rows.append(all[at]);
    // With 60 tags and a limit of 25, next_offset is 25, then 50, then null, as 75 is past the
    // end.
    QJsonValue next;
    if (beacons.stuckPages)
        next = offset;
    else if (offset + limit < all.size())
        next = offset + limit;
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QJsonObject receiver = fleet.asset(receiverId);
    return withClientScope(
        DemoResponse::json(QJsonObject {
            {"receiver_id",
             beacons.wrongEcho ? receiverId.toLongLong() + 1 : receiverId.toLongLong()},
            {"rows", rows},
            {"next_offset", next},
            {"can_manage", !beacons.viewOnly.contains(caller.account->websiteUserId)},
            {"site_id", receiver[u"site_id"_s]},
            {"client_id", receiver[u"client_id"_s]},
        }),
        caller);
}

// Site ids derive from the client id: client 7 has sites 71 and 72. The last digit matters, since
// options grants can_create by it.
QJsonArray sitesOf(const DemoFleet &fleet, const QStringList &clients)
{
    QJsonArray sites;
    for (const QString &client : clients) {
        const int id = client.toInt();
        sites.append(QJsonObject {{"id", id * 10 + 1}, {"name", "North depot"}, {"client_id", id}});
        sites.append(QJsonObject {{"id", id * 10 + 2}, {"name", "South depot"}, {"client_id", id}});
    }
    Q_UNUSED(fleet)
    return sites;
}

// The remainder of the id by four decides the unpaired tags: 1 gives both kinds, 2 the MAC tag
// only, 0 and 3 none. Asset 4013 has remainder 1 and gets beacon ids 9013 and 9513.
QJsonObject enrolmentAsset(const QJsonObject &asset)
{
    const qint64 id = asset[u"id"_s].toInteger();
    QJsonArray unpaired;
    if (id % 4 == 1)
        unpaired.append(QJsonObject {{"beacon_id", 9000 + id % 1000},
                                     {"protocol", "ibeacon"},
                                     {"identifier", u"FDA50693-"_s + QString::number(id)}});
    if (id % 4 == 1 || id % 4 == 2)
        unpaired.append(QJsonObject {{"beacon_id", 9500 + id % 1000},
                                     {"protocol", "mac"},
                                     {"identifier", u"C3000"_s + QString::number(id)}});
    return {{"id", id},
            {"site_id", asset[u"site_id"_s]},
            {"reference", asset[u"reference"_s]},
            {"name", asset[u"name"_s]},
            {"unpaired_tags", unpaired}};
}

// Answers three questions, told apart by which parameters are present: the sites without
// "site_id", the site's permission with "site_id" alone, and matching assets when "q" is there as
// well.
DemoResponse options(DemoState &state, const DemoRequest &request)
{
    DemoCaller caller;
    if (std::optional<DemoResponse> refused = refusal(state, request, kOptions, caller))
        return *refused;
    DemoBeacons &beacons = state.feature<DemoBeacons>();
    beacons.optionsRequests.append(request);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const std::optional<QString> siteId = request.queryValue(u"site_id"_s);
    if (!siteId)
        return withClientScope(
            DemoResponse::json(QJsonObject {{"sites", sitesOf(fleet, caller.clients)}}), caller);
    const std::optional<QString> query = request.queryValue(u"q"_s);
    if (!query) {
        QJsonObject reply {{"site_id", *siteId}};
        // A site without the permission gets no can_create key at all, not a false one.
        if (!beacons.noCanCreate && siteId->endsWith(u'1'))
            reply.insert("can_create", true);
        return withClientScope(DemoResponse::json(reply), caller);
    }
    QJsonArray assets;
    for (const QString &id : fleet.assetsOf(caller.clients)) {
        const QJsonObject asset = fleet.asset(id);
        if (QString::number(asset[u"site_id"_s].toInteger()) != *siteId)
            continue;
        const QString text = asset[u"name"_s].toString() + u' ' + asset[u"reference"_s].toString();
        // An empty or blank "q" matches every asset of the site, so the cap of 20 below is what
        // bounds the reply.
        if (!text.contains(query->trimmed(), Qt::CaseInsensitive))
            continue;
        assets.append(enrolmentAsset(asset));
        if (assets.size() == 20)
            break;
    }
    return withClientScope(DemoResponse::json(QJsonObject {{"assets", assets}}), caller);
}

DemoResponse enroll(DemoState &state, const DemoRequest &request)
{
    DemoCaller caller;
    if (std::optional<DemoResponse> refused = refusal(state, request, kEnroll, caller))
        return *refused;
    DemoBeacons &beacons = state.feature<DemoBeacons>();
    const std::optional<QJsonDocument> document = request.json();
    if (!document || !document->isObject())
        return DemoResponse::error(400, u"The body is not JSON."_s);
    const QJsonObject body = document->object();
    // Kept before the checks below, so refused enrolments are recorded as well, as long as the
    // body is a JSON object.
    beacons.enrollBodies.append(body);
    if (beacons.enrollError)
        return DemoResponse::json(QJsonObject {{"error", *beacons.enrollError}}, 400);
    const QJsonArray tags = body[u"tags"_s].toArray();
    // The site id has to be a JSON string; a number is refused. A missing or non-array "tags"
    // reads as empty and is refused the same way.
    if (!body[u"site_id"_s].isString() || tags.isEmpty())
        return DemoResponse::json(QJsonObject {{"error", "Choose a site and at least one tag."}},
                                  400);
    QJsonArray assets;
    // Restarts with each request, so the first new asset of every enrolment is 7001.
    qint64 created = 7000;
    for (const QJsonValue &value : tags) {
        const QJsonObject tag = value.toObject();
        // Only tags that name a protocol are remembered and drop out of later discovery pages.
        if (tag.contains(u"protocol"_s))
            beacons.registered.append(tag[u"protocol"_s].toString() + u':'
                                      + tag[u"identifier"_s].toString());
        const QJsonValue asset = tag[u"asset_id"_s];
        // An asset_id that was sent is echoed, even a null one; only an absent key takes a new id.
        assets.append(QJsonObject {
            {"asset_id", asset.isUndefined() ? QJsonValue(++created) : asset},
            {"pending_identity", tag.contains(u"mac"_s)},
        });
    }
    // There is an entry to remove, as empty tags were refused above. The dropped tag is still
    // registered.
    if (beacons.shortAssets)
        assets.removeLast();
    return withClientScope(DemoResponse::json(QJsonObject {{"assets", assets}}), caller);
}

} // namespace

// Does not go through refusal, so it checks the expired session itself and searches just the
// clients it is given.
DemoResponse beaconToolHistory(DemoState &state, const QStringList &clients, const QString &toolId)
{
    if (state.feature<DemoBeacons>().expired)
        return DemoResponse::error(401, u"Your session has expired."_s);
    const std::optional<std::pair<QJsonObject, QString>> found
        = findTag(state.feature<DemoFleet>(), clients, toolId);
    // An unknown tag is a successful reply with no tools, not a 404.
    if (!found)
        return DemoResponse::json(QJsonObject {{"tools", QJsonArray()}});
    const QJsonObject &tag = found->first;
    const QJsonObject reader = tag[u"readers"_s].toArray().first().toObject();
    return DemoResponse::json(QJsonObject {
        {"tools",
         QJsonArray {QJsonObject {
             {"id", tag[u"id"_s]},
             {"name", tag[u"name"_s]},
             {"asset_id", tag[u"asset_id"_s]},
             {"history", toolReadings(tag)},
             {"expected_readers", QJsonArray {QJsonObject {{"name", reader[u"name"_s]}}}},
         }}},
    });
}

void registerBeaconRoutes(Router &router, DemoState &state)
{
    // Each handler passes the same path constant to refusal, so a changed route has to change in
    // both places.
    addMapEndpoint(router, state, "GET", kHistory, kHistory, history);
    addMapEndpoint(router, state, "GET", kDiscoveries, kDiscoveries, discoveries);
    addMapEndpoint(router, state, "GET", kOptions, kOptions, options);
    addMapEndpoint(router, state, "POST", kEnroll, kEnroll, enroll);
}
