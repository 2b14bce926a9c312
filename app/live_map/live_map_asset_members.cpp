/*
 * Keeps the asset members that are read most often in an array indexed by slot, next to a few
 * flags. Two key tables decide which JSON keys are kept; reading and patching share them, so an
 * asset read afresh and one patched in place agree. of() fills everything from a whole asset.
 * Later changes go through takePatch() where canTakePatch() accepts the patch, while update()
 * reads the named members back from an asset that already holds the merge.
 */
#include "app/live_map/live_map_asset_members.h"

#include <QJsonArray>

#include <utility>

namespace {

using Slot = LiveMapAssetMembers::Slot;

// "status" is listed although of(), update() and takePatch() treat it apart: without its entry
// canTakePatch() would let an object through there.
constexpr std::pair<std::string_view, Slot> kAssetKeys[] = {
    {"status", Slot::status},
    {"name", Slot::name},
    {"asset_name", Slot::assetName},
    {"reference", Slot::reference},
    {"asset_reference", Slot::assetReference},
    {"serial_number", Slot::serialNumber},
    {"model", Slot::model},
    {"client_id", Slot::clientId},
    {"site_id", Slot::siteId},
    {"site_name", Slot::siteName},
    {"bluetooth_reader_capable", Slot::readerCapable},
    {"bluetooth_reader_has_history", Slot::readerHasHistory},
};

constexpr std::pair<std::string_view, Slot> kLocationKeys[] = {
    {"latitude", Slot::latitude},
    {"longitude", Slot::longitude},
    {"heading", Slot::heading},
    {"speed", Slot::speed},
    {"receive_time", Slot::receiveTime},
    {"record_time", Slot::recordTime},
    {"record_time_device", Slot::recordTimeDevice},
    {"output_1_status", Slot::output1Status},
};

template<std::size_t N>
std::optional<Slot> find(const std::pair<std::string_view, Slot> (&keys)[N], std::string_view key)
{
    for (const auto &[name, slot] : keys) {
        if (name == key)
            return slot;
    }
    return std::nullopt;
}

// Compares the Latin-1 name with the UTF-16 key directly, so walking a patch converts no key.
template<std::size_t N>
std::optional<Slot> find(const std::pair<std::string_view, Slot> (&keys)[N], QStringView key)
{
    for (const auto &[name, slot] : keys) {
        if (QLatin1StringView(name.data(), qsizetype(name.size())) == key)
            return slot;
    }
    return std::nullopt;
}

// What "status" holds: an array is cut to its first element.
QJsonValue statusMember(const QJsonValue &status)
{
    if (!status.isArray())
        return status;
    const QJsonArray array = status.toArray();
    return array.isEmpty() ? QJsonArray() : QJsonArray {array.first()};
}

} // namespace

// m_value may ask m_isText because members are initialized in their declared order, m_isText
// first. For text, m_value stays null.
LiveMapMemberValue::LiveMapMemberValue(const QJsonValue &value)
    : m_isText(value.isString())
    , m_text(value.toString())
    , m_value(m_isText ? QJsonValue() : value)
{ }

LiveMapMemberValue::LiveMapMemberValue(QString text)
    : m_isText(true)
    , m_text(std::move(text))
{ }

// The text flag has to be asked too: a string leaves m_value null and would otherwise count as
// absent. An empty string is present.
bool LiveMapMemberValue::isAbsent() const
{
    return !m_isText && (m_value.isUndefined() || m_value.isNull());
}

QJsonValue LiveMapMemberValue::json() const
{
    return m_isText ? QJsonValue(m_text) : m_value;
}

std::optional<Slot> LiveMapAssetMembers::assetSlot(std::string_view key)
{
    return find(kAssetKeys, key);
}

std::optional<Slot> LiveMapAssetMembers::locationSlot(std::string_view key)
{
    return find(kLocationKeys, key);
}

// Values come from the merged asset and not from the patch, because a merge may have combined
// objects. A key that the asset no longer has reads as undefined.
void LiveMapAssetMembers::update(const QJsonObject &asset, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        if (key == u"location") {
            takeLocation(asset.value(key));
        } else if (key == u"status") {
            values[status] = statusMember(asset.value(key));
        } else if (key == u"bluetooth_beacons") {
            const QJsonValue beacons = asset.value(key);
            mayHaveBeacons = beacons.isArray() && !beacons.toArray().isEmpty();
        } else if (const std::optional<Slot> slot = assetSlot(key.toStdString())) {
            values[*slot] = asset.value(key);
        }
    }
}

LiveMapAssetMembers LiveMapAssetMembers::of(const QJsonObject &asset)
{
    LiveMapAssetMembers members;
    for (const auto &[name, slot] : kAssetKeys)
        members.values[slot] = asset.value(QLatin1String(name.data(), qsizetype(name.size())));
    // Has to follow the loop, which put the uncut "status" in the same slot.
    members.values[status] = statusMember(asset.value(QLatin1String("status")));
    const QJsonValue beacons = asset.value(QLatin1String("bluetooth_beacons"));
    members.mayHaveBeacons = beacons.isArray() && !beacons.toArray().isEmpty();
    members.takeLocation(asset.value(QLatin1String("location")));
    return members;
}

// Replaces every location slot and flag. toObject() is empty for anything but an object, so the
// slots then turn undefined and the flags false, and nothing of an earlier report stays.
void LiveMapAssetMembers::takeLocation(const QJsonValue &location)
{
    const QJsonObject object = location.toObject();
    for (const auto &[name, slot] : kLocationKeys)
        values[slot] = object.value(QLatin1String(name.data(), qsizetype(name.size())));
    locationIsObject = location.isObject();
    locationHasIgnition = object.contains(QLatin1String("ignition_input_status"));
    locationHasMovement = object.contains(QLatin1String("movement_trip_status"));
}

bool LiveMapAssetMembers::canTakePatch(const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == u"location") {
            const QJsonObject location = value.toObject();
            for (auto member = location.begin(); member != location.end(); ++member) {
                // An object matters only under a kept key: {"location": {"speed": {}}} is refused,
                // while an object under an unlisted key passes, as its content is not stored here.
                if (member.value().isObject() && find(kLocationKeys, member.key()))
                    return false;
            }
        } else if (value.isObject() && find(kAssetKeys, key)) {
            return false;
        }
    }
    return true;
}

void LiveMapAssetMembers::takePatch(const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == u"location") {
            // Two objects are merged member by member. In any other pairing the new value replaces
            // the old one whole, so all location slots are taken again.
            if (!value.isObject() || !locationIsObject) {
                takeLocation(value);
                continue;
            }
            const QJsonObject location = value.toObject();
            for (auto member = location.begin(); member != location.end(); ++member) {
                if (const std::optional<Slot> slot = find(kLocationKeys, member.key()))
                    values[*slot] = QJsonValue(member.value());
                // The flags only ever gain here: a key that the patch does not name is still in
                // the asset's location.
                locationHasIgnition |= member.key() == u"ignition_input_status";
                locationHasMovement |= member.key() == u"movement_trip_status";
            }
        } else if (key == u"status") {
            values[status] = statusMember(value);
        } else if (key == u"bluetooth_beacons") {
            mayHaveBeacons = value.isArray() && !value.toArray().isEmpty();
        } else if (const std::optional<Slot> slot = find(kAssetKeys, key)) {
            values[*slot] = value;
        }
    }
}
