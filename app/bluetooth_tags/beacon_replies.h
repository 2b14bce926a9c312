#pragma once

#include "app/platform_data/tagged_tool.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// Readers of the tag endpoints' replies. Each throws LiveMapFormatException
// with a sentence for the user when the reply breaks its format; none of
// them waits, so that they can be fuzzed.

// A tag's sighting history ("/map-view/beacons/" with "tool_id"): the
// receivers it is expected on and its readings in the platform's order.
struct BeaconHistoryLoad
{
    QStringList expected;
    QList<ToolReader> history;
};
BeaconHistoryLoad readBeaconToolHistory(const QJsonObject &reply);

// Receiver fixes of "/map-view/beacon-history/" by receiver name and whole
// UTC minute ("Dock 2|28512345"); a later entry replaces an earlier one.
using BeaconFixIndex = QHash<QString, MapPosition>;
BeaconFixIndex readBeaconFixIndex(const QJsonObject &reply);
// The readings with the fixes filled in: a reading without a place but with
// a time takes the fix of its receiver in its minute, else the minute
// before, else the minute after.
QList<ToolReader> fillBeaconFixes(const QList<ToolReader> &readings, const BeaconFixIndex &index);
// ISO 8601 UTC with milliseconds and "Z": "2024-05-01T14:00:00.000Z".
QString beaconUtcText(const QDateTime &time);

// One page of the tags a receiver heard ("assignment" "linked").
struct ReceiverTagPage
{
    QList<TaggedTool> tools;
    std::optional<qint64> nextOffset;
};
// Fails with "Invalid Bluetooth page." on a next offset that does not
// advance past `offset`.
ReceiverTagPage readReceiverTagPage(const QJsonObject &reply, qint64 offset);

// The array of objects `value` must be, copied.
QList<QJsonObject> beaconRows(const QJsonValue &value);

// One page of a receiver's unregistered tags.
struct BeaconDiscoveryPage
{
    QList<QJsonObject> rows;
    std::optional<qint64> nextOffset;
    bool canManage = false;
    std::optional<QString> siteId;
    std::optional<QString> clientId;
};
// Fails with "Receiver changed." when the reply names another receiver and
// "Invalid discovery page." on a next offset that does not advance.
BeaconDiscoveryPage readBeaconDiscoveryPage(const QJsonObject &reply, const QString &receiverId,
                                            qint64 offset);
// "<protocol>:<identifier>", the key that joins one tag across pages.
QString beaconDiscoveryKey(const QJsonObject &tag);

// One sighting of a Bluetooth-only asset's tag in its location history.
struct BeaconLocationSighting
{
    QString id;
    QString readerName;
    QDateTime observedAt;
    std::optional<int> rssiDbm;
    std::optional<MapPosition> point;
};
struct BeaconLocationPage
{
    QList<BeaconLocationSighting> sightings;
    std::optional<QString> nextCursor;
};
// Fails with "Invalid sighting page." on a cursor that is empty or the one
// sent.
BeaconLocationPage readBeaconLocationPage(const QJsonObject &reply,
                                          const std::optional<QString> &sentCursor);

// What a tag view says of a failure: a platform failure's own error text,
// else its message; this system's own sentences as they are; anything
// else, `fallback`.
QString beaconFailureText(const std::exception_ptr &failure, const QString &fallback);
