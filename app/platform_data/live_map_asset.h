#pragma once

#include "app/platform_data/counted_pointer.h"
#include "app/platform_data/live_map_asset_members.h"
#include "app/platform_data/live_map_record_blocks.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_position.h"
#include "app/platform_data/sort_text_prefix.h"
#include "app/platform_data/tagged_tool.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <utility>

struct LiveMapLiveUpdate;

// One asset of the fleet as the platform describes it. The record keeps the
// platform's JSON as it came and derives what screens need from it on first
// use, so that thousands of assets can be filtered, sorted and searched on
// every frame. Copies are cheap and share the JSON and the derived values
// until one of them is merged into: the live stream changes records in place,
// and a merge forgets only what it may have changed.
class LiveMapAsset
{
public:
    static LiveMapAsset fromJson(QString assetId, QJsonObject json);

    // Asks the processor for the record's data ahead of a merge or read
    // that is soon to come: a fleet's records lie all over memory, and a
    // stream message names dozens of them at once.
    void prefetch() const;
    // The same for the reply's texts of the id, the status and the receive
    // time, which a fleet's load reads first: a reply lies over a hundred
    // megabytes, and each record's texts a page apart. Reads the record's
    // data, best asked for by prefetch() a few records earlier.
    void prefetchTexts() const;

    // The key of the fleet map; not read from the JSON.
    const QString &id() const;
    // The same as UTF-8: a view of the record's reply, valid while the
    // record lives, where the record still holds the id as its reply had it,
    // else `scratch` made from the id. A fleet's every id is read so on a
    // load, and a string of its own for each cost more than the reading.
    QByteArrayView idUtf8(QByteArray &scratch) const;
    // Whether both have the same id, compared as the replies' bytes where
    // both hold them, without making the ids.
    bool hasIdOf(const LiveMapAsset &other) const;
    // The id's UTF-8 as a key of a hash or set: a view of the record's reply
    // where it holds the id so, valid while the record lives, else made from
    // the id. Keys of a fleet's every record made as strings would stay with
    // the records.
    QByteArray idKey() const;
    // Whether both are copies of one record that nothing merged into since:
    // a merge into a record another copy shares gives it data of its own.
    bool sharesDataWith(const LiveMapAsset &other) const { return d == other.d; }
    // The id's start packed for sorts, made once: sorts break their ties by
    // id, and reading each id's text again costs them more than the rest.
    const SortTextPrefix &idSortPrefix() const;
    // Built on first use for records decoded from text.
    const QJsonObject &json() const;
    // One member of the JSON, without keeping the whole JSON where the
    // record has not made it yet: a reader of one member of every record of
    // a fleet would hold each record twice.
    QJsonValue memberOnce(QLatin1String key) const;
    // For "ignition_input_status" and "movement_trip_status", when the latest
    // location report contained them: that report's device time.
    QMap<QString, std::optional<QDateTime>> activityObservationTimes() const;

    // Derived once per record.
    const std::optional<QJsonObject> &location() const;
    // Read from the members on every call, as fast as a value kept: kept,
    // they made a part of its own for every record that a marker's arrow or
    // a column read, a fifth of the record.
    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    std::optional<double> heading() const;
    std::optional<double> speed() const;
    // When the platform received the latest report.
    const std::optional<QDateTime> &lastUpdated() const;
    // When the device recorded it.
    const std::optional<QDateTime> &recordTime() const;
    bool hasPosition() const;
    const QStringList &categoryIds() const;
    const QList<TaggedTool> &bluetoothBeacons() const;
    // The receiver that heard one of the beacons last, and the beacon whose
    // position is the newest (one of bluetoothBeacons(), null without one).
    std::optional<ToolReader> latestBeaconReader() const;
    const TaggedTool *locatedBeacon() const;
    // The asset's own position, else its located beacon's.
    const std::optional<MapPosition> &mapPosition() const;
    bool hasMapPosition() const { return mapPosition().has_value(); }

    // Read from the JSON on every call.
    QString statusCode() const;
    LiveMapStatus status() const;
    std::optional<QString> clientId() const;
    std::optional<QString> siteId() const;
    // "site_name" in its text form where it is present and not null.
    std::optional<QString> siteName() const;
    QString clientName() const;
    QString serialNumber() const;
    QString name() const;
    QString reference() const;
    std::optional<QString> address() const;
    std::optional<QString> imageUrl() const;
    bool bluetoothReaderCapable() const;
    bool bluetoothReaderHasHistory() const;
    bool bluetoothOnly() const;
    // Whether "last_prestart" is an object or "service_reminders" a list:
    // without either no pre-start or service status applies, which the
    // status filters learn without building the JSON.
    bool mayHaveStatusExtras() const;

    // Deep merge of a partial asset JSON: objects merge member by member,
    // anything else (null included) replaces.
    LiveMapAsset merge(const QJsonObject &patch) const;
    void mergeInPlace(const QJsonObject &patch);
    // Merges one asset's entry of a live-stream message. A report older than
    // the one held changes everything but "location" and "status". The
    // update's times are read once and become the record's.
    void mergeLiveUpdateInPlace(const QJsonObject &update);
    // The same for an entry read from the stream's text: its members go
    // straight into the record, its text waits until the JSON is read.
    void mergeLiveUpdateInPlace(const LiveMapLiveUpdate &update);

    // How old the last report is when trip and pre-start statuses fall back.
    static constexpr std::chrono::milliseconds kStatusFallbackAge = std::chrono::minutes(10);
    // The status to show at `now`: trip and pre-start statuses fall back once
    // the last report is ten minutes old.
    LiveMapStatus effectiveStatus(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // This record when its status still holds at `now`, else one whose
    // "status" carries the effective status's code and colour.
    LiveMapAsset demoteStale(const QDateTime &now) const;
    void demoteStaleInPlace(const QDateTime &now);

    // The query trimmed, lower-cased and split at whitespace.
    static QStringList searchTerms(const QString &query);
    // Every term is in the asset's own searchable text, or in that text
    // followed by the names the caller shows for it.
    bool matchesSearchTerms(const QStringList &terms, const QStringList &categoryNames = {},
                            const std::optional<QString> &clientName = {},
                            const std::optional<QString> &customerName = {},
                            const std::optional<QString> &siteName = {}) const;
    // The asset's searchable text, lower case.
    const QString &searchText() const;

    // A member the record keeps at hand, as its JSON holds it (undefined
    // when missing), read without the JSON; location slots read the latest
    // report's members.
    QJsonValue memberValue(LiveMapAssetMembers::Slot slot) const;
    // Whether both hold the same values of these members (see
    // LiveMapAssetMembers::sameValue()), told without reading their texts:
    // what is read from them alone is then the same in both.
    bool sameMembers(std::span<const LiveMapAssetMembers::Slot> slots,
                     const LiveMapAsset &other) const;

    // What other parts of the fleet derive from a record (its telemetry
    // summary, its gauge readings) lives with the record: made once on first
    // use and shared by its copies. A merge forgets it, unless its maker
    // named the only members it reads (`sources`) and the patch sets none of
    // them: the stream's reports then leave what reads no location alone.
    enum class DerivedSlot {
        fleetTelemetry,
        gaugeReadings,
        fleetPanelFacts,
        fleetSortKeys,
        fleetFuel,
        statusExtras,
        assetSortKey,
        fleetAssetNames,
        fleetAssetOwnMembers,
        count
    };
    using DerivedSources = std::span<const QLatin1StringView>;
    // A derived value held with the members it reads, and counting the
    // copies of records that hold it.
    struct DerivedValue
    {
        DerivedSources sources;
        void (*destroy)(const DerivedValue *) = nullptr;
        mutable std::atomic<int> holders {1};

        static void release(const DerivedValue *value) { value->destroy(value); }
    };
    template<class T> struct DerivedHolder : DerivedValue
    {
        T value;
    };
    // One word per slot: every record has a slot for each derived value.
    using DerivedPointer = CountedPointer<const DerivedValue>;
    template<class T, class Make>
    const T &derived(DerivedSlot which, Make make, DerivedSources sources = {}) const
    {
        DerivedPointer &held = derivedSlot(which);
        if (!held) {
            // Braced: clang 14, which builds the fuzz targets, cannot
            // initialise an aggregate from parentheses.
            held = DerivedPointer(new DerivedHolder<T> {{sources, &destroyHolder<T>}, make()});
        }
        return static_cast<const DerivedHolder<T> &>(*held).value;
    }
    // The derived value when this record holds it already, else null.
    template<class T> const T *heldDerived(DerivedSlot which) const
    {
        const DerivedPointer &held = derivedSlot(which);
        return held ? &static_cast<const DerivedHolder<T> &>(*held).value : nullptr;
    }

private:
    friend class LiveMapAssetBuilder;
    using Slot = LiveMapAssetMembers::Slot;
    struct Data;
    struct ReportDerived;
    struct AssetDerived;
    explicit LiveMapAsset(std::shared_ptr<Data> data);

    // This record's own data, copied first when another record shares it.
    Data &detach();
    // The JSON, built if need be, as this record's own to change.
    QJsonObject &ownJson();
    // `patchDeviceTime()` gives the device time of the patch's location.
    template<class PatchDeviceTime>
    void applyPatch(const QJsonObject &patch, PatchDeviceTime patchDeviceTime);
    // The live merge of an update in Qt's form.
    void mergeLiveObject(const QJsonObject &update);
    // How a regular live update is merged: without its report when that
    // is older than the record's, with the record time standing in for a
    // missing device time.
    struct LiveMerge
    {
        bool withReport = true;
        bool deviceTimeFromRecordTime = false;
        std::optional<QDateTime> deviceTime;
    };
    void applyLiveUpdate(const LiveMapLiveUpdate &update, const LiveMerge &how);
    // The location's "receive_time".
    const std::optional<QDateTime> &receivedAt() const;

    QJsonValue member(QLatin1String key) const;
    const LiveMapAssetMembers &members() const;
    ReportDerived &reportCache() const;
    AssetDerived &assetCache() const;
    // The beacons' own text in the reply, while no merge has changed the
    // record.
    std::optional<QByteArrayView> beaconsReplyText() const;
    // The first of the two members that is present and not null.
    Slot firstPresent(Slot first, Slot second) const;
    // detail::jsonText() of the member, without a QJsonValue for text.
    QString slotText(Slot slot) const;
    std::optional<double> slotNumber(Slot slot) const;
    // detail::jsonUtcTime() of the member.
    std::optional<QDateTime> slotTime(Slot slot) const;
    const QString &lowerSearchBase() const;
    DerivedPointer &derivedSlot(DerivedSlot which) const;
    template<class T> static void destroyHolder(const DerivedValue *value)
    {
        delete static_cast<const DerivedHolder<T> *>(value);
    }

    std::shared_ptr<Data> d;
};

// For the reply decoders: the records of one reply, made in blocks of
// memory that they share, each filled in place as its asset is walked.
class LiveMapAssetBuilder
{
public:
    // `reply`: what the records' texts lie in.
    explicit LiveMapAssetBuilder(QByteArray reply);
    LiveMapAssetBuilder(const LiveMapAssetBuilder &) = delete;
    LiveMapAssetBuilder &operator=(const LiveMapAssetBuilder &) = delete;
    ~LiveMapAssetBuilder();

    // Starts a record with the id as UTF-8 inside the reply, made a QString
    // the first time it is read; its members, empty, for the decoder to fill.
    LiveMapAssetMembers &start(QByteArrayView assetId);
    LiveMapAssetMembers &start(QString assetId);
    // The record started last, whose JSON is `text`: a part of the reply
    // that the decoder has checked and took the members from.
    LiveMapAsset finish(QByteArrayView text);

private:
    QByteArray m_reply;
    detail::asset::RecordBlocks m_blocks;
    std::shared_ptr<LiveMapAsset::Data> m_record;
};

// The canonical text of a category id: integers (decimal, or hexadecimal
// after "0x") in plain decimal without leading zeros, whole decimal numbers
// as their integer, any other word as it is (trimmed). Nullopt for values
// that are not text or numbers, empty or longer than 200 characters, holding
// control characters, or negative, fractional or beyond 2^53 - 1.
std::optional<QString> normalizeMapCategoryId(const QJsonValue &value);
