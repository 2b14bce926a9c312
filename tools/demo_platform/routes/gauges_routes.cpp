/*
 * Resolves and stores gauge layouts per tier and plays a live CAN stream, with all state kept in
 * DemoGauges. Reads and writes build their keys from the same parts, so layoutDocument finds what
 * writeLayout stored. A save and a reset run through the same checks and differ in the last step
 * alone. For the stream, streamGate decides on the upgrade, openStream records the socket, and
 * sendNext then schedules itself again for each further message. DemoGauges::push writes to the
 * same recorded sockets, so a test can mix its own messages with the generated ones.
 */
#include "tools/demo_platform/routes/gauges_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kLayout = u"/gauges/layout/"_s;
// writeLayout compares its route argument with this value to tell a save from a reset.
const QString kSave = u"/gauges/layout/save/"_s;
const QString kReset = u"/gauges/layout/reset/"_s;
const QString kStream = u"/ws/asset-view/canbus-stream/<id>/"_s;

QString userKey(qint64 user)
{
    return u"user:"_s + QString::number(user);
}

// The stored tier a scope writes for this user and asset.
QString tierKey(const QString &scope, qint64 user, const QString &assetId, const QString &client)
{
    // For user 7 and asset 12 the scope "user_asset" gives "user:7:asset:12", while "user" gives
    // "user:7" and ignores the asset.
    if (scope == u"user_asset")
        return userKey(user) + u":asset:"_s + assetId;
    if (scope == u"user")
        return userKey(user);
    if (scope == u"shared_asset")
        return u"asset:"_s + assetId;
    if (scope == u"client")
        return u"client:"_s + client;
    // An unknown or missing scope ends here with an empty key, which writeLayout answers with 400.
    return {};
}

QJsonValue stored(const DemoGauges &gauges, const QString &key)
{
    // A tier that was never written becomes JSON null instead of an empty object, so isObject()
    // can tell "nothing stored" from a stored layout without members.
    return gauges.tiers.contains(key) ? QJsonValue(gauges.tiers.value(key)) : QJsonValue();
}

// The per-asset delta of the user applied to `base`, as the platform
// resolves it.
QJsonObject applyDelta(QJsonObject base, const QJsonObject &delta)
{
    // The delta's order replaces the base order as a whole, while the hidden keys below are merged
    // one by one.
    QJsonArray order = delta.contains(u"order") ? delta.value(u"order").toArray()
                                                : base.value(u"order").toArray();
    const QJsonObject sizes = delta.value(u"size").toObject();
    for (qsizetype at = 0; at < order.size(); ++at) {
        // This is a copy of the entry, so the changed pin has to be put back with replace() or the
        // new size would be lost.
        QJsonObject pin = order.at(at).toObject();
        if (sizes.contains(pin.value(u"k").toString()))
            pin.insert(u"s"_s, sizes.value(pin.value(u"k").toString()));
        order.replace(at, pin);
    }
    // With hidden a and b, hide_add c and hide_remove a, the result is b and c. Removal runs last,
    // so a key named in both lists ends up visible.
    QStringList hidden;
    for (const QJsonValue &key : base.value(u"hidden").toArray())
        hidden.append(key.toString());
    for (const QJsonValue &key : delta.value(u"hide_add").toArray()) {
        if (!hidden.contains(key.toString()))
            hidden.append(key.toString());
    }
    for (const QJsonValue &key : delta.value(u"hide_remove").toArray())
        hidden.removeAll(key.toString());
    // These three members are written even when the base is empty, so a delta without any default
    // beneath it still gives a document with v, order and hidden.
    base.insert(u"v"_s, 1);
    base.insert(u"order"_s, order);
    base.insert(u"hidden"_s, QJsonArray::fromStringList(hidden));
    return base;
}

DemoResponse layoutDocument(DemoState &state, const DemoRequest &request)
{
    const DemoGauges &gauges = state.feature<DemoGauges>();
    // The switch is tested before admission, so a caller without a session gets the 500 as well.
    if (gauges.fail)
        return DemoResponse::error(500, u"Gauge settings are unavailable."_s);
    const DemoAdmission admitted = admitMapEndpoint(state, request, kLayout);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const QString assetId = request.queryValue(u"asset_id"_s).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return DemoResponse::json(QJsonObject {{"error", "No such asset."}}, 404);
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QString client = fleet.clientOf(assetId);
    const qint64 user = caller.account->websiteUserId;
    const QJsonValue personal = stored(gauges, userKey(user));
    const QJsonValue shared = stored(gauges, u"asset:"_s + assetId);
    const QJsonValue clientDefault = stored(gauges, u"client:"_s + client);
    const QJsonValue own = stored(gauges, tierKey(u"user_asset"_s, user, assetId, client));
    QJsonObject base;
    QString source = u"default"_s;
    // The first stored tier wins and the others are not merged into it. With no personal default
    // but both a shared and a client layout stored, the shared one is the base and the source
    // reads "shared_asset".
    for (const auto &[tier, layout] :
         {std::pair {u"personal_default"_s, personal}, std::pair {u"shared_asset"_s, shared},
          std::pair {u"client_default"_s, clientDefault}}) {
        if (layout.isObject()) {
            base = layout.toObject();
            source = tier;
            break;
        }
    }
    // The user's own entry for the asset is a delta, not a layout, so it is applied on top of
    // whichever base was found, even an empty one. The source then names "user_asset" and no
    // longer tells which tier lay beneath.
    QJsonObject resolved = own.isObject() ? applyDelta(base, own.toObject()) : base;
    if (own.isObject())
        source = u"user_asset"_s;
    resolved.insert(u"source"_s, source);
    // This changes the answer alone; the stored tiers and the "tiers" member keep their real
    // order.
    if (gauges.badOrder)
        resolved.insert(u"order"_s, u"first"_s);
    const std::optional<DemoFleetClient> named = fleet.client(client);
    return DemoResponse::json(QJsonObject {
        {"resolved", resolved},
        {"tiers",
         QJsonObject {{"personal_default", personal},
                      {"shared_asset", shared},
                      {"client_default", clientDefault},
                      {"user_asset", own}}},
        {"can_write_shared", gauges.sharedWriters.contains(user)},
        {"can_write_client", gauges.clientWriters.contains(user)},
        {"client_name", named ? QJsonValue(named->name) : QJsonValue()},
    });
}

DemoResponse writeLayout(DemoState &state, const DemoRequest &request, const QString &route)
{
    DemoGauges &gauges = state.feature<DemoGauges>();
    if (gauges.fail)
        return DemoResponse::error(500, u"Gauge settings are unavailable."_s);
    const DemoAdmission admitted = admitMapEndpoint(state, request, route);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const std::optional<QJsonDocument> json = request.json();
    const QJsonObject body = json ? json->object() : QJsonObject();
    // The body is recorded before the asset, scope and permission checks, so tests also see writes
    // that are refused below. A body that is not JSON is recorded as an empty object.
    gauges.writes.append(body);
    const QString scope = body.value(u"scope").toString();
    // toString() gives an empty text for a JSON number, so the client has to send the asset id as
    // a string.
    const QString assetId = body.value(u"asset_id").toString();
    const bool save = route == kSave;
    if (!callerSeesAsset(state, caller, assetId))
        return DemoResponse::json(QJsonObject {{"ok", false}, {"error", "No such asset."}}, 404);
    // The client comes from the asset and not from the body, so a "client" write lands on the
    // client that owns the named asset.
    const QString client = state.feature<DemoFleet>().clientOf(assetId);
    const qint64 user = caller.account->websiteUserId;
    const QString key = tierKey(scope, user, assetId, client);
    // A reset needs no layout, since it just removes the key.
    if (key.isEmpty() || (save && !body.value(u"layout").isObject()))
        return DemoResponse::json(QJsonObject {{"ok", false}, {"error", "Invalid layout."}}, 400);
    // Only the two scopes that other users share need a writer entry. With the default sets, user
    // 101 may write "shared_asset" but gets 403 for "client".
    if ((scope == u"shared_asset" && !gauges.sharedWriters.contains(user))
        || (scope == u"client" && !gauges.clientWriters.contains(user)))
        return DemoResponse::json(
            QJsonObject {{"ok", false},
                         {"error", "You do not have permission to change these gauge settings."}},
            403);
    if (gauges.refuseWrites)
        return DemoResponse::json(QJsonObject {{"ok", false}});
    // Removing a tier that was never stored still answers ok, so a reset can be repeated.
    if (save)
        gauges.tiers.insert(key, body.value(u"layout").toObject());
    else
        gauges.tiers.remove(key);
    return DemoResponse::json(QJsonObject {{"ok", true}});
}

// The engine readings of the demo's trackers at `second`; `sequence` makes
// some messages carry a field without data, a faulty one or members the
// client does not know.
QJsonObject canFields(qint64 second, int sequence)
{
    // The readings follow a sine with a period of ten minutes. At second 150 the phase is 0.25 and
    // the wave 1, which gives 1900 rpm, 72 km/h, 94 °C and 14.1 V.
    const double phase = double(second % 600) / 600.0;
    const double wave = std::sin(phase * 2 * M_PI);
    QJsonObject fields {
        // Sent under an alias of "Engine RPM".
        {"Engine Speed",
         QJsonObject {{"value", std::round(1400 + 500 * wave)}, {"measure", "rpm"}}},
        {"Vehicle Speed", QJsonObject {{"value", std::round(52 + 20 * wave)}, {"measure", "km/h"}}},
        {"Engine Coolant Temperature",
         QJsonObject {{"value", std::round(88 + 6 * wave)}, {"measure", "°C"}}},
        {"Battery Voltage (ECU)",
         QJsonObject {{"value", std::round((13.8 + 0.3 * wave) * 10) / 10}, {"measure", "V"}}},
        {"Engine Load", QJsonObject {{"value", std::round(45 + 25 * wave)}, {"measure", "%"}}},
        {"AdBlue Level", QJsonObject {{"value", 64.5}, {"measure", "%"}}},
        {"Engine Total Hours", QJsonObject {{"value", 12840.5 + double(second % 86400) / 3600}}},
        {"Number Of DTC", QJsonObject {{"value", 0}}},
        {"Trailer Brake Status", QJsonObject {{"value", "Released"}}},
    };
    // Every fifth message has no load reading; every seventh flags the boost
    // sensor and names members the client ignores.
    if (sequence % 5 == 4)
        fields.insert("Engine Load", QJsonObject {{"value", QJsonValue()}, {"measure", "%"}});
    QJsonObject boost {{"value", std::round(180 + 40 * wave)}, {"measure", "kPa"}};
    // Sequences 6, 13 and 20 carry the fault. At 34 the missing load reading and the fault fall
    // into the same message.
    if (sequence % 7 == 6) {
        boost.insert("is_fault", true);
        boost.insert("spn", 102);
        boost.insert("source_address", "0x00");
    }
    // insert() stores a copy, so the fault members must be added to boost before this line.
    fields.insert("Boost Pressure", boost);
    return fields;
}

QString isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// One stream message: the decoded fields as an object, or every third as
// JSON text; every eleventh names the next asset, which the client must
// ignore.
QJsonObject streamMessage(const QString &assetId, int sequence)
{
    // One clock reading serves the fields and both times, which keeps record_time exactly 1.5
    // seconds before receive_time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QJsonObject decoded {{"fields", canFields(now / 1000, sequence)}};
    // Sequences 2, 5 and 8 carry text, so the client has to parse the inner JSON a second time for
    // them.
    const QJsonValue carried = sequence % 3 == 2
        ? QJsonValue(QString::fromUtf8(QJsonDocument(decoded).toJson(QJsonDocument::Compact)))
        : QJsonValue(decoded);
    // At sequence 10 a stream of asset 7 names asset 8. Sequence 32 is both foreign and carried as
    // text.
    const QString named = sequence % 11 == 10 ? QString::number(assetId.toLongLong() + 1) : assetId;
    return {
        {"asset_id", named},
        {"message",
         QJsonObject {{"id", sequence},
                      {"record_time", isoUtc(now - 1500)},
                      {"receive_time", isoUtc(now)},
                      {"can_data_decoded", carried}}},
    };
}

std::optional<DemoResponse> streamGate(DemoState &state, const DemoRequest &request)
{
    DemoGauges &gauges = state.feature<DemoGauges>();
    // Attempts are counted before the checks, so refused upgrades are included.
    ++gauges.streamUpgrades;
    if (gauges.refuseStream)
        return DemoResponse::error(403);
    if (gauges.expireStream || !state.sessionAccount(request))
        return DemoResponse::error(401);
    // QUrl::port() is -1 when the origin names no port, and the text then stays the bare host, as
    // in the Host header. An origin with port 8443 is compared as host:8443. A missing Origin
    // header has no https scheme and is refused.
    const QUrl origin(QString::fromLatin1(request.header("origin")));
    const QString host
        = origin.port() < 0 ? origin.host() : origin.host() + u':' + QString::number(origin.port());
    if (origin.scheme() != u"https" || host != QString::fromLatin1(request.header("host")))
        return DemoResponse::error(403, u"Origin not allowed."_s);
    return std::nullopt;
}

void sendNext(DemoState *state, QPointer<QWebSocket> socket, QString assetId, int sequence)
{
    // The socket may be destroyed between two messages. The chain ends here or, because the socket
    // is also the timer's context object, with the timer itself.
    if (!socket)
        return;
    DemoGauges &gauges = state->feature<DemoGauges>();
    // A stalled stream keeps its timer and its sequence running, so messages resume with a later
    // number once the switch is cleared.
    if (!gauges.stallStream)
        socket->sendTextMessage(QString::fromUtf8(
            QJsonDocument(streamMessage(assetId, sequence)).toJson(QJsonDocument::Compact)));
    if (gauges.dropStream) {
        socket->abort();
        return;
    }
    // The interval is read anew after each message. Setting it to zero ends the chain for this
    // socket, and raising it later does not start it again.
    if (gauges.streamInterval.count() > 0)
        QTimer::singleShot(
            gauges.streamInterval, socket.data(),
            [state, socket, assetId, sequence] { sendNext(state, socket, assetId, sequence + 1); });
}

void openStream(DemoState &state, QWebSocket *socket, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    const QString assetId = request.pathParameter(u"id"_s);
    DemoFleet &fleet = state.feature<DemoFleet>();
    const QString client = fleet.clientOf(assetId);
    // The gate has checked the session but not the asset, so an unknown asset or one whose client
    // the account may not view is closed here, after the upgrade.
    if (!account || client.isEmpty() || !fleet.mayView(*account, client)) {
        socket->close();
        return;
    }
    DemoGauges &gauges = state.feature<DemoGauges>();
    // Entries whose socket has been destroyed are dropped at each new connection, which keeps
    // reconnects from growing the list.
    gauges.streams.removeIf([](const DemoGauges::Stream &stream) { return !stream.socket; });
    gauges.streams.append({assetId, socket});
    // The zero delay lets this handler return before the first message goes out. With an interval
    // of zero the chain still starts for dropStream, as sendNext is what aborts the socket.
    if (gauges.streamInterval.count() > 0 || gauges.dropStream)
        QTimer::singleShot(0, socket, [platform = &state, held = QPointer(socket), assetId] {
            sendNext(platform, held, assetId, 0);
        });
}

} // namespace

void DemoGauges::push(const QString &assetId, const QJsonObject &message)
{
    // The message is sent as given: its own asset_id is not compared with assetId, and stallStream
    // does not hold it back.
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    for (const Stream &stream : std::as_const(streams)) {
        if (stream.socket && stream.assetId == assetId)
            stream.socket->sendTextMessage(text);
    }
}

int DemoGauges::openStreams(const QString &assetId) const
{
    // A closing socket can stay in the list until it is destroyed, so the connection state is
    // tested as well as the pointer.
    return int(std::count_if(streams.begin(), streams.end(), [&assetId](const Stream &stream) {
        return stream.socket && stream.socket->state() == QAbstractSocket::ConnectedState
            && stream.assetId == assetId;
    }));
}

void registerGaugesRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kLayout, kLayout, &layoutDocument);
    addMapEndpoint(router, state, "POST", kSave, kSave,
                   [](DemoState &platform, const DemoRequest &request) {
                       return writeLayout(platform, request, kSave);
                   });
    addMapEndpoint(router, state, "POST", kReset, kReset,
                   [](DemoState &platform, const DemoRequest &request) {
                       return writeLayout(platform, request, kReset);
                   });
    // Both handlers keep a reference to state, which must outlive the routes.
    router.addWebSocketRoute(
        kStream,
        [&state](QWebSocket *socket, const DemoRequest &request) {
            openStream(state, socket, request);
        },
        [&state](const DemoRequest &request) { return streamGate(state, request); });
}
