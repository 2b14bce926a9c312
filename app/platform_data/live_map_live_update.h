#pragma once

#include "app/platform_data/live_map_asset_members.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LiveMapMessage;

// A scalar member of a live update as the stream's text holds it; text is
// unescaped UTF-8 that lives as long as the update.
struct LiveMapLiveValue
{
    enum class Kind : quint8 { null, boolean, integer, real, text };

    Kind kind = Kind::null;
    bool truth = false;
    qint64 integer = 0;
    double real = 0;
    std::string_view text;

    QJsonValue json() const;
};

// One asset's entry of a live-stream message, read straight from the
// message's text for the merge: the members the record keeps at hand, which
// members the entry sets, and its text for the record's JSON. Views into the
// message and what was read with it: valid only while the entry is being
// merged.
struct LiveMapLiveUpdate
{
    using Slot = LiveMapAssetMembers::Slot;
    enum class Location : quint8 { absent, object, other };

    // The entry's object as it stands in the message.
    QByteArrayView text;
    // Its keys at every level (see sameShape()); empty when an object other
    // than "location" or a location member makes it too deep to compare.
    QByteArrayView shape;
    // The top-level keys, in order.
    std::span<const std::string_view> keys;
    // A member the record keeps at hand is of a kind it does not keep there
    // (an object for a name, say), or a key repeats: merged the Qt way.
    bool irregular = false;

    Location location = Location::absent;
    bool locationHasIgnition = false;
    bool locationHasMovement = false;
    // The keys are present, whatever their values.
    bool locationHasRecordTimeDevice = false;
    bool locationHasReceiveTime = false;
    // The kept members of the asset and of its "location", in order.
    std::span<const std::pair<Slot, LiveMapLiveValue>> values;

    bool setsStatus = false;
    bool statusIsArray = false;
    // The status, or the first element of a list; nullopt for an empty list.
    std::optional<LiveMapLiveValue> status;

    // "bluetooth_beacons" is set; whether to a non-empty list.
    std::optional<bool> beaconsNonEmpty;
    std::optional<QList<QJsonValue>> categoryIds;
    std::optional<bool> prestartIsObject;
    std::optional<bool> hasServiceReminders;

    // Whether the entry sets top-level member `key`.
    bool contains(QLatin1StringView key) const;
    // The value of a kept location member, when the entry sets it.
    const LiveMapLiveValue *locationValue(Slot slot) const;
    // The entry in Qt's form, for the rare merges that need it.
    QJsonObject object() const;
};

// Whether merging `older` and then `newer` leaves a record as merging `newer`
// alone: both set the same keys at every level, objects where objects.
bool sameShape(QByteArrayView newer, QByteArrayView older);

namespace detail {

// The entries of one stream message, read in the pass that checks it.
struct LiveUpdateEntries
{
    std::vector<std::pair<std::string_view, LiveMapLiveUpdate>> entries;
    // What the entries view besides the message's text, all entries' in
    // one buffer each, which no longer grows once they view it.
    std::vector<std::string_view> keys;
    std::vector<std::pair<LiveMapLiveUpdate::Slot, LiveMapLiveValue>> values;
    std::string shapes;
    // Keys and texts that held escapes, unescaped.
    std::string unescaped;

    // Empty, with the room the buffers had.
    void clear();
};

// A stream message's text and what its entries view besides, which go back to
// their decoder together.
struct LiveMessageBuffers
{
    QByteArray text;
    LiveUpdateEntries updates;
};

enum class LiveMessageCheck { object, notObject, notJson };

// Checks `text` (padded) as Qt's parser reads a document (numbers, strings,
// nesting up to 1,024 levels, nothing after it), and reads the entries of
// an object into `out` in the same pass: every member whose value is an
// object, in message order.
LiveMessageCheck readLiveMessage(const QByteArray &text, LiveUpdateEntries &out);

using LiveUpdateVisitor = std::function<void(std::string_view assetId, const LiveMapLiveUpdate &)>;

// Calls `visit` for every entry of a stream message, as its check read them.
void readLiveUpdates(const LiveMapMessage &message, const LiveUpdateVisitor &visit);

// The one entry that `update` is, as readLiveUpdates() gives it.
void readLiveUpdate(const QJsonObject &update,
                    const std::function<void(const LiveMapLiveUpdate &)> &visit);

} // namespace detail
