#include "app/platform_data/live_map_live_update.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_socket.h"

#include <QJsonDocument>

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <variant>

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;
using Slot = LiveMapAssetMembers::Slot;
using Kind = LiveMapLiveValue::Kind;

// What a shape says of each key: a value, an object whose keys follow up to
// its end mark, or that end mark.
constexpr char kValueKey = 'v';
constexpr char kObjectKey = 'o';
constexpr char kObjectEnd = 'e';

// The stream's own parser: a merge may read a reply while a message is read.
od::parser &streamParser()
{
    thread_local od::parser parser;
    return parser;
}

bool isScalarJson(od::json_type type)
{
    return type != od::json_type::object && type != od::json_type::array;
}

bool equals(std::string_view key, QLatin1StringView name)
{
    return key.size() == std::size_t(name.size())
        && std::memcmp(key.data(), name.data(), key.size()) == 0;
}

// Nesting levels of an entry's members: the message is the first level.
constexpr int kEntryMemberDepth = 3;
constexpr int kLocationMemberDepth = 4;

// Where an entry's views lead: the message's own bytes, or what the read
// keeps beside them.
class EntryStore
{
public:
    EntryStore(const QByteArray &text, detail::LiveUpdateEntries &out)
        : m_text(text.constData(), std::size_t(text.size()))
        , m_out(out)
    { }

    // `text`, viewed where it outlives the parser's next document.
    std::string_view kept(std::string_view text)
    {
        if (text.data() >= m_text.data()
            && text.data() + text.size() <= m_text.data() + m_text.size())
            return text;
        // Unescaped text is never longer than its escaped form: with room
        // for the whole message, views into the buffer stay put.
        if (m_out.unescaped.capacity() < m_text.size())
            m_out.unescaped.reserve(m_text.size());
        const std::size_t at = m_out.unescaped.size();
        m_out.unescaped.append(text);
        return std::string_view(m_out.unescaped).substr(at, text.size());
    }

    detail::LiveUpdateEntries &out() { return m_out; }
    std::size_t messageSize() const { return m_text.size(); }

private:
    std::string_view m_text;
    detail::LiveUpdateEntries &m_out;
};

// Reads one entry of a message into an update, checking whatever it skips as
// the message's check would. Made for each entry, so that the update starts
// as declared without being cleared byte by byte; its shape is appended to
// the message's shapes, and viewed once they are complete.
class UpdateWalk
{
public:
    // Where an entry's keys, values and shape lie among the message's.
    struct Ranges
    {
        std::size_t keyStart = 0;
        std::size_t valueStart = 0;
        std::size_t shapeStart = 0;
        std::size_t shapeSize = 0;
        // The shape says nothing: too deep to compare.
        bool deep = false;
    };

    explicit UpdateWalk(EntryStore &store)
        : m_store(store)
        , m_keys(store.out().keys)
        , m_values(store.out().values)
        , m_shape(store.out().shapes)
    {
        m_ranges.keyStart = m_keys.size();
        m_ranges.valueStart = m_values.size();
        m_ranges.shapeStart = m_shape.size();
    }

    LiveMapLiveUpdate update;

    error_code entry(od::value value, od::document &document)
    {
        const char *start = nullptr;
        SIMDJSON_TRY(value.current_location().get(start));
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(detail::readJsonKey(field, key));
            key = m_store.kept(key);
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            const auto keys = m_keys.cbegin() + std::ptrdiff_t(m_ranges.keyStart);
            if (std::find(keys, m_keys.cend(), key) != m_keys.cend())
                update.irregular = true;
            m_keys.push_back(key);
            SIMDJSON_TRY(topMember(key, member));
        }
        const char *next = nullptr;
        SIMDJSON_TRY(document.current_location().get(next));
        update.text = QByteArrayView(start, next - start);
        m_ranges.shapeSize = m_shape.size() - m_ranges.shapeStart;
        m_ranges.deep = m_deep;
        return SUCCESS;
    }

    const Ranges &ranges() const { return m_ranges; }

private:
    void addKey(char kind, std::string_view key)
    {
        const auto size = quint32(key.size());
        m_shape.push_back(kind);
        m_shape.append(reinterpret_cast<const char *>(&size), sizeof size);
        m_shape.append(key);
    }

    error_code readValue(od::value value, od::json_type type, LiveMapLiveValue &out)
    {
        out = {};
        switch (type) {
        case od::json_type::string: {
            out.kind = Kind::text;
            bool plain = false;
            SIMDJSON_TRY(detail::readJsonText(value, out.text, plain));
            if (!plain)
                out.text = m_store.kept(out.text);
            return SUCCESS;
        }
        case od::json_type::number: {
            std::variant<qint64, double> number;
            SIMDJSON_TRY(detail::readJsonNumber(value, number));
            if (const qint64 *integer = std::get_if<qint64>(&number)) {
                out.kind = Kind::integer;
                out.integer = *integer;
            } else {
                out.kind = Kind::real;
                out.real = std::get<double>(number);
            }
            return SUCCESS;
        }
        case od::json_type::boolean:
            out.kind = Kind::boolean;
            return value.get_bool().get(out.truth);
        case od::json_type::null:
            return detail::readJsonNull(value);
        default:
            return simdjson::INCORRECT_TYPE;
        }
    }

    error_code topMember(std::string_view key, od::value value)
    {
        od::json_type type {};
        SIMDJSON_TRY(value.type().get(type));
        if (key == "location")
            return location(key, value, type);
        addKey(kValueKey, key);
        if (key == "status")
            return status(value, type);
        if (key == "bluetooth_beacons")
            return beacons(value, type);
        if (key == "categories") {
            update.irregular = true;
            return detail::validateJsonValue(value, kEntryMemberDepth);
        }
        if (key == "last_prestart")
            update.prestartIsObject = type == od::json_type::object;
        else if (key == "service_reminders")
            update.hasServiceReminders = type == od::json_type::array;
        if (const std::optional<Slot> slot = LiveMapAssetMembers::assetSlot(key))
            return kept(*slot, value, type, kEntryMemberDepth);
        m_deep = m_deep || type == od::json_type::object;
        return detail::validateJsonValue(value, kEntryMemberDepth);
    }

    error_code kept(Slot slot, od::value value, od::json_type type, int depth)
    {
        if (!isScalarJson(type)) {
            update.irregular = true;
            return detail::validateJsonValue(value, depth);
        }
        LiveMapLiveValue read;
        SIMDJSON_TRY(readValue(value, type, read));
        m_values.push_back({slot, read});
        return SUCCESS;
    }

    error_code location(std::string_view key, od::value value, od::json_type type)
    {
        if (type != od::json_type::object) {
            update.location = LiveMapLiveUpdate::Location::other;
            update.irregular = true;
            addKey(kValueKey, key);
            return detail::validateJsonValue(value, kEntryMemberDepth);
        }
        update.location = LiveMapLiveUpdate::Location::object;
        addKey(kObjectKey, key);
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view name;
            SIMDJSON_TRY(detail::readJsonKey(field, name));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            od::json_type memberType {};
            SIMDJSON_TRY(member.type().get(memberType));
            addKey(kValueKey, name);
            m_deep = m_deep || memberType == od::json_type::object;
            if (name == "ignition_input_status")
                update.locationHasIgnition = true;
            else if (name == "movement_trip_status")
                update.locationHasMovement = true;
            else if (name == "record_time_device")
                update.locationHasRecordTimeDevice = true;
            else if (name == "receive_time")
                update.locationHasReceiveTime = true;
            const std::optional<Slot> slot = LiveMapAssetMembers::locationSlot(name);
            SIMDJSON_TRY(slot ? kept(*slot, member, memberType, kLocationMemberDepth)
                              : detail::validateJsonValue(member, kLocationMemberDepth));
        }
        m_shape.push_back(kObjectEnd);
        return SUCCESS;
    }

    error_code status(od::value value, od::json_type type)
    {
        update.setsStatus = true;
        if (type != od::json_type::array) {
            if (!isScalarJson(type)) {
                update.irregular = true;
                return detail::validateJsonValue(value, kEntryMemberDepth);
            }
            update.status.emplace();
            return readValue(value, type, *update.status);
        }
        update.statusIsArray = true;
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            od::json_type itemType {};
            SIMDJSON_TRY(item.type().get(itemType));
            // Only the first element counts.
            if (update.status || update.irregular) {
                SIMDJSON_TRY(detail::validateJsonValue(item, kLocationMemberDepth));
                continue;
            }
            if (!isScalarJson(itemType)) {
                update.irregular = true;
                SIMDJSON_TRY(detail::validateJsonValue(item, kLocationMemberDepth));
                continue;
            }
            update.status.emplace();
            SIMDJSON_TRY(readValue(item, itemType, *update.status));
        }
        return SUCCESS;
    }

    error_code beacons(od::value value, od::json_type type)
    {
        update.beaconsNonEmpty = false;
        if (type != od::json_type::array)
            return detail::validateJsonValue(value, kEntryMemberDepth);
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            update.beaconsNonEmpty = true;
            SIMDJSON_TRY(detail::validateJsonValue(item, kLocationMemberDepth));
        }
        return SUCCESS;
    }

    EntryStore &m_store;
    std::vector<std::string_view> &m_keys;
    std::vector<std::pair<Slot, LiveMapLiveValue>> &m_values;
    std::string &m_shape;
    Ranges m_ranges;
    bool m_deep = false;
};

// Nothing but the end of the text after the top-level value.
bool atEnd(od::document &document)
{
    const char *trailing = nullptr;
    return document.current_location().get(trailing) != SUCCESS;
}

// Points the entries at their keys, values and shapes, which no longer move.
void viewRanges(detail::LiveUpdateEntries &out, const std::vector<UpdateWalk::Ranges> &ranges)
{
    const std::string_view shapes(out.shapes);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const UpdateWalk::Ranges &range = ranges[i];
        const UpdateWalk::Ranges *next = i + 1 < ranges.size() ? &ranges[i + 1] : nullptr;
        LiveMapLiveUpdate &update = out.entries[i].second;
        update.keys = std::span(out.keys).subspan(
            range.keyStart, (next ? next->keyStart : out.keys.size()) - range.keyStart);
        update.values
            = std::span(out.values)
                  .subspan(range.valueStart,
                           (next ? next->valueStart : out.values.size()) - range.valueStart);
        if (!range.deep) {
            const std::string_view shape = shapes.substr(range.shapeStart, range.shapeSize);
            update.shape = QByteArrayView(shape.data(), qsizetype(shape.size()));
        }
    }
}

// Room for as many entries as the first, in a message of `messageSize`
// bytes, holds: the stream's entries are much alike, and the buffers then
// grow once rather than a dozen times.
void reserveLike(detail::LiveUpdateEntries &out, std::vector<UpdateWalk::Ranges> &ranges,
                 std::size_t messageSize)
{
    const std::size_t entrySize = std::max<std::size_t>(1, out.entries.front().second.text.size());
    const std::size_t count = messageSize / entrySize + 1;
    out.entries.reserve(count);
    ranges.reserve(count);
    out.keys.reserve(count * out.keys.size());
    out.values.reserve(count * out.values.size());
    out.shapes.reserve(count * out.shapes.size());
}

error_code readEntries(od::document &document, EntryStore &store, detail::LiveUpdateEntries &out)
{
    od::object message;
    SIMDJSON_TRY(document.get_object().get(message));
    // Kept from one message to the next, as the parser is; nothing read
    // here reads another message meanwhile.
    thread_local std::vector<UpdateWalk::Ranges> ranges;
    ranges.clear();
    for (auto field : message) {
        std::string_view id;
        SIMDJSON_TRY(detail::readJsonKey(field, id));
        od::value value;
        SIMDJSON_TRY(field.value().get(value));
        od::json_type type {};
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::object) {
            SIMDJSON_TRY(detail::validateJsonValue(value, 2));
            continue;
        }
        UpdateWalk walk(store);
        SIMDJSON_TRY(walk.entry(value, document));
        out.entries.emplace_back(store.kept(id), walk.update);
        ranges.push_back(walk.ranges());
        if (out.entries.size() == 1)
            reserveLike(out, ranges, store.messageSize());
    }
    viewRanges(out, ranges);
    return SUCCESS;
}

detail::LiveMessageCheck readMessage(od::parser &parser, const QByteArray &text,
                                     detail::LiveUpdateEntries &out)
{
    using detail::LiveMessageCheck;
    od::document document;
    od::json_type type {};
    if (parser.iterate(text.constData(), std::size_t(text.size()), std::size_t(text.capacity()))
            .get(document)
        || document.type().get(type))
        return LiveMessageCheck::notJson;
    if (type == od::json_type::object) {
        EntryStore store(text, out);
        if (readEntries(document, store, out) || !atEnd(document))
            return LiveMessageCheck::notJson;
        return LiveMessageCheck::object;
    }
    // Qt takes no scalar at the top; an array is JSON, but no message.
    od::value value;
    if (type != od::json_type::array || document.get_value().get(value)
        || detail::validateJsonValue(value, 1) || !atEnd(document))
        return LiveMessageCheck::notJson;
    return LiveMessageCheck::notObject;
}

} // namespace

QJsonValue LiveMapLiveValue::json() const
{
    switch (kind) {
    case Kind::null:
        return QJsonValue(QJsonValue::Null);
    case Kind::boolean:
        return truth;
    case Kind::integer:
        return integer;
    case Kind::real:
        return real;
    case Kind::text:
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return {};
}

bool LiveMapLiveUpdate::contains(QLatin1StringView key) const
{
    return std::any_of(keys.begin(), keys.end(),
                       [key](std::string_view set) { return equals(set, key); });
}

const LiveMapLiveValue *LiveMapLiveUpdate::locationValue(Slot slot) const
{
    // The last of repeated keys counts, as in Qt's form.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it->first == slot)
            return &it->second;
    }
    return nullptr;
}

QJsonObject LiveMapLiveUpdate::object() const
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size())).object();
}

bool sameShape(QByteArrayView newer, QByteArrayView older)
{
    return !newer.isEmpty() && newer == older;
}

namespace detail {

void LiveUpdateEntries::clear()
{
    entries.clear();
    keys.clear();
    values.clear();
    shapes.clear();
    unescaped.clear();
}

LiveMessageCheck readLiveMessage(const QByteArray &text, LiveUpdateEntries &out)
{
    return readMessage(streamParser(), text, out);
}

void readLiveUpdates(const LiveMapMessage &message, const LiveUpdateVisitor &visit)
{
    if (!message.updates())
        throw LiveMapFormatException(QStringLiteral("Unexpected live map message."));
    for (const auto &[id, update] : message.updates()->entries)
        visit(id, update);
}

void readLiveUpdate(const QJsonObject &update,
                    const std::function<void(const LiveMapLiveUpdate &)> &visit)
{
    QByteArray text = QByteArrayLiteral("{\"\":");
    text += QJsonDocument(update).toJson(QJsonDocument::Compact);
    text += '}';
    // Its own parser: a merge of this kind may run while a message is read.
    od::parser parser;
    const QByteArray padded = paddedJsonText(text);
    LiveUpdateEntries read;
    if (readMessage(parser, padded, read) != LiveMessageCheck::object)
        throw LiveMapFormatException(QStringLiteral("Unexpected live map message."));
    for (const auto &entry : read.entries)
        visit(entry.second);
}

} // namespace detail
