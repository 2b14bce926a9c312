/*
 * Turns JSON replies about Bluetooth tags into typed lists, pages and lookups, and turns a caught
 * exception into text to show. A reply with the wrong shape is refused as a whole through
 * malformed(), which throws LiveMapFormatException, though some readers skip single elements they
 * cannot use. The paged readers compare the reply with the offset or cursor that was sent, so that
 * paging cannot stand still. readBeaconFixIndex and fillBeaconFixes form a pair: the first files
 * positions by reader name and minute, and the second looks them up for readings that lack one, so
 * both must build their keys with fixKey and minuteOf.
 */
#include "app/bluetooth_tags/beacon_replies.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kUnexpected = u"The platform returned unexpected tag data."_s;

[[noreturn]] void malformed(const QString &message = kUnexpected)
{
    throw LiveMapFormatException(message);
}

// A missing key reads as undefined and an explicit null as null; both count as "not given".
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QJsonArray optionalArray(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        malformed();
    return value.toArray();
}

// None means there is no further page. A next offset must lie beyond the current one: with offset
// 50, a reply of 50 would fetch the same page again without end, so it throws with the caller's
// text.
std::optional<qint64> nextOffset(const QJsonValue &value, qint64 offset, const QString &invalid)
{
    if (isAbsent(value))
        return std::nullopt;
    if (!detail::isJsonInteger(value))
        malformed();
    const qint64 next = value.toInteger();
    if (next <= offset)
        malformed(invalid);
    return next;
}

std::optional<QString> optionalTextOf(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return detail::jsonText(value);
}

// The separator keeps name and minute apart: without it, "Gate 1" at minute 23 and "Gate 12" at
// minute 3 would share a key.
QString fixKey(const QString &name, qint64 minute)
{
    return name + u'|' + QString::number(minute);
}

// Whole minutes since the epoch, rounded down. Integer division rounds toward zero, so times
// before 1970 are shifted first: -1 ms gives -60000 / 60000 = -1, not 0.
qint64 minuteOf(const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
}

std::optional<MapPosition> pointOf(const QJsonValue &latitude, const QJsonValue &longitude)
{
    return TaggedTool::positionOf(
        QJsonObject {{u"latitude"_s, latitude}, {u"longitude"_s, longitude}});
}

} // namespace

BeaconHistoryLoad readBeaconToolHistory(const QJsonObject &reply)
{
    const QJsonValue tools = reply.value(u"tools"_s);
    if (!tools.isArray())
        malformed();
    // Stays empty when the reply lists no tools; both lists below then read as absent and the
    // result is an empty load. Only the first tool is read.
    QJsonObject tool;
    if (!tools.toArray().isEmpty()) {
        if (!tools.toArray().first().isObject())
            malformed();
        tool = tools.toArray().first().toObject();
    }
    BeaconHistoryLoad load;
    for (const QJsonValue &element : optionalArray(tool.value(u"history"_s))) {
        if (!element.isObject())
            malformed();
        std::optional<ToolReader> reader = ToolReader::fromJson(element.toObject());
        if (!reader)
            malformed();
        load.history.append(std::move(*reader));
    }
    for (const QJsonValue &element : optionalArray(tool.value(u"expected_readers"_s))) {
        if (!element.isObject())
            malformed();
        const QJsonValue name = element.toObject().value(u"name"_s);
        // An entry without a text name is passed over, while one that is not an object refuses the
        // reply.
        if (name.isString())
            load.expected.append(name.toString());
    }
    return load;
}

BeaconFixIndex readBeaconFixIndex(const QJsonObject &reply)
{
    BeaconFixIndex index;
    const QJsonValue sightings = reply.value(u"sightings"_s);
    // Anything but an array yields no elements here, so the index stays empty and fillBeaconFixes
    // hands the readings back unchanged.
    for (const QJsonValue &element : sightings.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const std::optional<MapPosition> point = TaggedTool::positionOf(object);
        const QJsonValue observed = object.value(u"observed_at"_s);
        const std::optional<QDateTime> time = isAbsent(observed)
            ? std::nullopt
            : detail::parseIsoDateTime(detail::jsonText(observed), false);
        // A fix needs both a place and a time, since the time is half of its key.
        if (!point || !time)
            continue;
        QJsonValue name = object.value(u"reader_name"_s);
        if (isAbsent(name))
            name = object.value(u"name"_s);
        index.insert(fixKey(detail::jsonText(name), minuteOf(*time)), *point);
    }
    return index;
}

// Returns one reading for each one given, in the same order. Readings that already have a
// position, or have no time to look up, pass through untouched.
QList<ToolReader> fillBeaconFixes(const QList<ToolReader> &readings, const BeaconFixIndex &index)
{
    if (index.isEmpty())
        return readings;
    QList<ToolReader> filled;
    filled.reserve(readings.size());
    for (const ToolReader &reading : readings) {
        if (reading.position() || !reading.observedAt()) {
            filled.append(reading);
            continue;
        }
        const qint64 minute = minuteOf(*reading.observedAt());
        std::optional<MapPosition> point;
        // The same minute wins, then the one before, then the one after. A reading at 10:05:02
        // thus still finds a fix from 10:04:58, which was filed under 10:04.
        for (const qint64 at : {minute, minute - 1, minute + 1}) {
            const auto found = index.constFind(fixKey(reading.name(), at));
            if (found != index.constEnd()) {
                point = *found;
                break;
            }
        }
        filled.append(reading.withPosition(point));
    }
    return filled;
}

// Converts to UTC before adding the Z, with three digits of milliseconds: 14:30:05.25 at UTC+2
// ends in "T12:30:05.250Z".
QString beaconUtcText(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

ReceiverTagPage readReceiverTagPage(const QJsonObject &reply, qint64 offset)
{
    const QJsonValue tools = reply.value(u"tools"_s);
    if (!tools.isArray())
        malformed();
    ReceiverTagPage page;
    for (const QJsonValue &element : tools.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // Rows without both usable ids are skipped before parsing; a row that has them but cannot
        // be parsed refuses the page.
        if (!beaconObjectId(object.value(u"asset_id"_s)) || !beaconObjectId(object.value(u"id"_s)))
            continue;
        std::optional<TaggedTool> tool = TaggedTool::fromJson(object);
        if (!tool)
            malformed();
        page.tools.append(std::move(*tool));
    }
    page.nextOffset
        = nextOffset(reply.value(u"next_offset"_s), offset, u"Invalid Bluetooth page."_s);
    return page;
}

// Stricter than optionalArray: an absent value throws too, as does one element that is not an
// object.
QList<QJsonObject> beaconRows(const QJsonValue &value)
{
    if (!value.isArray())
        malformed();
    QList<QJsonObject> rows;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            malformed();
        rows.append(element.toObject());
    }
    return rows;
}

BeaconDiscoveryPage readBeaconDiscoveryPage(const QJsonObject &reply, const QString &receiverId,
                                            qint64 offset)
{
    // The reply must name the receiver that was asked for, or another receiver's rows would be
    // taken for this one's.
    if (detail::jsonText(reply.value(u"receiver_id"_s)) != receiverId)
        malformed(u"Receiver changed."_s);
    BeaconDiscoveryPage page;
    page.rows = beaconRows(reply.value(u"rows"_s));
    page.nextOffset
        = nextOffset(reply.value(u"next_offset"_s), offset, u"Invalid discovery page."_s);
    // Only a JSON true grants this; a missing value, null, 1 or "true" gives false.
    page.canManage = reply.value(u"can_manage"_s) == QJsonValue(true);
    page.siteId = optionalTextOf(reply.value(u"site_id"_s));
    page.clientId = optionalTextOf(reply.value(u"client_id"_s));
    return page;
}

QString beaconDiscoveryKey(const QJsonObject &tag)
{
    return detail::jsonText(tag.value(u"protocol"_s)) + u':'
        + detail::jsonText(tag.value(u"identifier"_s));
}

BeaconLocationPage readBeaconLocationPage(const QJsonObject &reply,
                                          const std::optional<QString> &sentCursor)
{
    BeaconLocationPage page;
    for (const QJsonObject &object : beaconRows(reply.value(u"sightings"_s))) {
        const QJsonValue reader = object.value(u"reader_name"_s);
        const QJsonValue observed = object.value(u"observed_at"_s);
        const QJsonValue rssi = object.value(u"rssi_dbm"_s);
        // The signal strength may be absent or null, but a value of another type, such as text,
        // refuses the page.
        if (!reader.isString() || !observed.isString() || !(isAbsent(rssi) || rssi.isDouble()))
            malformed();
        const std::optional<QDateTime> time = detail::parseIsoDateTime(observed.toString(), false);
        if (!time)
            malformed();
        BeaconLocationSighting sighting {
            .id = detail::jsonText(object.value(u"id"_s)),
            .readerName = reader.toString(),
            .observedAt = *time,
            .rssiDbm = std::nullopt,
            .point = pointOf(object.value(u"latitude"_s), object.value(u"longitude"_s)),
        };
        // The range is checked before the cast because converting a double that does not fit an
        // int is undefined. Fractions are cut toward zero, so -67.8 becomes -67; a number out of
        // range leaves the strength empty but keeps the sighting.
        if (rssi.isDouble() && std::isfinite(rssi.toDouble()) && std::abs(rssi.toDouble()) < 1e9)
            sighting.rssiDbm = int(std::trunc(rssi.toDouble()));
        page.sightings.append(std::move(sighting));
    }
    const QJsonValue cursor = reply.value(u"next_cursor"_s);
    if (!isAbsent(cursor)) {
        // Getting back the cursor just sent would load the same page again. On the first page none
        // was sent, so any text that is not empty passes.
        if (!cursor.isString() || cursor.toString().isEmpty() || cursor.toString() == sentCursor)
            malformed(u"Invalid sighting page."_s);
        page.nextCursor = cursor.toString();
    }
    return page;
}

// Must be given a held exception, since rethrowing a null pointer is undefined. The server's own
// error text is preferred to the exception's message, and types not caught by name give the
// fallback.
QString beaconFailureText(const std::exception_ptr &failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        return error.serverError() ? *error.serverError() : error.message();
    } catch (const AppException &error) {
        return error.message();
    } catch (...) {
        return fallback;
    }
}
