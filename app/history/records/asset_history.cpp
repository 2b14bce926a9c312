/*
 * Turns one JSON reply into a history whose records refer back to the reply's bytes. A single
 * forward pass writes the features' properties into one shared table and lifts the common fields
 * into the records, while three other sections are kept as byte spans and parsed afterwards with
 * Qt. Shape errors are only noted during the pass and thrown after it, so malformed JSON is
 * reported in preference to them. Records hold pointers and offsets into the reply, the property
 * table and the texts, which therefore live together in one shared Data.
 */
#include "app/history/records/asset_history.h"

#include "app/history/records/asset_history_can_p.h"
#include "app/history/records/asset_history_data_p.h"
#include "app/history/records/asset_history_properties_p.h"
#include "app/history/records/gauge_time.h"
#include "app/history/records/history_json_p.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

using namespace historyjson;

namespace {

using namespace std::chrono;

const char kUnexpectedData[] = "Unexpected asset history data.";
const char kUnexpectedRecord[] = "Unexpected asset history record.";
const char kMissingProperties[] = "Missing asset history properties.";
const char kInvalidTimestamp[] = "Invalid asset history timestamp.";
// Bounds only the room set aside in advance; a reply with more features still gets them all, by
// the list growing.
constexpr qsizetype kMaxReservedRecords = 4'000'000;

template<std::size_t N> bool equals(std::string_view key, const char (&literal)[N])
{
    // N counts the literal's closing zero byte, so "id" has N = 3 and two bytes are compared. The
    // size test comes first and keeps memcmp within the key.
    return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

// The readers below pass simdjson error codes up through SIMDJSON_TRY; this is where a code
// becomes an exception. Shape errors go by another way, the `refusal` text.
void checkJson(error_code error)
{
    if (error != SUCCESS)
        throw AssetHistoryJsonException(
            QStringLiteral("The asset history reply is not one JSON object."));
}

bool positioned(double latitude, double longitude)
{
    const double a = std::abs(latitude);
    const double b = std::abs(longitude);
    // A pair with both values practically zero counts as no position, while 0, 12.5 is accepted
    // because only one of them is zero. NaN fails the range comparisons and is refused too.
    return a <= 90 && b <= 180 && !(a < 1e-10 && b < 1e-10);
}

// Where a member's text lies: from its first byte to the next token, less the
// blanks before it.
QByteArrayView spanOf(const char *start, const char *next)
{
    std::string_view text(start, std::size_t(next - start));
    text = trimmedToken(text);
    return viewOf(text);
}

} // namespace

// What a record made on its own keeps.
struct AssetHistoryRecordOwn
{
    // The bytes that the table's `base` and the record's offsets point into; they must not be
    // reallocated once `base` is taken.
    QByteArray json;
    // A deque, because adding at its end leaves earlier elements where they are, and records keep
    // pointers to them.
    std::deque<QString> texts;
    AssetHistoryPropertyTable properties;
};

// Reads a feature's properties (and a record made on its own) into a record
// and the history's table of properties. Codes and addresses are texts of
// the history, each distinct one once.
struct AssetHistoryRecordReader
{
    AssetHistoryRecordReader(std::deque<QString> &texts, AssetHistoryPropertyTable &table)
        : m_texts(texts)
        , m_table(table)
        , m_writer(table)
    { }

    // What the properties hold that the record keeps of their tokens.
    struct Tokens
    {
        // This view and the next must lie in the buffer at the table's `base`, since finish()
        // stores them as offsets from it.
        QByteArrayView id;
        QByteArrayView deviceTime;
        // In order of preference: "address", "formatted_address", "location_address". The slots
        // keep that order whatever order the members were sent in.
        const QString *address[3] = {};
    };

    // The properties object at nesting level `depth`; `recordTime` is set
    // when "record_time" reads as a time.
    error_code readProperties(od::object properties, AssetHistoryRecord &record,
                              std::optional<HistoryInstant> &recordTime, Tokens &tokens, int depth)
    {
        // open() and close() bracket one record's properties; the members read between them form
        // the run that the record refers to.
        m_writer.open();
        AssetHistoryPropertyWriter::Read read;
        for (auto field : properties) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            SIMDJSON_TRY(m_writer.read(key, memberValue(field), depth + 1, read));
            // Has to follow the read at once: `read` is reused for the next member.
            lift(key, read, record, recordTime, tokens);
        }
        // The record keeps no values of its own here, only where its run starts in the table and
        // how many members it has.
        const auto [first, count] = m_writer.close();
        record.m_table = &m_table;
        record.m_firstProperty = quint32(first);
        record.m_propertyCount = count;
        return SUCCESS;
    }

    static AssetHistoryRecord blank() { return AssetHistoryRecord(); }

    // Room for the properties of `records` records like `first`.
    void reserve(std::size_t records, const AssetHistoryRecord &first)
    {
        // 1,000 records after a first one with 40 properties ask for room for 40,000.
        m_writer.reserve(records * first.m_propertyCount);
    }

    // Once the properties and the feature were read: the feature's own "id"
    // and position.
    // Plain values, not optionals: g++ 12 warns of reads it cannot prove
    // guarded.
    struct Position
    {
        double latitude = 0;
        double longitude = 0;
        bool hasLatitude = false;
        bool hasLongitude = false;
    };

    static void finish(AssetHistoryRecord &record, const Tokens &tokens, QByteArrayView featureId,
                       const Position &position)
    {
        const auto [latitude, longitude, hasLatitude, hasLongitude] = position;
        const char *base = record.m_table->base;
        const auto place = [base](QByteArrayView token, quint32 &offset, quint16 &length) {
            // Tokens longer than a record keeps are read as absent.
            if (token.isEmpty() || token.size() > 0xffff)
                return;
            // Offsets are taken from the start of the buffer, so they hold as long as the record
            // is used with this same table.
            offset = quint32(token.data() - base);
            length = quint16(token.size());
        };
        // place() leaves its targets alone for a token it skips, so the lengths are zeroed first:
        // length 0 is what marks an absent token.
        record.m_idLength = 0;
        record.m_deviceTimeLength = 0;
        // An id among the properties wins; the feature's own "id" only fills in when there is
        // none.
        place(tokens.id.isEmpty() ? featureId : tokens.id, record.m_idOffset, record.m_idLength);
        place(tokens.deviceTime, record.m_deviceTimeOffset, record.m_deviceTimeLength);
        record.m_address = nullptr;
        // The first address present wins. A blank one was interned as null, so it falls through to
        // the next candidate.
        for (const QString *candidate : tokens.address) {
            if (candidate) {
                record.m_address = candidate;
                break;
            }
        }
        using Flag = AssetHistoryRecord::Flag;
        // Clears only the position flags, because lift() has already set the others from the
        // properties.
        record.m_flags &= quint8(~(Flag::HasLatitude | Flag::HasLongitude | Flag::Positioned));
        record.m_latitude = latitude;
        record.m_longitude = longitude;
        if (hasLatitude)
            record.m_flags |= Flag::HasLatitude;
        if (hasLongitude)
            record.m_flags |= Flag::HasLongitude;
        // A latitude of 95 keeps HasLatitude but does not get Positioned: the flags for the single
        // values say "sent", this one says "usable as a place".
        if (hasLatitude && hasLongitude && positioned(latitude, longitude))
            record.m_flags |= Flag::Positioned;
    }

    static void setTime(AssetHistoryRecord &record, HistoryInstant time) { record.m_time = time; }

    // Accepts a JSON number or a string that reads as one. Other kinds leave `present` false
    // without being an error, and are still checked as JSON.
    static error_code readNumber(od::value value, double &out, bool &present, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        present = false;
        if (type == od::json_type::number) {
            double number = 0;
            SIMDJSON_TRY(simdjsontext::readDouble(value, number));
            // `out` is written even when the number is not finite, so callers have to go by
            // `present`.
            present = std::isfinite(number);
            out = number;
            return SUCCESS;
        }
        if (type != od::json_type::string)
            return validate(value, depth);
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        if (const std::optional<double> number = historyNumberUtf8(viewOf(text))) {
            present = true;
            out = *number;
        }
        return SUCCESS;
    }

    // A scalar's token as sent; objects, arrays and null leave none.
    static error_code readToken(od::value value, QByteArrayView &out, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        out = {};
        // The token has to be taken before validate() moves the parser past the value.
        if (type == od::json_type::string || type == od::json_type::number
            || type == od::json_type::boolean)
            out = viewOf(trimmedToken(value.raw_json_token()));
        return validate(value, depth);
    }

private:
    using Read = AssetHistoryPropertyWriter::Read;
    using Value = AssetHistoryPropertyValue;

    // `bytes` is the text as read, before any trimming; `text` is null where an address turned out
    // blank, so that result is remembered as well.
    struct Known
    {
        QByteArray bytes;
        const QString *text;
    };

    static bool isText(const Read &read)
    {
        return read.value.type() == Value::Type::text
            || read.value.type() == Value::Type::storedText;
    }

    // The history's text for `bytes` (trimmed for addresses; none when
    // blank). Codes are few and addresses repeat where an asset parks: the
    // first distinct ones are kept for reuse, the rest stored as they come.
    const QString *intern(std::vector<Known> &known, std::string_view bytes, bool trim)
    {
        // Compares raw bytes, so a hit costs no decoding or trimming. Two addresses that differ
        // only in outer blanks are separate entries. The list holds at most 64, which bounds this
        // search.
        for (const Known &entry : known) {
            if (std::size_t(entry.bytes.size()) == bytes.size()
                && std::memcmp(entry.bytes.constData(), bytes.data(), bytes.size()) == 0)
                return entry.text;
        }
        QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        const QString *stored = nullptr;
        if (trim)
            text = text.trimmed();
        // An empty code is stored as an empty text, whereas an address that is blank after
        // trimming becomes null and so counts as absent.
        if (!trim || !text.isEmpty()) {
            m_texts.push_back(std::move(text));
            // The pointer stays good as more texts are added, because a deque does not move its
            // elements when one is pushed at the end.
            stored = &m_texts.back();
        }
        // Once 64 texts are known, a further distinct one is stored anew each time it is met.
        if (known.size() < 64)
            known.push_back({QByteArray(bytes.data(), qsizetype(bytes.size())), stored});
        return stored;
    }

    // The text form of a scalar, for codes; objects, arrays and null count
    // as absent.
    const QString *code(const Read &read)
    {
        if (isText(read))
            return intern(m_codes, read.text, false);
        if (read.token.empty() || read.value.type() == Value::Type::null)
            return nullptr;
        // Numbers and booleans become text by their token, so a status sent as 3 gives the text
        // "3".
        return intern(m_codes, read.token, false);
    }

    // The result says whether there is a usable number. `out` may hold an infinite value when it
    // is false, and is left as it was for kinds that are not numbers or texts.
    static bool number(const Read &read, double &out)
    {
        switch (read.value.type()) {
        case Value::Type::integer:
            out = double(read.value.integer);
            return true;
        case Value::Type::real:
            out = read.value.real;
            return std::isfinite(out);
        case Value::Type::text:
        case Value::Type::storedText:
            if (const std::optional<double> parsed = historyNumberUtf8(viewOf(read.text))) {
                out = *parsed;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    const QString *address(const Read &read)
    {
        // Only texts count as addresses: a number or an object under an address key gives none.
        return isText(read) ? intern(m_addresses, read.text, true) : nullptr;
    }

    // The fields a record lifts out of its properties, from the member just
    // read; a repeated member counts as sent last.
    void lift(std::string_view key, const Read &read, AssetHistoryRecord &record,
              std::optional<HistoryInstant> &recordTime, Tokens &tokens)
    {
        using Flag = AssetHistoryRecord::Flag;
        // Sets or clears, so that a repeated member can also take back what an earlier one set.
        const auto setFlag = [&record](Flag flag, bool on) {
            record.m_flags = on ? quint8(record.m_flags | flag) : quint8(record.m_flags & ~flag);
        };
        // Only the JSON literal true switches a status on; the number 1 or the string "true"
        // leaves it off.
        const bool isTrue = read.value.type() == Value::Type::trueValue;
        // Sorting keys by length first means a member is compared with two literals at most. A new
        // key has to go under the case of its exact length, or it will not be found: "record_time"
        // has 11 bytes and belongs in case 11.
        switch (key.size()) {
        case 2:
            if (equals(key, "id"))
                tokens.id = viewOf(read.token);
            return;
        case 5:
            // The flag decides, not the stored number: "speed": 60 followed by "speed": null
            // leaves 60 in m_speed but clears HasSpeed.
            if (equals(key, "speed"))
                setFlag(Flag::HasSpeed, number(read, record.m_speed));
            return;
        case 7:
            if (equals(key, "heading"))
                setFlag(Flag::HasHeading, number(read, record.m_heading));
            else if (equals(key, "address"))
                tokens.address[0] = address(read);
            return;
        case 10:
            if (equals(key, "fix_status"))
                record.m_fixStatus = code(read);
            return;
        case 11:
            if (equals(key, "idle_status")) {
                setFlag(Flag::Idle, isTrue);
            } else if (equals(key, "record_time")) {
                // Cleared before the read, so a later "record_time" that is not a readable text
                // removes the earlier time, and the feature is then refused.
                recordTime.reset();
                if (isText(read))
                    recordTime = gaugeTimeUtf8(viewOf(read.text));
            }
            return;
        case 12:
            if (equals(key, "event_reason"))
                record.m_eventReason = code(read);
            return;
        case 16:
            if (equals(key, "location_address"))
                tokens.address[2] = address(read);
            return;
        case 17:
            if (equals(key, "formatted_address"))
                tokens.address[1] = address(read);
            return;
        case 18:
            if (equals(key, "record_time_device"))
                tokens.deviceTime = viewOf(read.token);
            return;
        case 20:
            if (equals(key, "movement_trip_status"))
                setFlag(Flag::Movement, isTrue);
            return;
        case 21:
            if (equals(key, "ignition_input_status"))
                setFlag(Flag::Ignition, isTrue);
            return;
        default:
            return;
        }
    }

    // References to the owner's storage: the reader must not outlive the texts and the table it
    // was given.
    std::deque<QString> &m_texts;
    AssetHistoryPropertyTable &m_table;
    AssetHistoryPropertyWriter m_writer;
    std::vector<Known> m_codes;
    std::vector<Known> m_addresses;
};

// Writes the properties out as JSON and reads them back through the same reader as a reply, so
// both kinds of record have the same form. The time and position come from the arguments.
AssetHistoryRecord::AssetHistoryRecord(HistoryInstant time, std::optional<double> latitude,
                                       std::optional<double> longitude,
                                       const QJsonObject &properties)
    : m_time(time)
{
    // On the heap, so that the addresses of the bytes, texts and table stay the same when the
    // record itself is moved.
    auto own = std::make_shared<AssetHistoryRecordOwn>();
    const QByteArray json = QJsonDocument(properties).toJson(QJsonDocument::Compact);
    // simdjson may read up to SIMDJSON_PADDING bytes beyond the text, so the room is reserved
    // before the bytes are appended.
    own->json.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    own->json.append(json);
    // Taken after the append, when the buffer is in its final place.
    own->properties.base = own->json.constData();
    od::parser parser;
    od::document document;
    od::object object;
    // A "record_time" among the properties is read into this and dropped: the `time` argument
    // stands.
    std::optional<HistoryInstant> ignored;
    AssetHistoryRecordReader::Tokens tokens;
    AssetHistoryRecordReader reader(own->texts, own->properties);
    const error_code error = parser
                                 .iterate(own->json.constData(), std::size_t(own->json.size()),
                                          std::size_t(own->json.capacity()))
                                 .get(document);
    // Set before the parse because finish() reads the table's `base` even if the properties were
    // not read.
    m_table = &own->properties;
    if (error == SUCCESS && document.get_object().get(object) == SUCCESS)
        reader.readProperties(object, *this, ignored, tokens, 1);
    // An absent coordinate is passed as 0 with its flag false, so it is not taken for a real zero.
    AssetHistoryRecordReader::finish(
        *this, tokens, {},
        {latitude.value_or(0), longitude.value_or(0), latitude.has_value(), longitude.has_value()});
    m_own = std::move(own);
}

namespace {

// One pass over the reply: the features become records, the other members
// of "data" are kept as text for the readers that take JSON values.
class ReplyReader
{
public:
    ReplyReader(const QByteArray &text, AssetHistoryPropertyTable &properties)
        : m_text(text)
        , m_reader(texts, properties)
        , m_can(text, m_document)
    { }

    std::vector<AssetHistoryRecord> records;
    // The texts the records share.
    std::deque<QString> texts;
    // The text of "operator_events", "idle_settings" and "logbook" when
    // they are objects or arrays.
    QByteArrayView sections[3];
    // The first shape error met, refused once the whole reply is known to be
    // JSON.
    const char *refusal = nullptr;

    std::vector<AssetHistoryCanRecord> canRecords()
    {
        // Taken only if the "data" member that counted held "canbus_records"; readData() clears
        // the mark at its start, so those of an earlier, repeated "data" are left out.
        return m_canSeen ? m_can.take() : std::vector<AssetHistoryCanRecord>();
    }

    // Walks the reply once from start to end. It throws for malformed JSON, but for a wrong shape
    // it only sets `refusal`, which the caller has to test before using the records.
    void read()
    {
        // Kept per thread so that its buffers are reused from reply to reply. The document depends
        // on the parser, so a thread can read only one reply at a time.
        thread_local od::parser parser;
        od::object top;
        checkJson(parser
                      .iterate(m_text.constData(), std::size_t(m_text.size()),
                               std::size_t(m_text.capacity()))
                      .get(m_document));
        checkJson(m_document.get_object().get(top));
        bool dataSeen = false;
        for (auto field : top) {
            std::string_view key;
            checkJson(readKey(field, key));
            od::value &value = memberValue(field);
            if (!equals(key, "data")) {
                // The on-demand parser does not fully check values it skips, so members of no
                // interest are validated by hand throughout this pass.
                checkJson(validate(value, 2));
                continue;
            }
            dataSeen = true;
            // A repeated "data" replaces the earlier one, because readData() starts by clearing
            // its results.
            checkJson(readData(value));
        }
        const char *trailing = nullptr;
        // Finding another token after the closing brace means the reply goes on, as in
        // `{"data":{}} 1`, which is refused.
        if (m_document.current_location().get(trailing) == SUCCESS)
            checkJson(simdjson::TRAILING_CONTENT);
        if (!dataSeen)
            m_collection = Collection::missing;
        // A missing or misshapen collection takes precedence over a fault noted in a single
        // feature.
        if (m_collection != Collection::valid)
            refusal = kUnexpectedData;
        else
            refusal = m_featureRefusal;
    }

private:
    // `missing` means no "device_records_geojson" was met, `invalid` that it was there in another
    // shape. Both lead to the same refusal.
    enum class Collection { missing, valid, invalid };

    error_code readData(od::value value)
    {
        records.clear();
        for (QByteArrayView &section : sections)
            section = {};
        m_collection = Collection::missing;
        m_featureRefusal = nullptr;
        m_canSeen = false;
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        // Any other kind of "data" leaves the collection missing, which read() turns into a
        // refusal.
        if (type != od::json_type::object)
            return validate(value, 2);
        od::object data;
        SIMDJSON_TRY(value.get_object().get(data));
        for (auto field : data) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value &member = memberValue(field);
            if (equals(key, "canbus_records")) {
                m_canSeen = true;
                SIMDJSON_TRY(m_can.read(member, 3));
                continue;
            }
            // These indexes fix the order of `sections`, which AssetHistory::fromJson() relies on
            // when it hands each one to its reader.
            const int section = equals(key, "operator_events") ? 0
                : equals(key, "idle_settings")                 ? 1
                : equals(key, "logbook")                       ? 2
                                                               : -1;
            if (section >= 0) {
                SIMDJSON_TRY(readSection(member, sections[section]));
                continue;
            }
            if (equals(key, "device_records_geojson")) {
                SIMDJSON_TRY(readCollection(member));
                continue;
            }
            SIMDJSON_TRY(validate(member, 3));
        }
        return SUCCESS;
    }

    error_code readSection(od::value value, QByteArrayView &out)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        out = {};
        if (type != od::json_type::object && type != od::json_type::array)
            return validate(value, 3);
        // The start is read before validate() consumes the value; afterwards the document stands
        // at the token that follows, which gives the end.
        const char *start = value.raw_json_token().data();
        SIMDJSON_TRY(validate(value, 3));
        const char *next = nullptr;
        SIMDJSON_TRY(m_document.current_location().get(next));
        out = spanOf(start, next);
        return SUCCESS;
    }

    error_code readCollection(od::value value)
    {
        records.clear();
        m_featureRefusal = nullptr;
        // Pessimistic until the end: only the two accepted shapes below change it to valid, so
        // each early return leaves it invalid.
        m_collection = Collection::invalid;
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        // A bare empty array is accepted as a history without records; one with any element stays
        // invalid, though its elements are still checked.
        if (type == od::json_type::array) {
            od::array array;
            SIMDJSON_TRY(value.get_array().get(array));
            bool empty = true;
            for (auto element : array) {
                empty = false;
                // The error has to be tested before value_unsafe(), which does not test it.
                SIMDJSON_TRY(element.error());
                od::value &item = element.value_unsafe();
                SIMDJSON_TRY(validate(item, 4));
            }
            if (empty)
                m_collection = Collection::valid;
            return SUCCESS;
        }
        if (type != od::json_type::object)
            return validate(value, 3);
        od::object collection;
        SIMDJSON_TRY(value.get_object().get(collection));
        bool typed = false;
        bool featured = false;
        for (auto field : collection) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value &member = memberValue(field);
            if (equals(key, "type")) {
                SIMDJSON_TRY(readTypeName(member, "FeatureCollection", typed, 4));
            } else if (equals(key, "features")) {
                SIMDJSON_TRY(member.type().get(type));
                featured = type == od::json_type::array;
                // A repeated "features" starts the list again, along with any refusal noted for
                // the earlier one.
                records.clear();
                m_featureRefusal = nullptr;
                if (featured) {
                    SIMDJSON_TRY(readFeatures(member));
                } else {
                    SIMDJSON_TRY(validate(member, 4));
                }
            } else {
                SIMDJSON_TRY(validate(member, 4));
            }
        }
        // Judged after the loop because "type" may come after "features".
        if (typed && featured)
            m_collection = Collection::valid;
        return SUCCESS;
    }

    static error_code readTypeName(od::value value, std::string_view expected, bool &matches,
                                   int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        // Cleared first, so of several "type" members the last one decides.
        matches = false;
        if (type != od::json_type::string)
            return validate(value, depth);
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        matches = text == expected;
        return SUCCESS;
    }

    // Reads features in the order sent and keeps that order in `records`. After the first refusal
    // nothing more is added.
    error_code readFeatures(od::value value)
    {
        od::array features;
        SIMDJSON_TRY(value.get_array().get(features));
        for (auto element : features) {
            SIMDJSON_TRY(element.error());
            od::value &feature = element.value_unsafe();
            if (m_featureRefusal) {
                // One bad feature refuses the reply: the rest is only checked.
                SIMDJSON_TRY(validate(feature, 5));
                continue;
            }
            const char *start = nullptr;
            const bool first = records.empty();
            // The start must be noted before readFeature() consumes the feature; it is needed only
            // for the size estimate below.
            if (first)
                start = feature.raw_json_token().data();
            SIMDJSON_TRY(readFeature(feature));
            const char *next = nullptr;
            if (first && m_featureRefusal == nullptr
                && m_document.current_location().get(next) == SUCCESS) {
                // Features are alike in size: the first tells about how many
                // follow, and the list is built without growing step by step
                // (a third more, for features shorter than the first).
                const qsizetype count
                    = m_text.size() / std::max<qsizetype>((next - start) * 3 / 4, 64) + 16;
                // For a reply of 10,000,000 bytes and a first feature of 1,000, the divisor is 750
                // and the count 13,333 + 16 = 13,349. The floor of 64 bytes keeps a tiny first
                // feature from inflating the count.
                records.reserve(std::size_t(std::min(count, kMaxReservedRecords)));
                // front() exists here: a feature read without a refusal has just been pushed.
                m_reader.reserve(records.capacity(), records.front());
            }
        }
        return SUCCESS;
    }

    // Reads one feature into a record and appends it only if it has the right type, a properties
    // object and a readable time. A shape fault sets m_featureRefusal and still returns SUCCESS,
    // since the JSON itself is sound and the walk has to go on.
    error_code readFeature(od::value value)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::object) {
            m_featureRefusal = kUnexpectedRecord;
            return validate(value, 5);
        }
        od::object feature;
        SIMDJSON_TRY(value.get_object().get(feature));
        AssetHistoryRecord record = AssetHistoryRecordReader::blank();
        std::optional<HistoryInstant> time;
        AssetHistoryRecordReader::Tokens tokens;
        QByteArrayView properties;
        bool typed = false;
        bool hasProperties = false;
        bool propertiesSeen = false;
        QByteArrayView featureId;
        AssetHistoryRecordReader::Position position;
        for (auto field : feature) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value &member = memberValue(field);
            if (equals(key, "type")) {
                SIMDJSON_TRY(readTypeName(member, "Feature", typed, 6));
            } else if (equals(key, "properties")) {
                SIMDJSON_TRY(
                    readProperties(member, record, time, tokens, properties, propertiesSeen));
                // Even `{}` is a text of two characters, so empty properties count as present;
                // such a feature is then refused for its missing time.
                hasProperties = !properties.isEmpty();
            } else if (equals(key, "geometry")) {
                SIMDJSON_TRY(readGeometry(member, position));
            } else if (equals(key, "id")) {
                SIMDJSON_TRY(AssetHistoryRecordReader::readToken(member, featureId, 6));
            } else {
                SIMDJSON_TRY(validate(member, 6));
            }
        }
        // With several faults the first test that fails names the refusal: type, then properties,
        // then time.
        if (!typed)
            m_featureRefusal = kUnexpectedRecord;
        else if (!hasProperties)
            m_featureRefusal = kMissingProperties;
        else if (!time)
            m_featureRefusal = kInvalidTimestamp;
        if (m_featureRefusal)
            return SUCCESS;
        // Done after the loop, as "id" and "geometry" may come before or after "properties".
        // finish() needs the record's table, which is set because properties were read.
        AssetHistoryRecordReader::setTime(record, *time);
        AssetHistoryRecordReader::finish(record, tokens, featureId, position);
        records.push_back(std::move(record));
        return SUCCESS;
    }

    // `text` is left empty unless the value is an object.
    error_code readProperties(od::value value, AssetHistoryRecord &record,
                              std::optional<HistoryInstant> &time,
                              AssetHistoryRecordReader::Tokens &tokens, QByteArrayView &text,
                              bool &seen)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        // A repeated member counts as sent last. The first finds the record
        // blank: clearing it again costs a store of the whole record.
        if (seen) {
            record = AssetHistoryRecordReader::blank();
            // The tokens and the record are reset together, or an id or address of the earlier
            // object would remain.
            tokens = {};
        }
        seen = true;
        // Reset before the type test, so that a later "properties" of another kind also drops the
        // time read earlier.
        time.reset();
        text = {};
        if (type != od::json_type::object)
            return validate(value, 6);
        const char *start = value.raw_json_token().data();
        od::object properties;
        SIMDJSON_TRY(value.get_object().get(properties));
        // Level 6 counts the nesting: reply 1, "data" 2, collection 3, features array 4, feature
        // 5, its properties 6.
        SIMDJSON_TRY(m_reader.readProperties(properties, record, time, tokens, 6));
        const char *next = nullptr;
        SIMDJSON_TRY(m_document.current_location().get(next));
        text = spanOf(start, next);
        return SUCCESS;
    }

    // Geometry that is no usable point leaves `position` blank without refusing the feature: the
    // record is kept, merely without a place.
    error_code readGeometry(od::value value, AssetHistoryRecordReader::Position &position)
    {
        position = {};
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::object)
            return validate(value, 6);
        od::object geometry;
        SIMDJSON_TRY(value.get_object().get(geometry));
        bool point = false;
        double coordinates[2] = {};
        bool present[2] = {};
        bool enough = false;
        for (auto field : geometry) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value &member = memberValue(field);
            if (equals(key, "type")) {
                SIMDJSON_TRY(readTypeName(member, "Point", point, 7));
                continue;
            }
            if (!equals(key, "coordinates")) {
                SIMDJSON_TRY(validate(member, 7));
                continue;
            }
            // Clears what an earlier "coordinates" gave, so that its values do not mix with those
            // of a repeated one.
            present[0] = present[1] = false;
            enough = false;
            SIMDJSON_TRY(member.type().get(type));
            if (type != od::json_type::array) {
                SIMDJSON_TRY(validate(member, 7));
                continue;
            }
            od::array array;
            SIMDJSON_TRY(member.get_array().get(array));
            int index = 0;
            for (auto element : array) {
                SIMDJSON_TRY(element.error());
                od::value &item = element.value_unsafe();
                // Only the first two numbers are used; further ones, such as an altitude, are just
                // checked.
                if (index < 2) {
                    SIMDJSON_TRY(AssetHistoryRecordReader::readNumber(item, coordinates[index],
                                                                      present[index], 8));
                } else {
                    SIMDJSON_TRY(validate(item, 8));
                }
                ++index;
            }
            // `[4.9]` has one element and gives no position at all, whereas `[4.9, null]` is long
            // enough and keeps the longitude alone.
            enough = index >= 2;
        }
        // GeoJSON puts longitude first, so values and flags are swapped here: `[4.9, 52.4]`
        // becomes latitude 52.4, longitude 4.9.
        if (point && enough)
            position = {coordinates[1], coordinates[0], present[1], present[0]};
        return SUCCESS;
    }

    const QByteArray &m_text;
    od::document m_document;
    AssetHistoryRecordReader m_reader;
    AssetHistoryCanRecordReader m_can;
    bool m_canSeen = false;
    Collection m_collection = Collection::missing;
    const char *m_featureRefusal = nullptr;
};

QJsonValue sectionValue(QByteArrayView text)
{
    // Undefined stands for a section that was absent or neither object nor array.
    if (text.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // fromRawData() does not copy, so the reply's bytes have to stay in place during the parse;
    // the caller's Data holds them.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()));
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    // The walk checked the text; Qt's parser still refuses what it cannot
    // hold (such as nesting beyond its depth).
    checkJson(simdjson::TAPE_ERROR);
    // Not reached, since checkJson() throws for the code above; it only satisfies the return type.
    return {};
}

template<class Item> void stableSortByTime(std::vector<Item> &items)
{
    // Stable, so items with equal times keep the order they were sent or given in.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        // Operator events have `time` as a plain member, the other items as a method.
        if constexpr (std::is_same_v<Item, AssetHistoryOperatorEvent>)
            return a.time < b.time;
        else
            return a.time() < b.time();
    });
}

std::vector<AssetHistoryOperatorEvent> readOperatorEvents(const QJsonValue &json)
{
    std::vector<AssetHistoryOperatorEvent> events;
    for (const QJsonValue &item : json.toArray()) {
        // Entries that do not read as an event are dropped without refusing the reply. A value
        // that is not an array gives no events.
        if (auto event = AssetHistoryOperatorEvent::fromJson(item))
            events.push_back(std::move(*event));
    }
    stableSortByTime(events);
    return events;
}

} // namespace

AssetHistory AssetHistory::fromJson(const QByteArray &reply)
{
    auto data = std::make_shared<Data>();
    // The copy is stored in Data before reading starts because the records' offsets refer to this
    // very buffer. It is padded for simdjson, which reads a little beyond the end.
    data->reply = padded(reply);
    data->properties.base = data->reply.constData();
    ReplyReader reader(data->reply, data->properties);
    reader.read();
    QJsonValue sections[3];
    // Comes before the refusal is thrown, so a section Qt cannot parse is reported as a JSON error
    // even when the shape is wrong too.
    for (int i = 0; i < 3; ++i)
        sections[i] = sectionValue(reader.sections[i]);
    if (reader.refusal)
        throw AssetHistoryFormatException(QString::fromLatin1(reader.refusal));
    data->records = std::move(reader.records);
    // Records point at these texts. Moving the deque hands over its storage, so the elements keep
    // their addresses; copying it would leave the pointers aimed at the reader's own.
    data->texts = std::move(reader.texts);
    data->canRecords = reader.canRecords();
    data->operatorEvents = readOperatorEvents(sections[0]);
    data->idleSettings = AssetHistoryIdleSettings::fromJson(sections[1]);
    data->logbook = AssetHistoryLogbook::fromJson(sections[2]);
    return AssetHistory(std::move(data));
}

AssetHistory::AssetHistory(std::vector<AssetHistoryRecord> records,
                           std::vector<AssetHistoryCanRecord> canRecords,
                           AssetHistoryIdleSettings idleSettings, AssetHistoryLogbook logbook,
                           std::vector<AssetHistoryOperatorEvent> operatorEvents)
{
    auto data = std::make_shared<Data>();
    data->records = std::move(records);
    data->canRecords = std::move(canRecords);
    // CAN records and operator events are put in time order here, but `records` are taken in the
    // order given.
    stableSortByTime(data->canRecords);
    data->operatorEvents = std::move(operatorEvents);
    // Events without a time go before the sort, which compares times.
    std::erase_if(data->operatorEvents, [](const auto &event) { return !event.time; });
    stableSortByTime(data->operatorEvents);
    data->idleSettings = idleSettings;
    data->logbook = std::move(logbook);
    // Runs once all the lists are filled and sorted, since what it derives depends on them.
    derive(*data);
    m_data = std::move(data);
}

AssetHistory::AssetHistory(std::shared_ptr<Data> data)
{
    derive(*data);
    m_data = std::move(data);
}

const std::vector<AssetHistoryRecord> &AssetHistory::records() const
{
    // This and the accessors below return references into the shared Data, so they are good only
    // while a history holding that Data exists.
    return m_data->records;
}

const std::vector<const AssetHistoryRecord *> &AssetHistory::positionedRecords() const
{
    return m_data->positioned;
}

const std::vector<AssetHistoryTrip> &AssetHistory::trips() const
{
    return m_data->trips;
}

const std::vector<AssetHistoryTrip> &AssetHistory::summaryTrips() const
{
    return m_data->summaryTrips;
}

const std::vector<AssetHistoryStop> &AssetHistory::stops() const
{
    return m_data->stops;
}

const std::vector<AssetHistoryCanRecord> &AssetHistory::canRecords() const
{
    return m_data->canRecords;
}

const std::vector<AssetHistoryOperatorEvent> &AssetHistory::operatorEvents() const
{
    return m_data->operatorEvents;
}

const AssetHistoryIdleSettings &AssetHistory::idleSettings() const
{
    return m_data->idleSettings;
}

const AssetHistoryLogbook &AssetHistory::logbook() const
{
    return m_data->logbook;
}

namespace {

// Gathers key paths run by run. Paths are known by their parent path and
// last key; the records of a reply share one table, whose key places stand
// in for their texts at the top.
class PropertyPaths
{
public:
    explicit PropertyPaths(int maxDepth)
        : m_maxDepth(maxDepth)
    { }

    // A path's index here is its number, used as the parent in m_known and as the entry in
    // m_topLevel. Paths stand in the order first met.
    std::vector<QStringList> paths;

    void collect(const AssetHistoryPropertyTable &table, quint64 first, quint32 count)
    {
        // Key places mean something only within one table, so another table starts a new list; -1
        // marks a key not met yet. m_known is kept, so equal paths from several tables are still
        // listed once.
        if (&table != m_table) {
            m_table = &table;
            m_topLevel.assign(table.keys.size(), -1);
        }
        for (quint64 i = first; i < first + count; ++i) {
            const AssetHistoryPropertyValue &value = table.values[i];
            int &known = m_topLevel[value.key()];
            if (known < 0)
                known = pathOf(-1, table.keys[value.key()]);
            // Done even for a known key, because its object may hold members in this record that
            // earlier ones lacked.
            descend(table, value, known, 1);
        }
    }

private:
    using Value = AssetHistoryPropertyValue;

    int pathOf(int parent, const QString &key)
    {
        // If path 0 is "a", the key "b" under it is looked up as {0, "b"}; when new it gets the
        // next number and the path "a", "b".
        const auto [at, added] = m_known.try_emplace({parent, key}, int(paths.size()));
        if (added) {
            // Copied out before push_back(), which may move the elements of `paths`.
            QStringList path = parent < 0 ? QStringList() : paths[std::size_t(parent)];
            path << key;
            paths.push_back(std::move(path));
        }
        return at->second;
    }

    void descend(const AssetHistoryPropertyTable &table, const Value &value, int path, int depth)
    {
        // With a depth of 2, `{"a":{"b":{"c":1}}}` gives "a" and "a", "b" but not "c". Arrays are
        // not entered.
        if (value.type() != Value::Type::object || depth >= m_maxDepth)
            return;
        // An object's members lie side by side in the same table, from `first` on for `size`
        // entries.
        for (quint64 i = value.first; i < value.first + value.size; ++i) {
            const Value &member = table.values[i];
            descend(table, member, pathOf(path, table.keys[member.key()]), depth + 1);
        }
    }

    int m_maxDepth;
    const AssetHistoryPropertyTable *m_table = nullptr;
    std::vector<int> m_topLevel;
    std::map<std::pair<int, QString>, int> m_known;
};

} // namespace

std::vector<QStringList> AssetHistory::propertyPaths(int maxDepth) const
{
    PropertyPaths gathered(maxDepth);
    for (const AssetHistoryRecord &record : m_data->records) {
        // Records from one reply share a table, so only the first switches to it; a record made on
        // its own brings its own.
        if (record.m_table)
            gathered.collect(*record.m_table, record.m_firstProperty, record.m_propertyCount);
    }
    // A member of a local object is not moved by itself on return; without std::move the list
    // would be copied.
    return std::move(gathered.paths);
}

// Works by address, not by content: the pointer has to be to an element of this history's own
// list. A copy of a record, or a null pointer, gives -1.
qsizetype AssetHistory::indexOf(const AssetHistoryRecord *record) const
{
    const std::vector<AssetHistoryRecord> &records = m_data->records;
    if (records.empty() || record < records.data() || record >= records.data() + records.size())
        return -1;
    return record - records.data();
}
