#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

// What the record's files share: its data and the helpers around it.
namespace detail::asset {

inline constexpr QLatin1StringView kLocation("location");
inline constexpr QLatin1StringView kStatus("status");
inline constexpr QLatin1StringView kCategories("categories");
inline constexpr QLatin1StringView kBeacons("bluetooth_beacons");
inline constexpr QLatin1StringView kManufacturerDetails("manufacturer_details");
inline constexpr QLatin1StringView kIgnition("ignition_input_status");
inline constexpr QLatin1StringView kMovement("movement_trip_status");

inline bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Times longer than this are read through a string of their own.
inline constexpr std::size_t kMaxInlineTime = 64;

// The members of an asset that its search text reads.
inline constexpr std::array<const char *, 18> kSearchedMembers {"reference",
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
    if (patch.contains(kLocation) || patch.contains(kCategories)
        || patch.contains(kManufacturerDetails))
        return true;
    return std::any_of(kSearchedMembers.begin(), kSearchedMembers.end(), [&patch](const char *key) {
        return patch.contains(QLatin1StringView(key));
    });
}

// A value computed on first use and kept until a merge forgets it.
template<class T> class Lazy
{
public:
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

// How Lazy marks an optional it has not made yet without a flag beside it,
// which costs a word in every record for each of them: it holds a value
// that no reading makes. A made value that looks so is merely made again.
template<class T> struct UnmadeMark;

template<> struct UnmadeMark<QDateTime>
{
    static QDateTime value() { return QDateTime(); }
    // Byte for byte a default time: asking Qt whether a time is valid is a
    // call, and sorts and filters ask for every record's times.
    static bool is(const QDateTime &time)
    {
        static const QDateTime unmade;
        return std::memcmp(static_cast<const void *>(&time), static_cast<const void *>(&unmade),
                           sizeof time)
            == 0;
    }
};

template<> struct UnmadeMark<MapPosition>
{
    static MapPosition value() { return {std::numeric_limits<double>::quiet_NaN(), 0}; }
    static bool is(const MapPosition &position) { return std::isnan(position.latitude); }
};

template<class T>
concept MarksUnmade = requires(const T &value)
{
    UnmadeMark<T>::is(value);
};

template<MarksUnmade T> class Lazy<std::optional<T>>
{
public:
    template<class Compute> const std::optional<T> &get(Compute &&compute) const
    {
        if (m_value && UnmadeMark<T>::is(*m_value))
            m_value = compute();
        return m_value;
    }
    void set(std::optional<T> value) { m_value = std::move(value); }
    void reset() { m_value = UnmadeMark<T>::value(); }

private:
    mutable std::optional<T> m_value {UnmadeMark<T>::value()};
};

// Made on first use and shared by the copies of a record's data, which
// differ in nothing it reads until a merge tells them apart: a merge that
// may change what it reads gives the merged record a copy of its own, or
// none when nothing in it would stay.
template<class T> class SharedOnDemand
{
public:
    T &get() const
    {
        if (!m_held)
            m_held = CountedPointer<Held>(new Held);
        return m_held->value;
    }
    template<class Patch> void forget(const Patch &patch)
    {
        if (!m_held || !T::readsAny(patch))
            return;
        if (T::forgetsAll(patch)) {
            m_held.reset();
            return;
        }
        if (m_held->holders.load(std::memory_order_acquire) > 1)
            m_held = CountedPointer<Held>(new Held {{1}, m_held->value});
        m_held->value.forget(patch);
    }

private:
    struct Held
    {
        std::atomic<int> holders {1};
        T value;

        static void release(Held *held) { delete held; }
    };

    mutable CountedPointer<Held> m_held;
};

// When an activity member of a location report was last seen: in the
// record's own latest report (whose device time is read on first use), or in
// an earlier one whose device time is kept.
class ActivityTime
{
public:
    enum class Source : quint8 { none, ownReport, earlierReport };

    ActivityTime() = default;
    explicit ActivityTime(Source source, const std::optional<QDateTime> &time = std::nullopt)
        : m_earlierTime(time.value_or(QDateTime()))
        , m_source(source)
        , m_timed(time.has_value())
    { }

    Source source() const { return m_source; }
    std::optional<QDateTime> earlierTime() const
    {
        return m_timed ? std::optional(m_earlierTime) : std::nullopt;
    }

private:
    // Beside the source without an optional's padding: 16 bytes, where
    // every record has two.
    QDateTime m_earlierTime;
    Source m_source = Source::none;
    bool m_timed = false;
};

// One per activity member; kept without a map, every record has them.
struct ActivityTimes
{
    ActivityTime ignition;
    ActivityTime movement;
};

ActivityTimes ownActivity(const LiveMapAssetMembers &members);

// A merge the record's JSON has not had yet: a patch in Qt's form, or a
// live update's text (and its shape behind it) with what the live merge
// changes in it.
struct PendingPatch
{
    QJsonObject object;
    QByteArray text;
    qsizetype textSize = 0;
    bool fromText = false;
    bool withReport = true;
    bool deviceTimeFromRecordTime = false;

    QByteArrayView shape() const { return QByteArrayView(text).sliced(textSize); }
    QJsonObject patch() const;
};

// How the latest live update, whose text the record's members hold, is to
// be merged into the JSON, when it has not been yet.
struct LivePending
{
    bool held = false;
    bool withReport = true;
    bool deviceTimeFromRecordTime = false;
};

// Deep merge: objects merge member by member, anything else replaces.
void mergeInto(QJsonObject &current, const QJsonObject &patch);

// What other parts of the fleet derive from a record, held in the record's
// data itself: sorts and filters read them for every asset, and one more
// pointer to follow from each record costs them more than their own work.
class DerivedSlots
{
public:
    using Slot = LiveMapAsset::DerivedPointer;
    static constexpr std::size_t kCount = std::size_t(LiveMapAsset::DerivedSlot::count);

    Slot &operator[](std::size_t which) const { return m_slots[which]; }
    // Forgets every value that may read a member `patch` sets.
    template<class Patch> void forget(const Patch &patch)
    {
        for (Slot &slot : m_slots) {
            if (slot && readsAny(slot->sources, patch))
                slot.reset();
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

    // A value without sources may read any member.
    mutable std::array<Slot, kCount> m_slots;
};

} // namespace detail::asset

// What a record derives from its latest report and its searched members:
// a stream report makes all of it anew.
struct LiveMapAsset::ReportDerived
{
    template<class T> using Lazy = detail::asset::Lazy<T>;

    Lazy<std::optional<QJsonObject>> location;
    Lazy<QString> searchText;
    Lazy<QString> lowerSearchBase;

    template<class Patch> static bool readsAny(const Patch &patch)
    {
        return patch.contains(detail::asset::kBeacons) || detail::asset::setsSearchedMember(patch);
    }
    // Everything reads the location, the search text its address.
    template<class Patch> static bool forgetsAll(const Patch &patch)
    {
        return patch.contains(detail::asset::kLocation);
    }
    template<class Patch> void forget(const Patch &patch)
    {
        if (patch.contains(detail::asset::kBeacons)) {
            lowerSearchBase.reset();
        }
        if (detail::asset::setsSearchedMember(patch)) {
            searchText.reset();
            lowerSearchBase.reset();
        }
    }
};

// What a record derives from its beacons, which the stream seldom sets;
// made only for an asset that has some.
struct LiveMapAsset::AssetDerived
{
    template<class T> using Lazy = detail::asset::Lazy<T>;

    Lazy<QList<TaggedTool>> beacons;
    // Its place among `beacons`, -1 for none: a copy of the tag cost a
    // tagged record as much again as its beacons.
    Lazy<qsizetype> locatedBeacon;

    template<class Patch> static bool readsAny(const Patch &patch)
    {
        return patch.contains(detail::asset::kBeacons);
    }
    template<class Patch> static bool forgetsAll(const Patch &patch) { return readsAny(patch); }
    template<class Patch> void forget(const Patch &) { }
};

// One per record, and what a merge into a record that a copy still shares
// copies: kept small, with what the stream seldom changes (the asset's own
// members, what it derives from its categories and beacons) shared by
// pointer until a merge does change it.
struct LiveMapAsset::Data
{
    template<class T> using Lazy = detail::asset::Lazy<T>;

    // What the record makes on first use, made in its place only then: the
    // decoder writes the records of a whole fleet, and the memory of a part
    // it leaves untouched costs it nothing, where each line that it wrote
    // cost it as much as reading another of the reply.
    struct OnUse
    {
        explicit OnUse(const LiveMapAssetMembers &members)
            : activity(detail::asset::ownActivity(members))
        { }

        // Null until made from `idText` on first use where that is set: a
        // fleet has thousands of ids, and decoding them all costs its reply
        // more than any of its members.
        QString id;
        // Next to the id, which the same passes read.
        Lazy<SortTextPrefix> idPrefix;
        detail::asset::DerivedSlots slots;
        // Read on every sort and repaint of the fleet; its text lies further.
        Lazy<LiveMapStatus> status;
        // Grouping and filtering read them for every asset: in the record,
        // not in what it derives from its beacons, which only a tagged asset
        // needs.
        Lazy<QStringList> categoryIds;
        std::optional<QJsonObject> json;
        // Stream updates merged into the members but not yet into the JSON:
        // most records are never asked for their JSON, and building it for
        // every update would cost more than the rest of the merge.
        QList<detail::asset::PendingPatch> pendingPatches;
        // Until made, the members' own (see ownActivity()).
        detail::asset::ActivityTimes activity;
        Lazy<std::optional<QDateTime>> receivedAt;
        Lazy<std::optional<QDateTime>> recordTime;
        Lazy<std::optional<QDateTime>> lastUpdated;
        Lazy<std::optional<MapPosition>> mapPosition;
        detail::asset::SharedOnDemand<ReportDerived> reportDerived;
        detail::asset::SharedOnDemand<AssetDerived> assetDerived;

        template<class Patch> void forget(const Patch &patch);
    };

    Data() = default;
    Data(QByteArrayView assetIdText, QByteArrayView assetText, LiveMapAssetMembers assetMembers)
        : text(assetText)
        , idText(assetIdText)
        , members(std::move(assetMembers))
    { }
    // A decoded record's, whose members the decoder then fills in place.
    Data(QByteArrayView assetIdText, const QByteArray &reply, detail::asset::RecordBlocks &blocks)
        : idText(assetIdText)
        , members(reply, blocks)
    { }
    Data(const Data &other)
        : livePending(other.livePending)
        , hasPosition(other.hasPosition)
        , text(other.text)
        , idText(other.idText)
        , members(other.members)
    {
        if (const OnUse *made = other.onUseIfMade())
            makeOnUse(*made);
    }
    Data &operator=(const Data &) = delete;
    ~Data()
    {
        if (const OnUse *made = onUseIfMade())
            made->~OnUse();
    }

    // The newest of the merges the JSON has not had yet, after the pending
    // patches: the stream's next update mostly makes it moot, and its text
    // stays where the members' report texts view it.
    mutable detail::asset::LivePending livePending;
    // Beside the flags above: apart, each took a word with its padding.
    mutable bool onUseMade = false;
    Lazy<bool> hasPosition;
    // The asset's JSON text inside the reply it came in, until the object
    // is built from it.
    QByteArrayView text;
    // The id as UTF-8 inside the reply that `members` hold, like `text`.
    QByteArrayView idText;
    LiveMapAssetMembers members;
    alignas(OnUse) mutable std::byte onUseRoom[sizeof(OnUse)];

    OnUse &onUse() const
    {
        if (!onUseMade)
            makeOnUse(members);
        return madeOnUse();
    }
    const OnUse *onUseIfMade() const { return onUseMade ? &madeOnUse() : nullptr; }
    OnUse *onUseIfMade() { return onUseMade ? &madeOnUse() : nullptr; }
    detail::asset::ActivityTimes activity() const
    {
        if (const OnUse *made = onUseIfMade())
            return made->activity;
        return detail::asset::ownActivity(members);
    }
    bool hasJson() const
    {
        const OnUse *made = onUseIfMade();
        return made && made->json;
    }

    detail::asset::PendingPatch livePatch() const
    {
        detail::asset::PendingPatch patch;
        patch.text = members.liveUpdateBuffer();
        patch.textSize = members.liveUpdateTextSize();
        patch.fromText = true;
        patch.withReport = livePending.withReport;
        patch.deviceTimeFromRecordTime = livePending.deviceTimeFromRecordTime;
        return patch;
    }
    qsizetype pendingCount() const
    {
        const OnUse *made = onUseIfMade();
        return (made ? made->pendingPatches.size() : 0) + (livePending.held ? 1 : 0);
    }
    // Holds `patch` after the merges pending.
    void holdPending(detail::asset::PendingPatch patch);

    // After merging `patch`: what it may have changed is read again on first
    // use, what reads none of the members it sets stays.
    template<class Patch> void forgetDerived(const Patch &patch)
    {
        if (patch.contains(detail::asset::kLocation))
            hasPosition.reset();
        if (OnUse *made = onUseIfMade())
            made->forget(patch);
    }

private:
    OnUse &madeOnUse() const { return *std::launder(reinterpret_cast<OnUse *>(onUseRoom)); }
    // From the members, or a copy of another record's.
    template<class From> void makeOnUse(const From &from) const
    {
        new (static_cast<void *>(onUseRoom)) OnUse(from);
        onUseMade = true;
    }
};

template<class Patch> void LiveMapAsset::Data::OnUse::forget(const Patch &patch)
{
    if (patch.contains(detail::asset::kLocation)) {
        receivedAt.reset();
        recordTime.reset();
        lastUpdated.reset();
    }
    if (patch.contains(detail::asset::kLocation) || patch.contains(detail::asset::kBeacons))
        mapPosition.reset();
    reportDerived.forget(patch);
    assetDerived.forget(patch);
    slots.forget(patch);
    if (patch.contains(detail::asset::kStatus))
        status.reset();
    if (patch.contains(detail::asset::kCategories))
        categoryIds.reset();
}
