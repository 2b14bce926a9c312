/*
 * Walks a live message once with simdjson and hands each asset entry to a visitor as a
 * LiveMapLiveUpdate. walkMessage() opens the message, and one UpdateWalk per entry collects its
 * keys, kept values, flags and a compact shape of its key order. An entry with content that the
 * walk does not take is marked irregular and the walk goes on; a parse error throws instead. The
 * text, shape and string values of an update are views into borrowed buffers, so a visitor has to
 * copy what it needs after the call.
 */
#include "app/live_map/live_map_live_update.h"

#include "app/live_map/live_map_exception.h"
#include "app/live_map/live_map_json_walk.h"
#include "app/live_map/live_map_socket.h"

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

bool isScalar(od::json_type type)
{
    return type != od::json_type::object && type != od::json_type::array;
}

bool equals(std::string_view key, QLatin1StringView name)
{
    // Sizes are compared first, so memcmp() never reads past the shorter text.
    return key.size() == std::size_t(name.size())
        && std::memcmp(key.data(), name.data(), key.size()) == 0;
}

error_code readValue(od::value value, od::json_type type, LiveMapLiveValue &out)
{
    // The null case below sets nothing in out, so this reset is what it returns. It also clears
    // whatever an earlier read left.
    out = {};
    switch (type) {
    case od::json_type::string:
        out.kind = Kind::text;
        return value.get_string().get(out.text);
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

// Reads one entry of a message into an update. Made for each entry, so that
// the update starts as declared without being cleared byte by byte; the
// shape's buffer is the message's, and keeps its room from one entry to the
// next.
class UpdateWalk
{
public:
    explicit UpdateWalk(std::string &shape)
        : m_shape(shape)
    {
        m_shape.clear();
    }

    LiveMapLiveUpdate update;

    error_code entry(od::value value, od::document &document)
    {
        // Taken before get_object() moves the parser into the entry; with the position after the
        // last field it bounds the entry's text.
        const char *start = nullptr;
        SIMDJSON_TRY(value.current_location().get(start));
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(detail::readJsonKey(field, key));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            // A repeated key is still walked, but the flags and lists gathered from both
            // occurrences may mix, so the update is marked irregular.
            if (std::find(update.keys.cbegin(), update.keys.cend(), key) != update.keys.cend())
                update.irregular = true;
            update.keys.append(key);
            SIMDJSON_TRY(topMember(key, member));
        }
        const char *next = nullptr;
        // The parser now stands on the token after the entry, a comma or the closing brace, so the
        // text may end in blanks.
        SIMDJSON_TRY(document.current_location().get(next));
        update.text = QByteArrayView(start, next - start);
        // The keys inside an unlisted object are not in the shape, so two such entries could look
        // alike without being so. An empty shape matches nothing in sameShape().
        update.shape = m_deep ? QByteArrayView() : QByteArrayView(m_shape);
        return SUCCESS;
    }

private:
    // Appends the mark, the key's length as four raw bytes and the key. The length keeps
    // neighbouring keys apart whatever bytes they hold. {"name": "A", "location": {"speed": 3}}
    // gives v 4 name, o 8 location, v 5 speed, e.
    void addKey(char kind, std::string_view key)
    {
        const auto size = quint32(key.size());
        m_shape.push_back(kind);
        m_shape.append(reinterpret_cast<const char *>(&size), sizeof size);
        m_shape.append(key);
    }

    error_code topMember(std::string_view key, od::value value)
    {
        od::json_type type {};
        SIMDJSON_TRY(value.type().get(type));
        // Comes before addKey() because location() writes its own mark, which depends on the
        // value's type.
        if (key == "location")
            return location(key, value, type);
        addKey(kValueKey, key);
        if (key == "status")
            return status(value, type);
        if (key == "bluetooth_beacons")
            return beacons(value, type);
        // The ids are not read here; the flag tells the visitor that the update does not cover
        // them.
        if (key == "categories") {
            update.irregular = true;
            return SUCCESS;
        }
        if (key == "last_prestart")
            update.prestartIsObject = type == od::json_type::object;
        else if (key == "service_reminders")
            update.hasServiceReminders = type == od::json_type::array;
        if (const std::optional<Slot> slot = LiveMapAssetMembers::assetSlot(key))
            return kept(*slot, value, type);
        m_deep = m_deep || type == od::json_type::object;
        return SUCCESS;
    }

    // Stores a scalar under its slot. Repeated keys append again and do not overwrite, which is
    // why locationValue() searches from the back.
    error_code kept(Slot slot, od::value value, od::json_type type)
    {
        if (!isScalar(type)) {
            update.irregular = true;
            return SUCCESS;
        }
        LiveMapLiveValue read;
        SIMDJSON_TRY(readValue(value, type, read));
        update.values.append({slot, read});
        return SUCCESS;
    }

    error_code location(std::string_view key, od::value value, od::json_type type)
    {
        // Without an object there are no inner keys to list, so the shape gets a plain value mark
        // and no end mark.
        if (type != od::json_type::object) {
            update.location = LiveMapLiveUpdate::Location::other;
            update.irregular = true;
            addKey(kValueKey, key);
            return SUCCESS;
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
            // Set for kept members too: whichever key holds the object, its inner keys are missing
            // from the shape.
            m_deep = m_deep || memberType == od::json_type::object;
            if (name == "ignition_input_status")
                update.locationHasIgnition = true;
            else if (name == "movement_trip_status")
                update.locationHasMovement = true;
            else if (name == "record_time_device")
                update.locationHasRecordTimeDevice = true;
            else if (name == "receive_time")
                update.locationHasReceiveTime = true;
            if (const std::optional<Slot> slot = LiveMapAssetMembers::locationSlot(name))
                SIMDJSON_TRY(kept(*slot, member, memberType));
        }
        m_shape.push_back(kObjectEnd);
        return SUCCESS;
    }

    // Takes a scalar status as it is and an array's first element. ["a", "b"] gives "a" with
    // statusIsArray set; an empty array sets statusIsArray and leaves status without a value,
    // which differs from a status that is null.
    error_code status(od::value value, od::json_type type)
    {
        update.setsStatus = true;
        if (type != od::json_type::array) {
            if (!isScalar(type)) {
                update.irregular = true;
                return SUCCESS;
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
            // Once the first element is taken or refused, the others are stepped over.
            if (update.status || update.irregular)
                continue;
            od::json_type itemType {};
            SIMDJSON_TRY(item.type().get(itemType));
            if (!isScalar(itemType)) {
                update.irregular = true;
                continue;
            }
            update.status.emplace();
            SIMDJSON_TRY(readValue(item, itemType, *update.status));
        }
        return SUCCESS;
    }

    // Finds out whether the array has an element; what the elements hold is not looked at. Any
    // other type counts as empty.
    error_code beacons(od::value value, od::json_type type)
    {
        update.beaconsNonEmpty = false;
        if (type != od::json_type::array)
            return SUCCESS;
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            update.beaconsNonEmpty = true;
        }
        return SUCCESS;
    }

    std::string &m_shape;
    bool m_deep = false;
};

void check(error_code error)
{
    if (error != SUCCESS)
        throw LiveMapFormatException(QStringLiteral("Unexpected live map message."));
}

// Calls visit(key, update) for every member of the object `text` (padded)
// whose value is an object.
template<class Visit> void walkMessage(od::parser &parser, const QByteArray &text, Visit &&visit)
{
    od::document document;
    // The capacity tells simdjson how much room follows the text; a buffer without its padding is
    // refused.
    check(parser.iterate(text.constData(), std::size_t(text.size()), std::size_t(text.capacity()))
              .get(document));
    od::object message;
    check(document.get_object().get(message));
    std::string shape;
    shape.reserve(1024);
    for (auto field : message) {
        std::string_view id;
        check(detail::readJsonKey(field, id));
        od::value value;
        check(field.value().get(value));
        od::json_type type {};
        check(value.type().get(type));
        // Members that are not objects are passed over without a visit.
        if (type != od::json_type::object)
            continue;
        // Clears the shared shape buffer, which ends the previous update's shape view. An error in
        // a later entry throws after the earlier ones were visited.
        UpdateWalk walk(shape);
        check(walk.entry(value, document));
        visit(id, walk.update);
    }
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
    return std::any_of(keys.cbegin(), keys.cend(),
                       [key](std::string_view set) { return equals(set, key); });
}

// Searches the values of the whole update. nullptr means that the update does not name the slot; a
// JSON null gives a value of kind null. The pointer is into values and lasts no longer than they
// do.
const LiveMapLiveValue *LiveMapLiveUpdate::locationValue(Slot slot) const
{
    // The last of repeated keys counts, as in Qt's form.
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        if (it->first == slot)
            return &it->second;
    }
    return nullptr;
}

// Parses straight from the borrowed span without copying it, so the message has to be alive still.
QJsonObject LiveMapLiveUpdate::object() const
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size())).object();
}

// Equal shapes mean the same keys in the same order, at the top and in "location"; the values may
// differ. An empty shape equals nothing, not even another empty one.
bool sameShape(QByteArrayView newer, QByteArrayView older)
{
    return !newer.isEmpty() && newer == older;
}

namespace detail {

void readLiveUpdates(const LiveMapMessage &message, const LiveUpdateVisitor &visit)
{
    // visit must not start another read of this kind on the same thread: the parser serves one
    // document at a time, and a new one would take over the buffers being walked.
    walkMessage(streamParser(), message.text(), visit);
}

void readLiveUpdate(const QJsonObject &update,
                    const std::function<void(const LiveMapLiveUpdate &)> &visit)
{
    // Wraps the update as the single member of an outer object, so that walkMessage() meets it as
    // one entry of a message.
    QByteArray text = QByteArrayLiteral("{\"\":");
    text += QJsonDocument(update).toJson(QJsonDocument::Compact);
    text += '}';
    // Its own parser: a merge of this kind may run while a message is read.
    od::parser parser;
    walkMessage(parser, paddedJsonText(text),
                [&visit](std::string_view, const LiveMapLiveUpdate &entry) { visit(entry); });
}

} // namespace detail
