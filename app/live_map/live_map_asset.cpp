/*
 * Holds one asset of the fleet as a record that is cheap to copy, merges patches and live updates
 * into it, and derives what the map, lists and search read. A record starts from a JSON object or
 * from a piece of reply text; LiveMapAssetMembers answers the frequent reads, and json() builds
 * the full object only when asked. A merge normally changes the members at once and queues its
 * patch, which json() later replays in order. Copies share one Data until a merge detaches it.
 * Derived values are computed on first use, and a merge must forget those that read a member it
 * sets.
 */
#include "app/live_map/live_map_asset.h"

#include "app/live_map/live_map_live_update.h"
#include "app/live_map/map_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using detail::jsonUtcTime;

constexpr auto kStaleAfter = LiveMapAsset::kStatusFallbackAge;
// Ranks a reader without a signal strength when two sightings have the same time; one that reports
// -129 or more wins over it.
constexpr int kMissingRssi = -130;
// Past this many, a record builds its JSON and merges into it.
constexpr qsizetype kMaxPendingPatches = 16;
// Times longer than this are read through a string of their own.
constexpr std::size_t kMaxInlineTime = 64;

const QLatin1String kLocation("location");
const QLatin1String kStatus("status");
const QLatin1String kRecordTimeDevice("record_time_device");
const QLatin1String kRecordTime("record_time");
const QLatin1String kReceiveTime("receive_time");
const QLatin1String kCategories("categories");
const QLatin1String kBeacons("bluetooth_beacons");
const QLatin1String kManufacturerDetails("manufacturer_details");

// The members of an asset that its search text reads.
constexpr std::array<const char *, 18> kSearchedMembers {"reference",
                                                         "asset_reference",
                                                         "name",
                                                         "asset_name",
                                                         "serial_number",
                                                         "device_serial_number",
                                                         "tracker_id",
                                                         "imei",
                                                         "iccid",
                                                         "registration",
                                                         "registration_number",
                                                         "rego",
                                                         "vin",
                                                         "client_name",
                                                         "customer_name",
                                                         "site_name",
                                                         "category_name",
                                                         "address"};

// `Patch` is a QJsonObject or anything else that answers contains(key).
template<class Patch> bool setsSearchedMember(const Patch &patch)
{
    // The search text reads inside these three, so a patch that touches one of them counts
    // whatever it holds. This test must cover all that searchText() reads.
    if (patch.contains(kLocation) || patch.contains(kCategories)
        || patch.contains(kManufacturerDetails))
        return true;
    for (const char *key : kSearchedMembers) {
        if (patch.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

// A value computed on first use and kept for the life of the record.
template<class T> class Lazy
{
public:
    // When T is itself an optional, a computed "none" is kept as well, so a missing time is not
    // parsed again on each call. The reference lasts until set(), reset() or the end of the
    // record's data. Filling takes no lock, and copies of a record share these values.
    template<class Compute> const T &get(Compute &&compute) const
    {
        if (!m_value)
            m_value.emplace(compute());
        return *m_value;
    }
    void set(T value) { m_value = std::move(value); }
    void reset() { m_value.reset(); }

private:
    mutable std::optional<T> m_value;
};

// A missing member and an explicit null count as the same thing.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The first of the two members that is present and not null.
QJsonValue firstPresent(const QJsonObject &object, QLatin1String first, QLatin1String second)
{
    QJsonValue value = object.value(first);
    return isAbsent(value) ? object.value(second) : value;
}

// A device time that is present but unreadable gives none; record_time is used only when the
// device member is absent or null.
std::optional<QDateTime> deviceTimeOf(const QJsonObject &location)
{
    return jsonUtcTime(firstPresent(location, kRecordTimeDevice, kRecordTime));
}

const QLatin1String kIgnition("ignition_input_status");
const QLatin1String kMovement("movement_trip_status");

using Slot = LiveMapAssetMembers::Slot;

// When an activity member of a location report was last seen: in the
// record's own latest report (whose device time is read on first use), or in
// an earlier one whose device time is kept.
struct ActivityTime
{
    // With none the member was never reported. earlierTime means something only for earlierReport,
    // and may be empty there when that report had no readable time.
    enum class Source { none, ownReport, earlierReport };
    Source source = Source::none;
    std::optional<QDateTime> earlierTime;
};

// One per activity member; kept without a map, every record has them.
struct ActivityTimes
{
    ActivityTime ignition;
    ActivityTime movement;
};

// For a new record, where both members can only come from its own report. The time itself is not
// parsed until someone asks.
ActivityTimes ownActivity(const LiveMapAssetMembers &members)
{
    ActivityTimes times;
    if (members.locationHasIgnition)
        times.ignition.source = ActivityTime::Source::ownReport;
    if (members.locationHasMovement)
        times.movement.source = ActivityTime::Source::ownReport;
    return times;
}

// The activity times after `patch`; ownReportTime() gives the device time
// of the record's report before it, patchDeviceTime() that of the patch's.
// The same for a patch whose "location" is an object that holds the
// activity members named.
template<class OwnReportTime, class PatchDeviceTime>
ActivityTimes mergedReportActivity(ActivityTimes times, bool ignition, bool movement,
                                   OwnReportTime ownReportTime, PatchDeviceTime patchDeviceTime)
{
    // What the record's own report said now belongs to an earlier one.
    for (ActivityTime *time : {&times.ignition, &times.movement}) {
        // The time must be fixed before the merge, because afterwards recordTime() belongs to the
        // new report. ownReportTime() is called only for a member that still depends on it.
        if (time->source == ActivityTime::Source::ownReport)
            *time = {ActivityTime::Source::earlierReport, ownReportTime()};
    }
    if (!ignition && !movement)
        return times;
    // The patch's own time is kept even when it has none; reading it later from the merged record
    // could give the member the time of an older report. Example: the record holds both members
    // from 10:00 and a patch from 10:05 has only ignition. Ignition becomes 10:05 and movement
    // stays at 10:00.
    const ActivityTime reported {ActivityTime::Source::earlierReport, patchDeviceTime()};
    if (ignition)
        times.ignition = reported;
    if (movement)
        times.movement = reported;
    return times;
}

template<class OwnReportTime, class PatchDeviceTime>
ActivityTimes mergedActivity(ActivityTimes times, const QJsonObject &patch,
                             OwnReportTime ownReportTime, PatchDeviceTime patchDeviceTime)
{
    if (!patch.contains(kLocation))
        return times;
    const QJsonValue location = patch.value(kLocation);
    // A location that is not an object replaces the old one whole, so the activity members and
    // their times go with it.
    if (!location.isObject())
        return {};
    const QJsonObject object = location.toObject();
    return mergedReportActivity(times, object.contains(kIgnition), object.contains(kMovement),
                                ownReportTime, patchDeviceTime);
}

// Objects are merged member by member; all other values, arrays and null included, replace what
// was there. {"a": {"x": 1, "y": 2}} merged with {"a": {"y": 3}} gives {"a": {"x": 1, "y": 3}}.
void mergeInto(QJsonObject &current, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const auto existing = current.constFind(it.key());
        if (existing == current.constEnd() || !existing->isObject() || !it.value().isObject()) {
            current.insert(it.key(), it.value());
            continue;
        }
        // Taken out, the inner object is this record's alone and changes in place.
        QJsonObject inner = current.take(it.key()).toObject();
        mergeInto(inner, it.value().toObject());
        current.insert(it.key(), inner);
    }
}

// Whether merging `older` and then `newer` leaves any object as merging
// `newer` alone does: `newer` sets again every member `older` set, and
// where `older` set an object, `newer` sets one that does the same for it
// or a value of another kind.
bool covers(const QJsonObject &newer, const QJsonObject &older)
{
    // With fewer members than the older patch, the newer one cannot set them all again.
    if (newer.size() < older.size())
        return false;
    for (auto it = older.begin(); it != older.end(); ++it) {
        const auto found = newer.constFind(it.key());
        if (found == newer.constEnd())
            return false;
        // A value that is not an object replaces whatever stood there, so the older patch leaves
        // no trace in this member.
        if (!found->isObject())
            continue;
        // An older value that is not an object must stay: it wipes the record's object before the
        // newer one is merged. With {"x": 1} in the record, null and then {"y": 2} leave {"y": 2},
        // but {"y": 2} alone would leave {"x": 1, "y": 2}.
        if (!it.value().isObject() || !covers(found->toObject(), it.value().toObject()))
            return false;
    }
    return true;
}

// A merge the record's JSON has not had yet: a patch in Qt's form, or a
// live update's text (and its shape behind it) with what the live merge
// changes in it.
struct PendingPatch
{
    // fromText decides which form is used: object, or the first textSize bytes of text with the
    // shape after them. The two flags apply only to the text form and are carried out in patch().
    QJsonObject object;
    QByteArray text;
    qsizetype textSize = 0;
    bool fromText = false;
    bool withReport = true;
    bool deviceTimeFromRecordTime = false;

    QByteArrayView shape() const { return QByteArrayView(text).sliced(textSize); }

    // Written over this one's buffer, which the stream's next update of
    // the same asset then reuses.
    void setText(QByteArrayView updateText, QByteArrayView updateShape)
    {
        fromText = true;
        object = {};
        textSize = updateText.size();
        // Text and shape are copied into one buffer, so the patch does not depend on the caller's
        // bytes. Resizing can reuse the capacity left by an earlier update.
        text.resize(updateText.size() + updateShape.size());
        std::memcpy(text.data(), updateText.data(), std::size_t(updateText.size()));
        if (!updateShape.isEmpty())
            std::memcpy(text.data() + textSize, updateShape.data(),
                        std::size_t(updateShape.size()));
    }

    QJsonObject patch() const
    {
        if (!fromText)
            return object;
        // The bytes are only borrowed for parsing; the resulting object holds its own data and
        // does not point into the buffer.
        QJsonObject patch
            = QJsonDocument::fromJson(QByteArray::fromRawData(text.constData(), textSize)).object();
        if (!withReport) {
            patch.remove(kLocation);
            patch.remove(kStatus);
        }
        // Repeats in JSON what applyLiveUpdate() already did to the members. Both must copy the
        // same value, or json() and the members would disagree.
        if (deviceTimeFromRecordTime) {
            QJsonObject location = patch.take(kLocation).toObject();
            location.insert(kRecordTimeDevice, location.value(kRecordTime));
            patch.insert(kLocation, location);
        }
        return patch;
    }
};

// Whether holding `newer` alone leaves the JSON as holding both.
bool covers(const PendingPatch &newer, const PendingPatch &older)
{
    if (!newer.fromText && !older.fromText)
        return covers(newer.object, older.object);
    // The flags must match because they change what a text does when replayed: an update held
    // without its report does not make up for an older one that set the location. Two patches of
    // different forms are never compared and are both held.
    return newer.fromText && older.fromText && newer.withReport == older.withReport
        && newer.deviceTimeFromRecordTime == older.deviceTimeFromRecordTime
        && sameShape(newer.shape(), older.shape());
}

// Only the end of the queue is trimmed, and trimming stops at the first patch the new one does not
// cover, so those that stay keep their order.
void holdPending(QList<PendingPatch> &pending, PendingPatch patch)
{
    // The stream sends whole reports: the updates held before, the new one
    // mostly makes moot, and holding each would grow the fleet with every
    // update.
    while (!pending.isEmpty() && covers(patch, pending.constLast()))
        pending.removeLast();
    pending.append(std::move(patch));
}

// A live update as it is merged: without "location" and "status" when its
// report is older than the record's.
struct AppliedUpdate
{
    const LiveMapLiveUpdate &update;
    bool withReport;

    // Answers contains() as a patch object would, so the forget functions treat a report that was
    // left out as not set and keep the values derived from the location and status.
    bool contains(QLatin1StringView key) const
    {
        if (!withReport && (key == kLocation || key == kStatus))
            return false;
        return update.contains(key);
    }
};

// A time member of a live update, read as jsonUtcTime() reads it.
std::optional<QDateTime> liveTime(const LiveMapLiveValue *value)
{
    if (!value || value->kind != LiveMapLiveValue::Kind::text)
        return std::nullopt;
    const std::string_view text = value->text;
    std::array<char16_t, kMaxInlineTime> utf16 {};
    // Widening byte by byte is right only for ASCII, where one byte is one UTF-16 unit. Longer or
    // other text is decoded into a string first and goes to the same parser.
    const bool ascii = text.size() <= kMaxInlineTime
        && std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return detail::parseIsoDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())),
                                        true);
    std::copy(text.begin(), text.end(), utf16.begin());
    return detail::parseIsoDateTime(QStringView(utf16.data(), qsizetype(text.size())), true);
}

QString canonicalDecimal(QStringView digits)
{
    // The last digit is kept whatever it is: "007" becomes "7" and "000" becomes "0".
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits[first] == u'0')
        ++first;
    return digits.sliced(first).toString();
}

// Hexadecimal digits as decimal text, for integers of any size.
QString hexToDecimal(QStringView hex)
{
    // Little-endian limbs of base 10^9.
    std::vector<quint32> limbs {0};
    // For each digit the whole number is multiplied by 16 and the digit added: "FF" goes from 0 to
    // 15 to 15 * 16 + 15 = 255.
    for (QChar c : hex) {
        quint64 carry = static_cast<quint64>(QString(c).toUInt(nullptr, 16));
        for (quint32 &limb : limbs) {
            // The largest value is 999999999 * 16 + 15, far within 64 bits, and it leaves a carry
            // of at most 15. One new limb per digit is therefore enough.
            const quint64 value = static_cast<quint64>(limb) * 16 + carry;
            limb = static_cast<quint32>(value % 1000000000);
            carry = value / 1000000000;
        }
        if (carry)
            limbs.push_back(static_cast<quint32>(carry));
    }
    // The highest limb is written as it is and the lower ones are padded to nine digits.
    // "3B9ACA05" ends as the limbs 5 and 1 and gives "1000000005"; without padding it would read
    // "15".
    QString text = QString::number(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it)
        text += QString::number(*it).rightJustified(9, u'0');
    return text;
}

// No result has two meanings, told apart by isInteger: true for an integer that cannot be an id,
// such as "-5", and false for text that is not an integer at all.
std::optional<QString> integerCategoryId(QStringView text, bool *isInteger)
{
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]+)$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    *isInteger = true;
    QRegularExpressionMatch match = decimal.match(text);
    const bool isHex = !match.hasMatch();
    if (isHex)
        match = hex.match(text);
    if (!match.hasMatch()) {
        *isInteger = false;
        return std::nullopt;
    }
    QString value
        = isHex ? hexToDecimal(match.capturedView(2)) : canonicalDecimal(match.capturedView(2));
    // "-0" passes as "0", since the digits are reduced before the sign is looked at.
    if (match.capturedView(1) == u"-" && value != u"0")
        return std::nullopt;
    return value;
}

// The decimal number syntax of the platform's JSON and of its scripts.
bool isDecimalNumber(QStringView text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // These words count as numbers so that normalizeMapCategoryId() refuses them instead of
    // keeping them as free-text ids.
    static const QRegularExpression special(QStringLiteral("^[+-]?Infinity$|^NaN$"));
    return number.match(text).hasMatch() || special.match(text).hasMatch();
}

bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

// What a record derives from its members and JSON on first use. A merge
// forgets what reads a member the patch sets.
struct LiveMapAsset::Derived
{
    // A new value here also needs its reset in forget(), under each member it reads, directly or
    // through another cached value.
    Lazy<std::optional<QJsonObject>> location;
    Lazy<std::optional<double>> latitude;
    Lazy<std::optional<double>> longitude;
    Lazy<std::optional<double>> heading;
    Lazy<std::optional<double>> speed;
    Lazy<bool> hasPosition;
    Lazy<QStringList> categoryIds;
    Lazy<QList<TaggedTool>> beacons;
    Lazy<std::optional<ToolReader>> latestBeaconReader;
    Lazy<std::optional<TaggedTool>> locatedBeacon;
    Lazy<std::optional<MapPosition>> mapPosition;
    Lazy<QString> searchText;
    Lazy<QString> lowerSearchBase;

    template<class Patch> void forget(const Patch &patch)
    {
        const bool newLocation = patch.contains(kLocation);
        const bool newBeacons = patch.contains(kBeacons);
        if (newLocation) {
            location.reset();
            latitude.reset();
            longitude.reset();
            heading.reset();
            speed.reset();
            hasPosition.reset();
        }
        if (patch.contains(kCategories))
            categoryIds.reset();
        if (newBeacons) {
            // Both derived beacon values are chosen from the beacon list, so they go together with
            // it.
            beacons.reset();
            latestBeaconReader.reset();
            locatedBeacon.reset();
        }
        // The map position comes from the location or, failing that, from a beacon, so a change to
        // either one counts.
        if (newLocation || newBeacons)
            mapPosition.reset();
        // lowerSearchBase is built on searchText, so it falls with it. New beacons alone reset
        // only the base, because searchText reads no beacon.
        if (setsSearchedMember(patch)) {
            searchText.reset();
            lowerSearchBase.reset();
        } else if (newBeacons) {
            lowerSearchBase.reset();
        }
    }
};

namespace {

// Held by a record's data, made on first use; a copy has its own.
template<class T> class OwnedOnDemand
{
public:
    OwnedOnDemand() = default;
    // The copy is deep, so that forgetting a value in one record after a detach leaves the other
    // record's values alone.
    OwnedOnDemand(const OwnedOnDemand &other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    { }
    OwnedOnDemand &operator=(const OwnedOnDemand &other)
    {
        m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    T &get() const
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    // Null when nothing was ever derived; a merge can then skip the work without creating an empty
    // object.
    T *find() const { return m_value.get(); }

private:
    mutable std::unique_ptr<T> m_value;
};

// What other parts of the fleet derive from a record, held in the record's
// data itself: sorts and filters read them for every asset, and one more
// pointer to follow from each record costs them more than their own work.
class DerivedSlots
{
public:
    using Slot = std::shared_ptr<const void>;
    static constexpr std::size_t kCount = std::size_t(LiveMapAsset::DerivedSlot::count);

    // Const, yet it gives out a slot that can be filled, as the values are a cache and not part of
    // the record's state. Copied records share the held values until one of them forgets its own.
    Slot &operator[](std::size_t which) const { return m_slots[which]; }
    void setSources(std::size_t which, LiveMapAsset::DerivedSources sources) const
    {
        m_sources[which] = sources;
    }
    // Forgets every value that may read a member `patch` sets.
    template<class Patch> void forget(const Patch &patch)
    {
        for (std::size_t which = 0; which < kCount; ++which) {
            // Empty slots are skipped before their sources are compared with the patch.
            if (m_slots[which] && readsAny(m_sources[which], patch))
                m_slots[which].reset();
        }
    }

private:
    template<class Patch>
    static bool readsAny(LiveMapAsset::DerivedSources sources, const Patch &patch)
    {
        if (sources.empty())
            return true;
        return std::any_of(sources.begin(), sources.end(),
                           [&patch](QLatin1StringView key) { return patch.contains(key); });
    }

    mutable std::array<Slot, kCount> m_slots;
    // None: the value may read any member.
    mutable std::array<LiveMapAsset::DerivedSources, kCount> m_sources;
};

} // namespace

// Kept small: a fleet holds tens of thousands, and what most of them never
// need is made on first use.
struct LiveMapAsset::Data
{
    QString id;
    // Next to the id, which the same passes read.
    Lazy<SortTextPrefix> idPrefix;
    DerivedSlots slots;
    // Read on every sort and repaint of the fleet; its text lies further.
    Lazy<LiveMapStatus> status;
    // The asset's JSON text inside the reply it came in, until the object
    // is built from it.
    QByteArrayView text;
    // Empty until json() builds it from text. While pendingPatches is not empty, this object is
    // behind the members and must not be read directly.
    mutable std::optional<QJsonObject> json;
    // Stream updates merged into the members but not yet into the JSON: most
    // records are never asked for their JSON, and building it for every
    // update would cost more than the rest of the merge.
    mutable QList<PendingPatch> pendingPatches;
    // Always up to date with all merges, unlike json. Reading a slot here does not make the record
    // build its object.
    LiveMapAssetMembers members;
    ActivityTimes activity;

    // These three are read from the location, so they are reset with it as one group.
    Lazy<std::optional<QDateTime>> receivedAt;
    Lazy<std::optional<QDateTime>> recordTime;
    Lazy<std::optional<QDateTime>> lastUpdated;
    OwnedOnDemand<Derived> derived;

    // After merging `patch`: what it may have changed is read again on first
    // use, what reads none of the members it sets stays.
    template<class Patch> void forgetDerived(const Patch &patch)
    {
        if (patch.contains(kLocation)) {
            receivedAt.reset();
            recordTime.reset();
            lastUpdated.reset();
        }
        // Uses find(), not get(), so a record from which nothing was derived does not allocate
        // during a merge.
        if (Derived *held = derived.find())
            held->forget(patch);
        slots.forget(patch);
        if (patch.contains(kStatus))
            status.reset();
    }
};

LiveMapAsset::LiveMapAsset(std::shared_ptr<Data> data)
    : d(std::move(data))
{ }

LiveMapAsset LiveMapAsset::fromJson(QString assetId, QJsonObject json)
{
    auto data = std::make_shared<Data>();
    data->id = std::move(assetId);
    // Members are read before the object is moved into the record.
    data->members = LiveMapAssetMembers::of(json);
    data->activity = ownActivity(data->members);
    data->json = std::move(json);
    return LiveMapAsset(std::move(data));
}

// Keeps a view and not a copy: the reply's bytes must stay alive until json() has built the
// object. Members must describe this same text, since nothing here compares the two.
LiveMapAsset LiveMapAsset::fromText(QString assetId, QByteArrayView text,
                                    LiveMapAssetMembers members)
{
    auto data = std::make_shared<Data>();
    data->id = std::move(assetId);
    data->text = text;
    data->members = std::move(members);
    data->activity = ownActivity(data->members);
    return LiveMapAsset(std::move(data));
}

const QString &LiveMapAsset::id() const
{
    return d->id;
}

// Never reset, because no merge changes the id.
const SortTextPrefix &LiveMapAsset::idSortPrefix() const
{
    return d->idPrefix.get([this] { return SortTextPrefix(d->id); });
}

// Changes how the data is held but not what it means, so it may work on data that several copies
// share; they all gain the built object. The reference is good until the record is merged into or
// goes away.
const QJsonObject &LiveMapAsset::json() const
{
    if (!d->json) {
        // The decoder has checked the text already, more strictly than Qt does.
        const QByteArray text = QByteArray::fromRawData(d->text.data(), d->text.size());
        d->json = QJsonDocument::fromJson(text).object();
    }
    // Patches are replayed oldest first, since later ones must win, and the queue is then emptied
    // so that none is applied twice.
    if (!d->pendingPatches.isEmpty()) {
        QJsonObject &json = *d->json;
        for (const PendingPatch &patch : std::as_const(d->pendingPatches))
            mergeInto(json, patch.patch());
        d->pendingPatches.clear();
    }
    return *d->json;
}

// A member that was never reported has no entry. An entry without a value means it was reported,
// but with no readable time.
QMap<QString, std::optional<QDateTime>> LiveMapAsset::activityObservationTimes() const
{
    QMap<QString, std::optional<QDateTime>> times;
    auto add = [&](QLatin1String key, const ActivityTime &time) {
        if (time.source == ActivityTime::Source::ownReport)
            times.insert(key, recordTime());
        else if (time.source == ActivityTime::Source::earlierReport)
            times.insert(key, time.earlierTime);
    };
    add(kIgnition, d->activity.ignition);
    add(kMovement, d->activity.movement);
    return times;
}

// Goes through json() and so parses the text on first use. Values needed for the whole fleet are
// better read from a slot.
QJsonValue LiveMapAsset::member(QLatin1String key) const
{
    return json().value(key);
}

LiveMapAsset::Derived &LiveMapAsset::cache() const
{
    return d->derived.get();
}

const LiveMapAssetMembers &LiveMapAsset::members() const
{
    return d->members;
}

// The first of the two members that is present and not null.
Slot LiveMapAsset::firstPresent(Slot first, Slot second) const
{
    return members().isAbsent(first) ? second : first;
}

// A text slot gives its string directly; other kinds are turned into text by way of their JSON
// value.
QString LiveMapAsset::slotText(Slot slot) const
{
    if (const QString *text = members().text(slot))
        return *text;
    return detail::jsonText(members().json(slot));
}

std::optional<double> LiveMapAsset::slotNumber(Slot slot) const
{
    return detail::jsonNumber(members().json(slot));
}

std::optional<QDateTime> LiveMapAsset::slotTime(Slot slot) const
{
    // The platform's times are short ASCII text: read from the reply without
    // a string of their own.
    if (const std::optional<std::string_view> raw = members().replyText(slot);
        raw && raw->size() <= kMaxInlineTime) {
        std::array<char16_t, kMaxInlineTime> utf16 {};
        bool ascii = true;
        for (std::size_t i = 0; i < raw->size(); ++i) {
            const auto byte = static_cast<unsigned char>((*raw)[i]);
            ascii = ascii && byte < 0x80;
            // Bytes are widened even after a non-ASCII one is seen; the buffer is then simply not
            // used and the decoded string below is read instead.
            utf16[i] = byte;
        }
        if (ascii)
            return detail::parseIsoDateTime(QStringView(utf16.data(), qsizetype(raw->size())),
                                            true);
    }
    const QString *text = members().text(slot);
    return text ? detail::parseIsoDateTime(*text, true) : std::nullopt;
}

const std::optional<QJsonObject> &LiveMapAsset::location() const
{
    return cache().location.get([&]() -> std::optional<QJsonObject> {
        // Tested on the members first, so a record without a location object does not build its
        // JSON just to find that out.
        if (!d->members.locationIsObject)
            return std::nullopt;
        return member(kLocation).toObject();
    });
}

std::optional<double> LiveMapAsset::latitude() const
{
    return cache().latitude.get([&] { return slotNumber(Slot::latitude); });
}

std::optional<double> LiveMapAsset::longitude() const
{
    return cache().longitude.get([&] { return slotNumber(Slot::longitude); });
}

std::optional<double> LiveMapAsset::heading() const
{
    return cache().heading.get([&] { return slotNumber(Slot::heading); });
}

std::optional<double> LiveMapAsset::speed() const
{
    return cache().speed.get([&] { return slotNumber(Slot::speed); });
}

const std::optional<QDateTime> &LiveMapAsset::receivedAt() const
{
    return d->receivedAt.get([&] { return slotTime(Slot::receiveTime); });
}

const std::optional<QDateTime> &LiveMapAsset::lastUpdated() const
{
    return d->lastUpdated.get([&] {
        // Tests presence, not readability: a receive_time that is there but cannot be parsed gives
        // no time and does not fall back to record_time.
        if (!members().isAbsent(Slot::receiveTime))
            return receivedAt();
        return slotTime(Slot::recordTime);
    });
}

const std::optional<QDateTime> &LiveMapAsset::recordTime() const
{
    // The device's record time comes first whenever it is present, even if it then turns out to be
    // unreadable.
    return d->recordTime.get(
        [&] { return slotTime(firstPresent(Slot::recordTimeDevice, Slot::recordTime)); });
}

bool LiveMapAsset::hasPosition() const
{
    return cache().hasPosition.get([&] {
        const std::optional<double> lat = latitude();
        const std::optional<double> lng = longitude();
        // The limits themselves are valid, so latitude 90 and longitude 180 pass.
        if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180)
            return false;
        // Zero for both coordinates counts as no position. One zero is fine: latitude 0 with
        // longitude 32.5 is a point on the equator.
        return !(std::abs(*lat) < 1e-10 && std::abs(*lng) < 1e-10);
    });
}

const QStringList &LiveMapAsset::categoryIds() const
{
    return cache().categoryIds.get([&] {
        QStringList ids;
        QSet<QString> seen;
        for (const QJsonValue &raw : members().categoryIdValues()) {
            std::optional<QString> id = normalizeMapCategoryId(raw);
            // Ids are compared after normalising, so "07", "7" and "0x7" give a single "7". The
            // order of first appearance is kept.
            if (id && !seen.contains(*id)) {
                seen.insert(*id);
                ids.append(std::move(*id));
            }
        }
        return ids;
    });
}

const QList<TaggedTool> &LiveMapAsset::bluetoothBeacons() const
{
    return cache().beacons.get([&] {
        QList<TaggedTool> beacons;
        // A cheap flag from the members spares records without beacons the building of their JSON.
        if (!d->members.mayHaveBeacons)
            return beacons;
        // A member of another kind than a list is treated as absent.
        const QJsonArray elements = member(kBeacons).toArray();
        for (const QJsonValue &element : elements) {
            if (!element.isObject())
                continue;
            const QJsonObject object = element.toObject();
            const std::optional<QString> assetId
                = beaconObjectId(object.value(QLatin1String("asset_id")));
            // An element counts only when it names this very asset and has a usable id of its own;
            // a missing asset id compares unequal and is skipped as well.
            if (assetId != d->id || !beaconObjectId(object.value(QLatin1String("id"))))
                continue;
            if (std::optional<TaggedTool> tool = TaggedTool::fromJson(object))
                beacons.append(std::move(*tool));
        }
        return beacons;
    });
}

const std::optional<ToolReader> &LiveMapAsset::latestBeaconReader() const
{
    return cache().latestBeaconReader.get([&] {
        std::optional<ToolReader> best;
        for (const TaggedTool &beacon : bluetoothBeacons()) {
            for (const ToolReader &reader : beacon.readers()) {
                // The first reader is taken even without a time, so a list of untimed readers
                // still gives an answer.
                if (!best) {
                    best = reader;
                    continue;
                }
                if (!reader.observedAt())
                    continue;
                // A timed reader beats an untimed one, and a later time beats an earlier one.
                if (!best->observedAt() || *reader.observedAt() > *best->observedAt()) {
                    // At equal times the stronger signal wins: -60 replaces -75. If that is equal
                    // too, the one found first stays.
                    best = reader;
                } else if (*reader.observedAt() == *best->observedAt()
                           && reader.rssiDbm().value_or(kMissingRssi)
                               > best->rssiDbm().value_or(kMissingRssi)) {
                    best = reader;
                }
            }
        }
        return best;
    });
}

const std::optional<TaggedTool> &LiveMapAsset::locatedBeacon() const
{
    return cache().locatedBeacon.get([&] {
        std::optional<TaggedTool> located;
        for (const TaggedTool &beacon : bluetoothBeacons()) {
            if (!beacon.position())
                continue;
            // The first beacon with a position is the starting choice. Another replaces it only
            // with a later time, or with a time when the choice has none; equal times keep the
            // earlier element.
            if (!located
                || (beacon.observedAt()
                    && (!located->observedAt() || *beacon.observedAt() > *located->observedAt())))
                located = beacon;
        }
        return located;
    });
}

const std::optional<MapPosition> &LiveMapAsset::mapPosition() const
{
    return cache().mapPosition.get([&]() -> std::optional<MapPosition> {
        // The asset's own position always comes before that of a beacon. hasPosition() has
        // established that both coordinates exist, so they can be read without a test.
        if (hasPosition())
            return MapPosition {*latitude(), *longitude()};
        if (locatedBeacon())
            return locatedBeacon()->position();
        return std::nullopt;
    });
}

QString LiveMapAsset::statusCode() const
{
    if (const QString *text = members().text(Slot::status))
        return *text;
    // Of a list, the first element in its text form.
    if (members().statusIsArray
        && members().kind(Slot::status) != LiveMapMemberValue::Kind::undefined)
        return detail::jsonText(members().json(Slot::status));
    // Reached for a status that is neither text nor a list with something in its slot.
    return QStringLiteral("unknown");
}

LiveMapStatus LiveMapAsset::status() const
{
    return d->status.get([this] { return liveMapStatusFromCode(statusCode()); });
}

std::optional<QString> LiveMapAsset::clientId() const
{
    return detail::jsonScalarText(members().json(Slot::clientId));
}

std::optional<QString> LiveMapAsset::siteId() const
{
    return detail::jsonScalarText(members().json(Slot::siteId));
}

std::optional<QString> LiveMapAsset::siteName() const
{
    // Keeps a site name that is absent apart from one that is present but empty.
    if (members().isAbsent(Slot::siteName))
        return std::nullopt;
    return slotText(Slot::siteName);
}

QString LiveMapAsset::clientName() const
{
    return slotText(Slot::clientName);
}

QString LiveMapAsset::serialNumber() const
{
    return slotText(Slot::serialNumber);
}

QString LiveMapAsset::name() const
{
    return slotText(firstPresent(Slot::name, Slot::assetName));
}

QString LiveMapAsset::reference() const
{
    return slotText(firstPresent(Slot::reference, Slot::assetReference));
}

std::optional<QString> LiveMapAsset::address() const
{
    const QLatin1String key("address");
    // An address in the location comes before the asset's own. Both are looked up in the JSON, so
    // this call builds it.
    QJsonValue value = location() ? location()->value(key) : QJsonValue();
    if (isAbsent(value))
        value = member(key);
    return detail::jsonOptionalText(value);
}

std::optional<QString> LiveMapAsset::imageUrl() const
{
    return detail::jsonOptionalText(member(QLatin1String("image_main_url")));
}

bool LiveMapAsset::bluetoothReaderCapable() const
{
    return members().boolean(Slot::readerCapable).value_or(false);
}

bool LiveMapAsset::bluetoothReaderHasHistory() const
{
    return members().boolean(Slot::readerHasHistory).value_or(false);
}

bool LiveMapAsset::bluetoothOnly() const
{
    if (bluetoothBeacons().isEmpty())
        return false;
    // The model "no_tracker" settles the question alone, whatever else is present. Any other model
    // rules it out; only a missing one leads to the test for no position and no serial number.
    const QString *model = members().text(Slot::model);
    if (model && *model == u"no_tracker")
        return true;
    return members().isAbsent(Slot::model) && !hasPosition() && serialNumber().isEmpty();
}

// A quick test on the members, which lets a caller skip records without building their JSON.
bool LiveMapAsset::mayHaveStatusExtras() const
{
    return members().prestartIsObject || members().hasServiceReminders;
}

QJsonValue LiveMapAsset::memberValue(LiveMapAssetMembers::Slot slot) const
{
    return members().json(slot);
}

// The caller fills the slot through the reference. It points into the current data, so it should
// be fetched again after a merge, which may have moved this record to a copy.
std::shared_ptr<const void> &LiveMapAsset::derivedSlot(DerivedSlot which) const
{
    return d->slots[std::size_t(which)];
}

// The sources must name each member the stored value reads; one left out means the value survives
// a merge that changed it.
void LiveMapAsset::setDerivedSources(DerivedSlot which, DerivedSources sources) const
{
    d->slots.setSources(std::size_t(which), sources);
}

// Must come before any write that changes the record's meaning. The copy takes over the queue, the
// members and the values already derived. References taken earlier still point to the old data.
LiveMapAsset::Data &LiveMapAsset::detach()
{
    if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
    return *d;
}

QJsonObject &LiveMapAsset::ownJson()
{
    // Built before detaching, so the other copies also get the finished object and the text is not
    // parsed once more for each of them.
    json();
    Data &data = detach();
    // The object now stands for the text, so the view of the reply is given up.
    data.text = QByteArrayView();
    return *data.json;
}

template<class PatchDeviceTime>
void LiveMapAsset::applyPatch(const QJsonObject &patch, PatchDeviceTime patchDeviceTime)
{
    // Worked out before anything is merged, because recordTime() has to give the time of the
    // report the record still holds.
    ActivityTimes activity = mergedActivity(
        d->activity, patch, [this] { return recordTime(); }, patchDeviceTime);
    // The size is tested first, so a full queue goes straight to the other branch. detach() runs
    // before the members are written, and the queueing below relies on that.
    if (d->pendingPatches.size() < kMaxPendingPatches && detach().members.takePatch(patch)) {
        PendingPatch pending;
        pending.object = patch;
        holdPending(d->pendingPatches, std::move(pending));
    } else {
        // The slower way: the object is brought up to date, the patch merged into it, and the
        // members read again from the result.
        QJsonObject &json = ownJson();
        mergeInto(json, patch);
        d->members.update(json, patch);
    }
    d->activity = std::move(activity);
    // Comes last, since working out the activity above may have filled the cache with the old
    // report's time.
    d->forgetDerived(patch);
}

LiveMapAsset LiveMapAsset::merge(const QJsonObject &patch) const
{
    // The copy shares this record's data; the merge detaches it, so this record stays as it was.
    LiveMapAsset merged = *this;
    merged.mergeInPlace(patch);
    return merged;
}

// Applies the patch whatever its age. Only the live-update merges compare report times.
void LiveMapAsset::mergeInPlace(const QJsonObject &patch)
{
    applyPatch(patch, [&patch] { return deviceTimeOf(patch.value(kLocation).toObject()); });
}

LiveMapAsset LiveMapAsset::mergeLiveUpdate(const QJsonObject &update) const
{
    LiveMapAsset merged = *this;
    merged.mergeLiveUpdateInPlace(update);
    return merged;
}

void LiveMapAsset::mergeLiveUpdateInPlace(const QJsonObject &update)
{
    detail::readLiveUpdate(
        update, [this](const LiveMapLiveUpdate &entry) { mergeLiveUpdateInPlace(entry); });
}

void LiveMapAsset::mergeLiveUpdateInPlace(const LiveMapLiveUpdate &update)
{
    using Location = LiveMapLiveUpdate::Location;
    // Updates that the compact form cannot carry take the route through a Qt object.
    // mergeLiveObject() follows the same rules on age, so a change to one must be made in both.
    if (update.irregular || update.location == Location::other)
        return mergeLiveObject(update.object());
    // Without a location there is no report time to compare, so the update is merged whole, its
    // status included.
    if (update.location == Location::absent)
        return applyLiveUpdate(update, {});
    const LiveMapLiveValue *device = update.locationValue(Slot::recordTimeDevice);
    // A null device time counts as absent here, as it does when the record's own time is read.
    if (!device || device->kind == LiveMapLiveValue::Kind::null)
        device = update.locationValue(Slot::recordTime);
    const std::optional<QDateTime> updateDevice = liveTime(device);
    const std::optional<QDateTime> updateReceived
        = liveTime(update.locationValue(Slot::receiveTime));
    // These are references into the record's cache, so they may be used only until
    // applyLiveUpdate() resets it.
    const std::optional<QDateTime> &currentDevice = recordTime();
    const std::optional<QDateTime> &currentReceived = receivedAt();

    const bool devicesComparable = updateDevice && currentDevice;
    const bool olderDevice = devicesComparable && *updateDevice < *currentDevice;
    // When either device time is unknown it counts as a tie, and the time of receipt decides. With
    // the record at device time 10:05, received 10:06, an update for 10:05 received 10:04 is
    // older, while one for 10:07 received 10:04 is newer.
    const bool devicesTie = !devicesComparable || *updateDevice == *currentDevice;
    const bool olderReceipt
        = updateReceived && currentReceived && *updateReceived < *currentReceived;
    // Only the location and status of an older report are left out; the update's other members are
    // still merged.
    if (olderDevice || (devicesTie && olderReceipt))
        return applyLiveUpdate(update, {.withReport = false, .deviceTime = updateDevice});
    // Without a zone of its own the record time stands for the device time.
    const bool stand = !update.locationHasRecordTimeDevice && updateDevice;
    applyLiveUpdate(update, {.deviceTimeFromRecordTime = stand, .deviceTime = updateDevice});
    // Stores the time already parsed instead of reading it again. This has to follow the merge,
    // which clears the cache. In the remaining cases the device time did not come from the
    // update's own member, so it is left to be read from the merged record.
    if (stand || (device && device == update.locationValue(Slot::recordTimeDevice)))
        d->recordTime.set(updateDevice);
    if (update.locationHasReceiveTime)
        d->receivedAt.set(updateReceived);
}

void LiveMapAsset::applyLiveUpdate(const LiveMapLiveUpdate &update, const LiveMerge &how)
{
    const bool newReport = how.withReport && update.location == LiveMapLiveUpdate::Location::object;
    ActivityTimes activity = d->activity;
    // Done before the members change, while recordTime() still describes the report being
    // replaced.
    if (newReport)
        activity = mergedReportActivity(
            activity, update.locationHasIgnition, update.locationHasMovement,
            [this] { return recordTime(); }, [&how] { return how.deviceTime; });
    const bool setsMore = std::any_of(update.keys.cbegin(), update.keys.cend(), [](auto key) {
        return key != "location" && key != "status";
    });
    // Nothing of an older report stays.
    if (!how.withReport && !setsMore)
        return;
    // Replaying a full queue empties it and makes room for this update. It happens before
    // detaching, so copies share the built object.
    if (d->pendingPatches.size() >= kMaxPendingPatches)
        json();
    Data &data = detach();
    data.members.takeLiveUpdate(update, how.withReport);
    // Follows takeLiveUpdate() so that this value is the one that stays. The flag in the queued
    // patch makes json() do the same later.
    if (how.deviceTimeFromRecordTime)
        data.members.setLiveValue(Slot::recordTimeDevice, *update.locationValue(Slot::recordTime));
    QList<PendingPatch> &pending = data.pendingPatches;
    PendingPatch patch;
    patch.fromText = true;
    patch.withReport = how.withReport;
    patch.deviceTimeFromRecordTime = how.deviceTimeFromRecordTime;
    if (!pending.isEmpty() && pending.constLast().fromText) {
        // The common case, a report like the one before: its buffer is
        // taken over without an allocation.
        PendingPatch &last = pending.last();
        const bool sameFlags = last.withReport == patch.withReport
            && last.deviceTimeFromRecordTime == patch.deviceTimeFromRecordTime;
        // Same members and same flags mean the new text makes the last one moot, so overwriting it
        // leaves the same JSON as holding both.
        if (sameFlags && sameShape(update.shape, last.shape())) {
            last.setText(update.text, update.shape);
            data.activity = std::move(activity);
            data.forgetDerived(AppliedUpdate {update, how.withReport});
            return;
        }
    }
    patch.setText(update.text, update.shape);
    holdPending(pending, std::move(patch));
    data.activity = std::move(activity);
    data.forgetDerived(AppliedUpdate {update, how.withReport});
}

void LiveMapAsset::mergeLiveObject(const QJsonObject &update)
{
    const QJsonValue locationValue = update.value(kLocation);
    // No location object means no times to compare, so this becomes an ordinary merge.
    if (!locationValue.isObject())
        return mergeInPlace(update);
    QJsonObject newLocation = locationValue.toObject();

    const std::optional<QDateTime> updateDevice = deviceTimeOf(newLocation);
    const std::optional<QDateTime> updateReceived = jsonUtcTime(newLocation.value(kReceiveTime));
    const std::optional<QDateTime> &currentDevice = recordTime();
    const std::optional<QDateTime> &currentReceived = receivedAt();

    const bool devicesComparable = updateDevice && currentDevice;
    const bool olderDevice = devicesComparable && *updateDevice < *currentDevice;
    const bool devicesTie = !devicesComparable || *updateDevice == *currentDevice;
    const bool olderReceipt
        = updateReceived && currentReceived && *updateReceived < *currentReceived;
    const auto deviceTime = [&updateDevice] { return updateDevice; };
    // The same test as in mergeLiveUpdateInPlace(): an older device time loses, and in a tie or
    // with an unknown time the older receipt loses.
    if (olderDevice || (devicesTie && olderReceipt)) {
        QJsonObject rest = update;
        rest.remove(kLocation);
        rest.remove(kStatus);
        return applyPatch(rest, deviceTime);
    }
    QJsonObject patch = update;
    // Without a zone of its own the record time stands for the device time.
    if (!newLocation.contains(kRecordTimeDevice) && updateDevice) {
        // The text is copied into the patch itself, so the merged device time does not remain that
        // of an earlier report.
        newLocation.insert(kRecordTimeDevice, newLocation.value(kRecordTime));
        patch.insert(kLocation, newLocation);
    }
    applyPatch(patch, deviceTime);
    // Set after the merge, which has just cleared it. When the update has no device time of its
    // own, the value is left to be worked out from the merged record.
    if (!isAbsent(newLocation.value(kRecordTimeDevice)))
        d->recordTime.set(updateDevice);
    if (newLocation.contains(kReceiveTime))
        d->receivedAt.set(updateReceived);
}

LiveMapStatus LiveMapAsset::effectiveStatus(const QDateTime &now) const
{
    const LiveMapStatus current = status();
    const std::optional<QDateTime> &updated = lastUpdated();
    // Without a time the status is never aged. An age of exactly kStaleAfter already counts as
    // stale, while a time in the future gives a negative age and leaves the status alone.
    if (!updated || updated->msecsTo(now) < std::chrono::milliseconds(kStaleAfter).count())
        return current;
    switch (current) {
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
        return LiveMapStatus::normal;
    case LiveMapStatus::preStarted:
        return LiveMapStatus::preStartImbActive;
    // The output decides here: if its value counts as true the result is preStartImbActive,
    // otherwise normal.
    case LiveMapStatus::preStartBreach: {
        const bool immobilised = detail::jsonTruth(members().json(Slot::output1Status));
        return immobilised ? LiveMapStatus::preStartImbActive : LiveMapStatus::normal;
    }
    default:
        return current;
    }
}

LiveMapAsset LiveMapAsset::demoteStale(const QDateTime &now) const
{
    LiveMapAsset demoted = *this;
    demoted.demoteStaleInPlace(now);
    return demoted;
}

void LiveMapAsset::demoteStaleInPlace(const QDateTime &now)
{
    const LiveMapStatus effective = effectiveStatus(now);
    // Nothing is merged when the status holds, so the record goes on sharing its data with its
    // copies.
    if (effective == status())
        return;
    // Goes through a merge so that members, JSON and cached status change together. The value is a
    // list of code and colour, and statusCode() reads the first element.
    mergeInPlace(QJsonObject {
        {kStatus, QJsonArray {liveMapStatusCode(effective), liveMapStatusColour(effective)}}});
}

QStringList LiveMapAsset::searchTerms(const QString &query)
{
    // Lowered because the text searched is lowered too: " Truck  7 " gives "truck" and "7". A
    // blank query gives no terms, and matchesSearchTerms() then accepts every asset.
    const QString lowered = query.trimmed().toLower();
    if (lowered.isEmpty())
        return {};
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return lowered.split(whitespace, Qt::SkipEmptyParts);
}

const QString &LiveMapAsset::searchText() const
{
    // Reads members through json(), so the first search builds the object. A member added here
    // must also be known to setsSearchedMember(), or the text goes stale after a merge.
    return cache().searchText.get([&] {
        QStringList parts;
        auto add = [&parts](const QJsonValue &value) {
            if (std::optional<QString> text = detail::jsonScalarText(value))
                parts.append(std::move(*text));
        };
        for (const char *key : kSearchedMembers)
            add(member(QLatin1String(key)));
        if (location())
            add(location()->value(QLatin1String("address")));
        const QJsonValue details = member(kManufacturerDetails);
        if (details.isObject()) {
            const QJsonObject object = details.toObject();
            for (const char *key : {"registration", "registration_number", "rego", "serial_number",
                                    "vin", "make", "model", "year"})
                add(object.value(QLatin1String(key)));
        }
        for (const QJsonValue &category : member(kCategories).toArray()) {
            if (category.isObject())
                add(category.toObject().value(QLatin1String("name")));
        }
        // Joined with spaces, so that the end of one value and the start of the next do not form a
        // match for a single term.
        return parts.join(u' ').toLower();
    });
}

const QString &LiveMapAsset::lowerSearchBase() const
{
    return cache().lowerSearchBase.get([&] {
        QStringList parts {searchText()};
        // Adds the word itself, so that typing "bluetooth" finds the assets that carry tags.
        if (!bluetoothBeacons().isEmpty())
            parts.append(QStringLiteral("Bluetooth"));
        for (const TaggedTool &beacon : bluetoothBeacons())
            parts.append(beacon.name());
        for (const TaggedTool &beacon : bluetoothBeacons()) {
            for (const ToolReader &reader : beacon.readers())
                parts.append(reader.name());
        }
        return detail::joinLowered(parts);
    });
}

bool LiveMapAsset::matchesSearchTerms(const QStringList &terms, const QStringList &categoryNames,
                                      const std::optional<QString> &clientName,
                                      const std::optional<QString> &customerName,
                                      const std::optional<QString> &siteName) const
{
    auto containsAll = [&terms](const QString &haystack) {
        for (const QString &term : terms) {
            if (!haystack.contains(term))
                return false;
        }
        return true;
    };
    // The cached text is tried first; the names given by the caller are joined only when it is not
    // enough.
    const QString &base = lowerSearchBase();
    if (containsAll(base))
        return true;
    QStringList shown {siteName.value_or(QString()), clientName.value_or(QString()),
                       customerName.value_or(QString())};
    shown.append(categoryNames);
    const QString extra = detail::joinLowered(shown);
    if (extra.isEmpty())
        return false;
    // Both texts are searched together, since the terms may be spread over them: for "truck
    // depot", "truck" can be in the base and "depot" in the site name.
    return containsAll(base + u' ' + extra);
}

QList<LiveMapAsset> demoteStale(const QList<LiveMapAsset> &assets, const QDateTime &now)
{
    QList<LiveMapAsset> fleet;
    fleet.reserve(assets.size());
    // Assets whose status holds are returned as copies that share their data with the originals.
    for (const LiveMapAsset &asset : assets)
        fleet.append(asset.demoteStale(now));
    return fleet;
}

// Brings different spellings of an id to one form: "0042" gives "42", "0x1F" gives "31", "4.0"
// gives "4" and "north" stays as it is. Negative numbers and fractions such as "4.5" give none.
std::optional<QString> normalizeMapCategoryId(const QJsonValue &value)
{
    if (!value.isString() && !value.isDouble())
        return std::nullopt;
    const QString text = detail::jsonText(value).trimmed();
    if (text.isEmpty() || text.size() > 200 || hasControlCharacter(text))
        return std::nullopt;
    bool isInteger = false;
    // Integers are handled as text before any conversion to double, so a long id keeps all its
    // digits.
    std::optional<QString> integer = integerCategoryId(text, &isInteger);
    if (isInteger)
        return integer;
    if (!isDecimalNumber(text))
        return text;
    bool ok = false;
    const double number = text.toDouble(&ok);
    // 2^53 - 1: up to here a double holds each whole number exactly. Above it two different ids
    // could end up as the same number.
    constexpr double kMaxSafeInteger = 9007199254740991.0;
    // Only finite whole numbers within the range pass: "1e3" becomes "1000".
    if (!ok || !std::isfinite(number) || number < 0 || number > kMaxSafeInteger
        || number != std::floor(number))
        return std::nullopt;
    return QString::number(static_cast<qint64>(number));
}
