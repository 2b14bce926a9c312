#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

struct LiveMapLiveUpdate;
struct LiveMapLiveValue;

namespace detail::asset {
class RecordBlocks;
}

// One member's value in 12 bytes: scalars as they are, text as a span of the
// reply the record was decoded from (or of the latest live update's text) or
// as one of the record's own strings, objects and arrays as one of its own
// JSON values. A decoded record thus holds no string per member until
// something reads one. Packed: every record holds 28 of them, and the four
// bytes that aligning the number left unused came to a tenth of a record.
#pragma pack(push, 4)
struct LiveMapMemberValue
{
    enum class Kind : quint8 {
        undefined,
        null,
        boolean,
        integer,
        real,
        replyText,
        ownText,
        ownValue,
        // A span of the latest live update's text; only a report's members.
        liveText,
    };

    // The longest text a span holds; a longer one is a string of its own.
    static constexpr std::size_t kMaxSpan = 0xFFFF;

    Kind kind = Kind::undefined;
    bool truth = false;
    // Of a replyText or liveText, in bytes.
    quint16 length = 0;
    union {
        qint64 integer = 0;
        double real;
        // Of a replyText or liveText: where it starts in its text.
        quint32 offset;
        // Of an ownText or ownValue.
        quint32 index;
    };
};
#pragma pack(pop)
static_assert(sizeof(LiveMapMemberValue) == 12);

// The members of an asset that the fleet screens read for every asset on
// every frame (status, position, times, names, categories, power and signal
// readings), taken out of the asset's JSON in the pass that decodes it. The
// rest of the JSON is only turned into a QJsonObject when something asks for
// it.
class LiveMapAssetMembers
{
public:
    enum Slot {
        // Members of the asset.
        status,
        name,
        assetName,
        reference,
        assetReference,
        serialNumber,
        model,
        clientId,
        siteId,
        siteName,
        clientName,
        mobility,
        readerCapable,
        readerHasHistory,
        // Members of its "location" object.
        latitude,
        longitude,
        heading,
        speed,
        receiveTime,
        recordTime,
        recordTimeDevice,
        output1Status,
        externalVoltage,
        batteryVoltage,
        cellularQuality,
        satellites,
        fixStatus,
        slotCount
    };

    LiveMapAssetMembers() = default;
    // For the decoder: texts are then spans of `reply`, and the shared part
    // lies in the current block of `blocks`.
    LiveMapAssetMembers(const QByteArray &reply, detail::asset::RecordBlocks &blocks);

    bool locationIsObject = false;
    bool locationHasIgnition = false;
    bool locationHasMovement = false;
    // "bluetooth_beacons" is a non-empty array.
    bool mayHaveBeacons = false;
    // "last_prestart" is an object, "service_reminders" an array: only then
    // can the asset count under a pre-start or service status, and the
    // status filters need not build its JSON to know.
    bool prestartIsObject = false;
    bool hasServiceReminders = false;
    // "status" is an array; its slot then holds the first element (undefined
    // when there is none): nothing reads the rest.
    bool statusIsArray = false;

    // "categories": of each element, the element itself or, of an object,
    // its "id" (undefined without one); empty when the member is no array.
    // Grouping and filtering by category read them for every asset.
    const QList<QJsonValue> &categoryIdValues() const;
    void setCategoryIdValues(QList<QJsonValue> values);
    static QList<QJsonValue> categoryIdValuesOf(const QJsonValue &categories);

    // The text of "bluetooth_beacons" in the reply, when the decoder found
    // a non-empty array there: the beacons are read from it alone, without
    // the asset's whole JSON, while the record is as its reply had it.
    void setBeaconsText(std::string_view text);
    std::optional<QByteArrayView> beaconsText() const;

    LiveMapMemberValue::Kind kind(Slot slot) const { return value(slot).kind; }
    // Missing or null.
    bool isAbsent(Slot slot) const;
    // The text, when the value is a string. A reply's text is made a string
    // on each read and kept nowhere: the record keeps its reply anyway, and
    // a string of its own for every text once read came to a fifth of what
    // a record held.
    std::optional<QString> text(Slot slot) const;
    // The UTF-8 of a text that is still a span of the reply or of the latest
    // live update, without escapes.
    std::optional<std::string_view> replyText(Slot slot) const;
    QJsonValue json(Slot slot) const;
    // Whether the member holds the same value in `other`, told without
    // making a string of a reply's text: texts compare as their UTF-8,
    // numbers bit for bit. False for values of two kinds, even a number and
    // a text of its digits.
    bool sameValue(Slot slot, const LiveMapAssetMembers &other) const;
    // detail::jsonNumber() of the member, without a QJsonValue for a number.
    std::optional<double> number(Slot slot) const;
    // The value when it is a boolean, else nullopt.
    std::optional<bool> boolean(Slot slot) const;

    // For the decoder; inline, as it sets every member of every asset.
    // Back to absent, without the QJsonValue that set() takes.
    void clear(Slot slot) { reset(slot); }
    void setNull(Slot slot) { reset(slot).kind = LiveMapMemberValue::Kind::null; }
    void setBoolean(Slot slot, bool truth);
    void setInteger(Slot slot, qint64 integer);
    void setReal(Slot slot, double real);
    // `text` lies inside the reply and holds no escapes.
    void setReplyText(Slot slot, std::string_view text);
    void setText(Slot slot, QString text);
    void set(Slot slot, const QJsonValue &value);
    // Takes "status" in any form.
    void setStatus(const QJsonValue &status);

    // The UTF-8 text as a string, shared with the other records that hold
    // the same text where the thread made it lately.
    static QString sharedText(std::string_view utf8);

    static std::optional<Slot> assetSlot(std::string_view key);
    static std::optional<Slot> locationSlot(std::string_view key);

    // The same members read from an asset already in Qt's form.
    static LiveMapAssetMembers of(const QJsonObject &asset);
    // As if there were no "location" member.
    void clearLocation();
    // Takes the "location" member (any kind) as the latest report.
    void takeLocation(const QJsonValue &location);
    // After `patch` was merged into `asset`: takes again the members it named.
    void update(const QJsonObject &asset, const QJsonObject &patch);
    // The two status flags above, as `key` holding `value` sets them.
    void takeStatusExtra(QStringView key, const QJsonValue &value);
    // The members as merging `patch` into the asset leaves them, taken
    // without the merged asset; false, taking nothing, when a member it
    // keeps is an object, which a merge would combine with the asset's own.
    bool takePatch(const QJsonObject &patch);
    // The same for a regular live update (see LiveMapLiveUpdate), without
    // its "location" and "status" unless `withReport`; with the record time
    // for the device time where `deviceTimeFromRecordTime`. The update's
    // text and shape become the latest live update's, which the report's
    // texts then view: the stream sends new times with every report, and a
    // string of their own for each would cost more than the rest of the
    // merge. Their former text is written over where nothing else holds it.
    void takeLiveUpdate(const LiveMapLiveUpdate &update, bool withReport,
                        bool deviceTimeFromRecordTime);
    // The latest live update's text and shape, and the buffer that holds
    // both, which a merge the record's JSON has not had yet may keep.
    QByteArrayView liveUpdateText() const { return QByteArrayView(m_live).first(m_liveTextSize); }
    QByteArrayView liveUpdateShape() const { return QByteArrayView(m_live).sliced(m_liveTextSize); }
    const QByteArray &liveUpdateBuffer() const { return m_live; }
    qsizetype liveUpdateTextSize() const { return m_liveTextSize; }

private:
    // The members a stream report sets: the status and the location's.
    static constexpr int kReportSlots = 1 + slotCount - latitude;
    static bool isReportSlot(Slot slot) { return slot == status || slot >= latitude; }
    static int reportIndex(Slot slot) { return slot == status ? 0 : 1 + slot - latitude; }
    // The other slots lie between the status and the location's.
    static_assert(status == 0);
    static std::size_t sharedIndex(Slot slot) { return std::size_t(slot) - 1; }

    using OwnText = std::pair<Slot, QString>;

    // The asset's other members, which the stream seldom sets, with the reply
    // that their texts lie in and what is kept in values of its own: shared
    // by copies of the members until one of them is changed.
    struct Shared
    {
        // Indexed by sharedIndex().
        std::array<LiveMapMemberValue, latitude - 1> values;
        QByteArray reply;
        std::vector<OwnText> texts;
        // Objects and arrays, of any slot.
        std::vector<std::pair<Slot, QJsonValue>> others;
        QList<QJsonValue> categoryIds;
        // Of "bluetooth_beacons" in `reply`; no text when empty.
        quint32 beaconsOffset = 0;
        quint32 beaconsLength = 0;
    };

    // Reading a reply's text turns it into one of the own texts, in place:
    // copies that share the value read the same text.
    LiveMapMemberValue &value(Slot slot) const;
    // The slot's value for a new one, no longer shared with another copy.
    LiveMapMemberValue &reset(Slot slot)
    {
        LiveMapMemberValue &value = isReportSlot(slot) ? m_report[reportIndex(slot)]
                                                       : ownShared().values[sharedIndex(slot)];
        value = {};
        return value;
    }
    Shared &ownShared()
    {
        if (m_shared && m_shared.use_count() == 1)
            return *m_shared;
        return copyShared();
    }
    Shared &copyShared();
    const QString &ownText(Slot slot, quint32 index) const;
    // The index of the slot's own text, now `text`.
    quint32 addOwnText(Slot slot, QString text) const;
    // A stream's value of a report slot: text that lies in `updateText`
    // becomes a span of it in the latest live update's text.
    void setLiveReportValue(Slot slot, const LiveMapLiveValue &value, QByteArrayView updateText);
    // Text as the record's own string, written over the slot's former one
    // when nothing else holds that: the stream sets the same texts again
    // and again.
    void setLiveValue(Slot slot, const LiveMapLiveValue &value);
    // The latest live update's text becomes `update`'s; the report's texts
    // that view the former and that `keep` names become strings of their own.
    void takeLiveText(const LiveMapLiveUpdate &update, quint32 keep);

    mutable std::array<LiveMapMemberValue, kReportSlots> m_report;
    // Shared by copies: the stream's merges copy the members of a record
    // that a screen holds, and seldom change these.
    mutable QList<OwnText> m_reportTexts;
    std::shared_ptr<Shared> m_shared;
    QByteArray m_live;
    qsizetype m_liveTextSize = 0;
};

namespace detail {

template<class Word> Word wordAt(const char *text, std::size_t at)
{
    Word word;
    std::memcpy(&word, text + at, sizeof word);
    return word;
}

// With the length known at compile time, the comparison is a few compares
// of whole words, the last of which may overlap the one before, and needs
// no call: the decoders compare every key of every asset.
template<std::size_t N> bool equalsLiteral(std::string_view key, const char (&name)[N])
{
    constexpr std::size_t size = N - 1;
    if (key.size() != size)
        return false;
    const char *text = key.data();
    if constexpr (size < sizeof(quint32)) {
        return std::memcmp(text, name, size) == 0;
    } else if constexpr (size < sizeof(quint64)) {
        return wordAt<quint32>(text, 0) == wordAt<quint32>(name, 0)
            && wordAt<quint32>(text, size - 4) == wordAt<quint32>(name, size - 4);
    } else {
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
            if (wordAt<quint64>(text, at) != wordAt<quint64>(name, at))
                return false;
        }
        return size % 8 == 0 || wordAt<quint64>(text, size - 8) == wordAt<quint64>(name, size - 8);
    }
}

} // namespace detail

inline void LiveMapAssetMembers::setBoolean(Slot slot, bool truth)
{
    LiveMapMemberValue &value = reset(slot);
    value.kind = LiveMapMemberValue::Kind::boolean;
    value.truth = truth;
}

inline void LiveMapAssetMembers::setInteger(Slot slot, qint64 integer)
{
    LiveMapMemberValue &value = reset(slot);
    value.kind = LiveMapMemberValue::Kind::integer;
    value.integer = integer;
}

inline void LiveMapAssetMembers::setReal(Slot slot, double real)
{
    LiveMapMemberValue &value = reset(slot);
    value.kind = LiveMapMemberValue::Kind::real;
    value.real = real;
}

inline void LiveMapAssetMembers::setReplyText(Slot slot, std::string_view text)
{
    if (text.size() > LiveMapMemberValue::kMaxSpan) {
        setText(slot, QString::fromUtf8(text.data(), qsizetype(text.size())));
        return;
    }
    LiveMapMemberValue &value = reset(slot);
    value.kind = LiveMapMemberValue::Kind::replyText;
    value.offset = quint32(text.data() - m_shared->reply.constData());
    value.length = quint16(text.size());
}

// The decoder looks up every key of every asset, and most keys are no member
// it keeps: their length alone says so.
inline std::optional<LiveMapAssetMembers::Slot> LiveMapAssetMembers::assetSlot(std::string_view key)
{
    switch (key.size()) {
    case 4:
        if (detail::equalsLiteral(key, "name"))
            return name;
        break;
    case 5:
        if (detail::equalsLiteral(key, "model"))
            return model;
        break;
    case 6:
        if (detail::equalsLiteral(key, "status"))
            return status;
        break;
    case 7:
        if (detail::equalsLiteral(key, "site_id"))
            return siteId;
        break;
    case 8:
        if (detail::equalsLiteral(key, "mobility"))
            return mobility;
        break;
    case 9:
        if (detail::equalsLiteral(key, "reference"))
            return reference;
        if (detail::equalsLiteral(key, "client_id"))
            return clientId;
        if (detail::equalsLiteral(key, "site_name"))
            return siteName;
        break;
    case 10:
        if (detail::equalsLiteral(key, "asset_name"))
            return assetName;
        break;
    case 11:
        if (detail::equalsLiteral(key, "client_name"))
            return clientName;
        break;
    case 13:
        if (detail::equalsLiteral(key, "serial_number"))
            return serialNumber;
        break;
    case 15:
        if (detail::equalsLiteral(key, "asset_reference"))
            return assetReference;
        break;
    case 24:
        if (detail::equalsLiteral(key, "bluetooth_reader_capable"))
            return readerCapable;
        break;
    case 28:
        if (detail::equalsLiteral(key, "bluetooth_reader_has_history"))
            return readerHasHistory;
        break;
    default:
        break;
    }
    return std::nullopt;
}

inline std::optional<LiveMapAssetMembers::Slot>
LiveMapAssetMembers::locationSlot(std::string_view key)
{
    switch (key.size()) {
    case 5:
        if (detail::equalsLiteral(key, "speed"))
            return speed;
        break;
    case 7:
        if (detail::equalsLiteral(key, "heading"))
            return heading;
        break;
    case 8:
        if (detail::equalsLiteral(key, "latitude"))
            return latitude;
        break;
    case 9:
        if (detail::equalsLiteral(key, "longitude"))
            return longitude;
        break;
    case 10:
        if (detail::equalsLiteral(key, "satellites"))
            return satellites;
        if (detail::equalsLiteral(key, "fix_status"))
            return fixStatus;
        break;
    case 11:
        if (detail::equalsLiteral(key, "record_time"))
            return recordTime;
        break;
    case 12:
        if (detail::equalsLiteral(key, "receive_time"))
            return receiveTime;
        break;
    case 15:
        if (detail::equalsLiteral(key, "output_1_status"))
            return output1Status;
        if (detail::equalsLiteral(key, "battery_voltage"))
            return batteryVoltage;
        break;
    case 16:
        if (detail::equalsLiteral(key, "external_voltage"))
            return externalVoltage;
        if (detail::equalsLiteral(key, "cellular_quality"))
            return cellularQuality;
        break;
    case 18:
        if (detail::equalsLiteral(key, "record_time_device"))
            return recordTimeDevice;
        break;
    default:
        break;
    }
    return std::nullopt;
}
