#include "app/platform_data/live_map_reply_json.h"

#include "app/platform_data/live_map_category_lists.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_fleet_keys.h"
#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_key_actions.h"
#include "app/platform_data/map_json.h"
#include "toolkit/foundation/simdjson_text.h"

#include <QAbstractEventDispatcher>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTimer>

#include <simdjson.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <string_view>
#include <variant>

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;
using simdjsontext::padded;
using simdjsontext::readNumber;
using Slot = LiveMapAssetMembers::Slot;

const QString kUnexpectedData = QStringLiteral("The platform returned unexpected map data.");

// Qt's parser refuses deeper documents; so do we, which also bounds the
// recursion below.
constexpr int kMaxNesting = 1024;

[[noreturn]] void failUnexpectedData()
{
    throw LiveMapException(kUnexpectedData);
}

// What a reply's first asset may make its decoder reserve room for.
constexpr qsizetype kMaxReservedAssets = 1 << 20;

od::parser &threadParser()
{
    thread_local od::parser parser;
    return parser;
}

// A parser keeps the room of the largest document it read, several times
// that document: a fleet reply's came to 82 MB, for the thread's life.
// Past this size the room goes a while after the document, once the
// thread's event loop runs again: replies read together share it, and
// making it anew for each cost a fleet reply's decode as much again.
constexpr std::size_t kKeptParserCapacity = std::size_t(1) << 20;
constexpr auto kLargeRoomKept = std::chrono::seconds(5);

void releaseParserRoom()
{
    thread_local bool queued = false;
    if (queued || threadParser().capacity() <= kKeptParserCapacity)
        return;
    const auto release = [] {
        queued = false;
        if (threadParser().capacity() <= kKeptParserCapacity)
            return;
        threadParser() = od::parser();
#ifdef __GLIBC__
        // What the reply's decode and the screens' first pass over its
        // records freed stays in the heap's pages until given back: at
        // 100,000 assets 12 MiB a while after the reply.
        malloc_trim(0);
#endif
    };
    // A thread without an event loop gives it back at once.
    if (!QAbstractEventDispatcher::instance()) {
        release();
        return;
    }
    queued = true;
    QTimer::singleShot(kLargeRoomKept, release);
}

// For the life of a parse of the thread's parser, declared before its
// document.
class ParserRoomRelease
{
public:
    ParserRoomRelease() = default;
    ParserRoomRelease(const ParserRoomRelease &) = delete;
    ParserRoomRelease &operator=(const ParserRoomRelease &) = delete;
    ~ParserRoomRelease() { releaseParserRoom(); }
};

// As simdjsontext::plainText(), sixteen bytes at a time: nearly every key
// and string of a reply ends in the first sixteen, which the processor then
// foresees, where a word at a time took one to three rounds that it could
// not, and came to a fifth of the fleet's decode. What the word at a time
// relies on holds for the wider reads too: the strings are closed, and the
// padding lies behind the document.
inline bool plainText(const char *start, std::string_view &text)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (const char *at = start;; at += sizeof(__m128i)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const auto found = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash))));
        if (found == 0)
            continue;
        const char *end = at + std::countr_zero(found);
        if (*end == '\\')
            return false;
        text = std::string_view(start, std::size_t(end - start));
        return true;
    }
#else
    return simdjsontext::plainText(start, text);
#endif
}

// simdjsontext::readKey() and readText() with the wider scan above.
error_code readKey(simdjson::simdjson_result<od::field> &member, std::string_view &key, bool &plain)
{
    SIMDJSON_TRY(member.error());
    od::field &field = member.value_unsafe();
    plain = plainText(field.key().raw(), key);
    if (plain)
        return SUCCESS;
    return field.unescaped_key().get(key);
}

error_code readKey(simdjson::simdjson_result<od::field> &member, std::string_view &key)
{
    bool plain = false;
    return readKey(member, key, plain);
}

error_code readText(od::value value, std::string_view &text, bool &plain)
{
    // The token is the quoted text and any blanks after it.
    plain = plainText(value.raw_json_token().data() + 1, text);
    if (!plain)
        return value.get_string().get(text);
    od::raw_json_string raw;
    return value.get_raw_json_string().get(raw);
}

// A document of `body` (padded) whose top level is an object.
error_code openObject(const QByteArray &body, od::document &document, od::object &object)
{
    const auto capacity = static_cast<std::size_t>(body.capacity());
    SIMDJSON_TRY(threadParser()
                     .iterate(body.constData(), static_cast<std::size_t>(body.size()), capacity)
                     .get(document));
    return document.get_object().get(object);
}

// Anything after the top-level value is an error.
error_code requireEnd(od::document &document)
{
    const char *trailing = nullptr;
    return document.current_location().get(trailing) ? SUCCESS : simdjson::TRAILING_CONTENT;
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isScalar(od::json_type type)
{
    return type != od::json_type::object && type != od::json_type::array;
}

// Reads a string, number, boolean or null as Qt's parser would hold it.
error_code readScalar(od::value value, od::json_type type, QJsonValue &out)
{
    switch (type) {
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        out = toQString(text);
        return SUCCESS;
    }
    case od::json_type::number: {
        std::variant<qint64, double> number;
        SIMDJSON_TRY(readNumber(value, number));
        std::visit([&out](auto held) { out = held; }, number);
        return SUCCESS;
    }
    case od::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        out = truth;
        return SUCCESS;
    }
    case od::json_type::null: {
        SIMDJSON_TRY(detail::readJsonNull(value));
        out = QJsonValue(QJsonValue::Null);
        return SUCCESS;
    }
    default:
        return simdjson::INCORRECT_TYPE;
    }
}

// Reads a string, number, boolean or null as readScalar() does, building
// nothing.
error_code checkScalar(od::value value, od::json_type type)
{
    switch (type) {
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        return readText(value, text, plain);
    }
    case od::json_type::number: {
        simdjsontext::QtNumber number;
        return readNumber(value, number);
    }
    case od::json_type::boolean: {
        bool truth = false;
        return value.get_bool().get(truth);
    }
    case od::json_type::null:
        return detail::readJsonNull(value);
    default:
        return simdjson::INCORRECT_TYPE;
    }
}

// A text that the page does not hold as it reads, kept with the page.
detail::BeaconToolId rewrittenId(detail::BeaconPage &page, QByteArray text)
{
    page.rewrittenIds.append(std::move(text));
    return detail::BeaconToolId(page.rewrittenIds.constLast());
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "asset_id" as jsonScalarText() gives it. A page reads one per tool: a
// plain string, or an integer written in its text form, stays the page's own
// bytes.
error_code readToolId(od::value value, od::json_type type, detail::BeaconPage &page,
                      std::optional<detail::BeaconToolId> &out)
{
    out.reset();
    if (type == od::json_type::string) {
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        if (plain)
            out.emplace(QByteArrayView(text.data(), qsizetype(text.size())));
        else
            out = rewrittenId(page, QByteArray(text.data(), qsizetype(text.size())));
        return SUCCESS;
    }
    if (type != od::json_type::number)
        return checkScalar(value, type);
    // The token and the blanks after it.
    const std::string_view token = value.raw_json_token();
    std::variant<qint64, double> number;
    SIMDJSON_TRY(readNumber(value, number));
    const qint64 *integer = std::get_if<qint64>(&number);
    if (!integer) {
        out = rewrittenId(
            page,
            QString::number(std::get<double>(number), 'g', QLocale::FloatingPointShortest)
                .toUtf8());
        return SUCCESS;
    }
    std::array<char, 24> digits {};
    const char *end = std::to_chars(digits.data(), digits.data() + digits.size(), *integer).ptr;
    const std::string_view decimal(digits.data(), std::size_t(end - digits.data()));
    const bool asWritten = token.substr(0, decimal.size()) == decimal
        && (token.size() == decimal.size() || isBlank(token[decimal.size()]));
    if (asWritten)
        out.emplace(QByteArrayView(token.data(), qsizetype(decimal.size())));
    else
        out = rewrittenId(page, QByteArray(decimal.data(), qsizetype(decimal.size())));
    return SUCCESS;
}

// readScalar() into a member of `members`, text as a span of the reply
// where it holds no escapes.
error_code readMember(od::value value, od::json_type type, LiveMapAssetMembers &members, Slot slot)
{
    switch (type) {
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        if (plain)
            members.setReplyText(slot, text);
        else
            members.setText(slot, toQString(text));
        return SUCCESS;
    }
    case od::json_type::number: {
        std::variant<qint64, double> number;
        SIMDJSON_TRY(readNumber(value, number));
        if (const qint64 *integer = std::get_if<qint64>(&number))
            members.setInteger(slot, *integer);
        else
            members.setReal(slot, std::get<double>(number));
        return SUCCESS;
    }
    case od::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        members.setBoolean(slot, truth);
        return SUCCESS;
    }
    case od::json_type::null: {
        SIMDJSON_TRY(detail::readJsonNull(value));
        members.setNull(slot);
        return SUCCESS;
    }
    default:
        return simdjson::INCORRECT_TYPE;
    }
}

// The walks are inlined whole, except under AddressSanitizer: g++ 12
// then spends over twenty minutes optimising the checks of the asset walk,
// and about a minute those of its parts.
#ifdef __SANITIZE_ADDRESS__
#define INLINED_WHOLE
#else
#define INLINED_WHOLE [[gnu::flatten]]
#endif

error_code validate(od::value value, int depth);

error_code validateObject(od::object object, int depth)
{
    for (auto field : object) {
        std::string_view key;
        SIMDJSON_TRY(readKey(field, key));
        od::value member;
        SIMDJSON_TRY(field.value().get(member));
        SIMDJSON_TRY(validate(member, depth + 1));
    }
    return SUCCESS;
}

// Reads every token of `value`, a value at nesting level `depth`, so that
// nothing the walk skips goes unchecked. Inlined whole, down to the
// parser's own steps, as simdjson's walk is: most of a reply's values are
// only checked, and each call between the pieces of the check cost more
// than the piece.
INLINED_WHOLE error_code validate(od::value value, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (isScalar(type))
        return checkScalar(value, type);
    if (depth > kMaxNesting)
        return simdjson::DEPTH_ERROR;
    if (type == od::json_type::object) {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        return validateObject(object, depth);
    }
    od::array array;
    SIMDJSON_TRY(value.get_array().get(array));
    for (auto element : array) {
        od::value item;
        SIMDJSON_TRY(element.get(item));
        SIMDJSON_TRY(validate(item, depth + 1));
    }
    return SUCCESS;
}

// The asset walk's check of a value it does not read: out of line, so that
// the walk, inlined whole, stays small.
[[gnu::noinline]] error_code validateMember(od::value value, int depth)
{
    return validate(value, depth);
}

// What the walk does with a member: values below Slot::slotCount name the
// slot that keeps it. Plain numbers, not optionals: the walk asks for every
// key of every asset, and a switch on the length answers without a call.
constexpr int kActionOther = Slot::slotCount;
constexpr int kActionLocation = kActionOther + 1;
constexpr int kActionStatus = kActionOther + 2;
constexpr int kActionBeacons = kActionOther + 3;
constexpr int kActionCategories = kActionOther + 4;
constexpr int kActionLastPrestart = kActionOther + 5;
constexpr int kActionServiceReminders = kActionOther + 6;
constexpr int kActionIgnition = kActionOther + 7;
constexpr int kActionMovement = kActionOther + 8;

using detail::equalsLiteral;

inline int assetAction(std::string_view key)
{
    switch (key.size()) {
    case 4:
        return equalsLiteral(key, "name") ? Slot::name : kActionOther;
    case 5:
        return equalsLiteral(key, "model") ? Slot::model : kActionOther;
    case 6:
        return equalsLiteral(key, "status") ? kActionStatus : kActionOther;
    case 7:
        return equalsLiteral(key, "site_id") ? Slot::siteId : kActionOther;
    case 8:
        if (equalsLiteral(key, "location"))
            return kActionLocation;
        return equalsLiteral(key, "mobility") ? Slot::mobility : kActionOther;
    case 9:
        if (equalsLiteral(key, "reference"))
            return Slot::reference;
        if (equalsLiteral(key, "client_id"))
            return Slot::clientId;
        return equalsLiteral(key, "site_name") ? Slot::siteName : kActionOther;
    case 10:
        if (equalsLiteral(key, "categories"))
            return kActionCategories;
        return equalsLiteral(key, "asset_name") ? Slot::assetName : kActionOther;
    case 11:
        return equalsLiteral(key, "client_name") ? Slot::clientName : kActionOther;
    case 13:
        if (equalsLiteral(key, "last_prestart"))
            return kActionLastPrestart;
        return equalsLiteral(key, "serial_number") ? Slot::serialNumber : kActionOther;
    case 15:
        return equalsLiteral(key, "asset_reference") ? Slot::assetReference : kActionOther;
    case 17:
        if (equalsLiteral(key, "bluetooth_beacons"))
            return kActionBeacons;
        return equalsLiteral(key, "service_reminders") ? kActionServiceReminders : kActionOther;
    case 24:
        return equalsLiteral(key, "bluetooth_reader_capable") ? Slot::readerCapable : kActionOther;
    case 28:
        return equalsLiteral(key, "bluetooth_reader_has_history") ? Slot::readerHasHistory
                                                                  : kActionOther;
    default:
        return kActionOther;
    }
}

inline int locationAction(std::string_view key)
{
    switch (key.size()) {
    case 5:
        return equalsLiteral(key, "speed") ? Slot::speed : kActionOther;
    case 7:
        return equalsLiteral(key, "heading") ? Slot::heading : kActionOther;
    case 8:
        return equalsLiteral(key, "latitude") ? Slot::latitude : kActionOther;
    case 9:
        return equalsLiteral(key, "longitude") ? Slot::longitude : kActionOther;
    case 10:
        if (equalsLiteral(key, "satellites"))
            return Slot::satellites;
        return equalsLiteral(key, "fix_status") ? Slot::fixStatus : kActionOther;
    case 11:
        return equalsLiteral(key, "record_time") ? Slot::recordTime : kActionOther;
    case 12:
        return equalsLiteral(key, "receive_time") ? Slot::receiveTime : kActionOther;
    case 15:
        if (equalsLiteral(key, "output_1_status"))
            return Slot::output1Status;
        return equalsLiteral(key, "battery_voltage") ? Slot::batteryVoltage : kActionOther;
    case 16:
        if (equalsLiteral(key, "external_voltage"))
            return Slot::externalVoltage;
        return equalsLiteral(key, "cellular_quality") ? Slot::cellularQuality : kActionOther;
    case 18:
        return equalsLiteral(key, "record_time_device") ? Slot::recordTimeDevice : kActionOther;
    case 20:
        return equalsLiteral(key, "movement_trip_status") ? kActionMovement : kActionOther;
    case 21:
        return equalsLiteral(key, "ignition_input_status") ? kActionIgnition : kActionOther;
    default:
        return kActionOther;
    }
}

// The keys of the assets' own objects and of their locations.
struct FleetKeyActions
{
    detail::KeyActions asset;
    detail::KeyActions location;
};

// The action of a member's key: the one foreseen, else the key read and
// told by `lookup`.
template<class Lookup>
error_code keyAction(simdjson::simdjson_result<od::field> &member, detail::KeyActions &actions,
                     Lookup lookup, int &action)
{
    SIMDJSON_TRY(member.error());
    if (actions.foreseen(member.value_unsafe().key().raw(), action))
        return SUCCESS;
    std::string_view key;
    bool plain = false;
    SIMDJSON_TRY(readKey(member, key, plain));
    action = actions.learn(key, plain, lookup(key));
    return SUCCESS;
}

// The members of one asset object, taken as its walk validates it.
class AssetWalk
{
public:
    AssetWalk(LiveMapAssetMembers &assetMembers, detail::LiveMapCategoryLists &categoryLists,
              FleetKeyActions &keyActions)
        : members(assetMembers)
        , m_categoryLists(categoryLists)
        , m_keyActions(keyActions)
    { }

    // The record's own, filled in place.
    LiveMapAssetMembers &members;
    // A member the record reads was of a kind its slot does not take (an
    // object for a name, say): the record is then built the Qt way.
    bool irregular = false;

    // Inlined whole: passing the parser's values from call to call through
    // memory costs more than reading them. On a line of its own: the same
    // walk placed 16, 32 or 48 bytes off one took 2% longer, and where it
    // lands otherwise moves with every change to the library.
    INLINED_WHOLE [[gnu::aligned(64)]] error_code walk(od::object asset, int depth)
    {
        m_keyActions.asset.restart();
        for (auto field : asset) {
            int action = kActionOther;
            SIMDJSON_TRY(keyAction(field, m_keyActions.asset, assetAction, action));
            od::value value;
            SIMDJSON_TRY(field.value().get(value));
            SIMDJSON_TRY(member(action, value, depth + 1));
        }
        return SUCCESS;
    }

private:
    // The members a record keeps and those it skips, most of an asset's,
    // before the few of their own: a jump table on the action missed as
    // often as the one on the key's length did.
    error_code member(int action, od::value value, int depth)
    {
        if (action < Slot::slotCount)
            return scalar(value, depth, Slot(action));
        if (action == kActionOther)
            return validateMember(value, depth);
        if (action == kActionLocation)
            return location(value, depth);
        if (action == kActionStatus)
            return status(value, depth);
        if (action == kActionBeacons)
            return beacons(value, depth);
        if (action == kActionCategories)
            return categories(value, depth);
        return statusExtra(action, value, depth);
    }

    error_code statusExtra(int action, od::value value, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (action == kActionLastPrestart)
            members.prestartIsObject = type == od::json_type::object;
        else
            members.hasServiceReminders = type == od::json_type::array;
        return validateMember(value, depth);
    }

    error_code scalar(od::value value, int depth, Slot slot)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (isScalar(type))
            return readMember(value, type, members, slot);
        irregular = true;
        return validateMember(value, depth);
    }

    error_code location(od::value value, int depth)
    {
        // A new record holds no report yet; a repeated key's last value is
        // the one that counts.
        if (m_locationSeen)
            members.clearLocation();
        m_locationSeen = true;
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::object)
            return validateMember(value, depth);
        members.locationIsObject = true;
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        m_keyActions.location.restart();
        for (auto field : object) {
            int action = kActionOther;
            SIMDJSON_TRY(keyAction(field, m_keyActions.location, locationAction, action));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            if (action == kActionIgnition)
                members.locationHasIgnition = true;
            else if (action == kActionMovement)
                members.locationHasMovement = true;
            SIMDJSON_TRY(action < Slot::slotCount ? scalar(member, depth + 1, Slot(action))
                                                  : validateMember(member, depth + 1));
        }
        return SUCCESS;
    }

    error_code status(od::value value, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        members.statusIsArray = false;
        members.clear(Slot::status);
        if (type != od::json_type::array)
            return scalar(value, depth, Slot::status);
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        members.statusIsArray = true;
        bool first = true;
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            SIMDJSON_TRY(first ? scalar(item, depth + 1, Slot::status)
                               : validateMember(item, depth + 1));
            first = false;
        }
        return SUCCESS;
    }

    // The ids of "categories", as LiveMapAssetMembers keeps them.
    error_code categories(od::value value, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::array) {
            members.setCategoryIdValues({});
            return validateMember(value, depth);
        }
        const char *start = nullptr;
        SIMDJSON_TRY(value.current_location().get(start));
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        if (const QList<QJsonValue> *known = m_categoryLists.find(start)) {
            members.setCategoryIdValues(*known);
            std::string_view skipped;
            return array.raw_json().get(skipped);
        }
        QList<QJsonValue> ids;
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            QJsonValue id(QJsonValue::Undefined);
            SIMDJSON_TRY(categoryId(item, depth + 1, id));
            ids.append(id);
        }
        const char *next = nullptr;
        SIMDJSON_TRY(value.current_location().get(next));
        m_categoryLists.add(QByteArrayView(start, next - start), ids);
        members.setCategoryIdValues(std::move(ids));
        return SUCCESS;
    }

    // An element's id: the element itself, or an object's "id"; undefined
    // for anything else, which names no category.
    error_code categoryId(od::value element, int depth, QJsonValue &id)
    {
        od::json_type type;
        SIMDJSON_TRY(element.type().get(type));
        if (isScalar(type))
            return readScalar(element, type, id);
        if (type != od::json_type::object)
            return validateMember(element, depth);
        od::object object;
        SIMDJSON_TRY(element.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            SIMDJSON_TRY(member.type().get(type));
            if (key != "id" || !isScalar(type)) {
                if (key == "id")
                    id = QJsonValue(QJsonValue::Undefined);
                SIMDJSON_TRY(validateMember(member, depth + 1));
                continue;
            }
            SIMDJSON_TRY(readScalar(member, type, id));
        }
        return SUCCESS;
    }

    error_code beacons(od::value value, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        members.mayHaveBeacons = false;
        if (type != od::json_type::array) {
            members.setBeaconsText({});
            return validateMember(value, depth);
        }
        const char *start = nullptr;
        SIMDJSON_TRY(value.current_location().get(start));
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            members.mayHaveBeacons = true;
            SIMDJSON_TRY(validateMember(item, depth + 1));
        }
        if (!members.mayHaveBeacons) {
            members.setBeaconsText({});
            return SUCCESS;
        }
        const char *next = nullptr;
        SIMDJSON_TRY(value.current_location().get(next));
        members.setBeaconsText(std::string_view(start, std::size_t(next - start)));
        return SUCCESS;
    }

    detail::LiveMapCategoryLists &m_categoryLists;
    FleetKeyActions &m_keyActions;
    bool m_locationSeen = false;
};

// The text of a value from its first token up to the token after it.
QByteArrayView spanOf(const char *start, const char *next)
{
    return QByteArrayView(start, next - start);
}

// Throws unless the walk went through.
void check(error_code error)
{
    if (error != SUCCESS)
        failUnexpectedData();
}

// A fleet reply's key, the id of its asset.
struct AssetKey
{
    std::string_view utf8;
    // The reply's own bytes: the record keeps them, not a string.
    bool inReply = false;
};

// The asset under `key`; when `value` is not an object, an empty record that
// stands in for it and `isObject` false.
LiveMapAsset readAsset(const AssetKey &key, od::value value, LiveMapAssetBuilder &builder,
                       detail::LiveMapCategoryLists &categoryLists, FleetKeyActions &keyActions,
                       od::document &document, bool &isObject)
{
    od::json_type type;
    check(value.type().get(type));
    isObject = type == od::json_type::object;
    if (!isObject) {
        check(validate(value, 2));
        builder.start(toQString(key.utf8));
        return builder.finish({});
    }
    const char *start = nullptr;
    check(value.current_location().get(start));
    od::object object;
    check(value.get_object().get(object));
    LiveMapAssetMembers &members = key.inReply
        ? builder.start(QByteArrayView(key.utf8.data(), qsizetype(key.utf8.size())))
        : builder.start(toQString(key.utf8));
    AssetWalk walk(members, categoryLists, keyActions);
    check(walk.walk(object, 2));
    const char *next = nullptr;
    check(document.current_location().get(next));
    LiveMapAsset asset = builder.finish(spanOf(start, next));
    if (walk.irregular)
        return LiveMapAsset::fromJson(asset.id(), asset.json());
    return asset;
}

} // namespace

namespace detail {

void requireJsonObjectText(const QByteArray &body)
{
    const ParserRoomRelease release;
    const QByteArray text = padded(body);
    od::document document;
    od::object object;
    check(openObject(text, document, object));
    check(validateObject(object, 1));
    check(requireEnd(document));
}

std::optional<QList<LiveMapAsset>> readFleetJson(const QByteArray &body)
{
    const ParserRoomRelease release;
    const QByteArray text = padded(body);
    od::document document;
    od::object reply;
    check(openObject(text, document, reply));

    QList<LiveMapAsset> assets;
    // Where a value that is not an object stands, refused once the whole
    // reply is known to be JSON.
    QSet<qsizetype> notObjects;
    detail::LiveMapFleetKeys keys;
    detail::LiveMapCategoryLists categoryLists(text);
    LiveMapAssetBuilder builder(text);
    FleetKeyActions keyActions;
    for (auto field : reply) {
        AssetKey key;
        check(readKey(field, key.utf8, key.inReply));
        od::value value;
        check(field.value().get(value));
        const char *start = nullptr;
        const bool first = assets.isEmpty() && !value.current_location().get(start);
        const qsizetype position = keys.positionOf(key.utf8, assets);
        bool isObject = false;
        LiveMapAsset asset
            = readAsset(key, value, builder, categoryLists, keyActions, document, isObject);
        const char *next = nullptr;
        if (first && !document.current_location().get(next)) {
            // Assets are alike in size: the first tells about how many follow,
            // and the list is built without growing step by step.
            const qsizetype count = text.size() / qMax<qsizetype>(next - start, 64) + 16;
            assets.reserve(qMin(count, kMaxReservedAssets));
        }
        if (!isObject)
            notObjects.insert(position);
        else if (!notObjects.isEmpty())
            notObjects.remove(position);
        if (position < assets.size())
            assets[position] = std::move(asset);
        else
            assets.append(std::move(asset));
    }
    check(requireEnd(document));
    if (!notObjects.isEmpty())
        return std::nullopt;
    return assets;
}

QJsonObject BeaconPageTool::object() const
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size())).object();
}

std::optional<BeaconPage> readBeaconPage(const QByteArray &body)
{
    const ParserRoomRelease release;
    BeaconPage page;
    page.text = padded(body);
    const QByteArray &text = page.text;
    od::document document;
    od::object reply;
    check(openObject(text, document, reply));

    bool valid = false;
    for (auto field : reply) {
        std::string_view key;
        check(readKey(field, key));
        od::value value;
        check(field.value().get(value));
        if (key == "next_offset") {
            od::json_type type;
            check(value.type().get(type));
            page.nextOffset = QJsonValue();
            if (isScalar(type))
                check(readScalar(value, type, page.nextOffset));
            else
                check(validate(value, 2));
            continue;
        }
        if (key != "tools") {
            check(validate(value, 2));
            continue;
        }
        page.tools.clear();
        od::json_type type;
        check(value.type().get(type));
        valid = type == od::json_type::array;
        if (!valid) {
            check(validate(value, 2));
            continue;
        }
        od::array tools;
        check(value.get_array().get(tools));
        for (auto element : tools) {
            od::value tool;
            check(element.get(tool));
            check(tool.type().get(type));
            if (type != od::json_type::object) {
                valid = false;
                check(validate(tool, 3));
                continue;
            }
            const char *start = nullptr;
            check(tool.current_location().get(start));
            od::object object;
            check(tool.get_object().get(object));
            std::optional<BeaconToolId> assetId;
            for (auto member : object) {
                std::string_view name;
                check(readKey(member, name));
                od::value memberValue;
                check(member.value().get(memberValue));
                if (name != "asset_id") {
                    check(validate(memberValue, 4));
                    continue;
                }
                od::json_type memberType {};
                check(memberValue.type().get(memberType));
                if (isScalar(memberType)) {
                    check(readToolId(memberValue, memberType, page, assetId));
                    continue;
                }
                assetId.reset();
                check(validate(memberValue, 4));
            }
            const char *next = nullptr;
            check(document.current_location().get(next));
            if (page.tools.isEmpty()) {
                // Tools are alike in size: the first tells about how many follow.
                const qsizetype count = text.size() / qMax<qsizetype>(next - start, 64) + 16;
                page.tools.reserve(qMin(count, kMaxReservedAssets));
            }
            page.tools.append({assetId, spanOf(start, next)});
        }
    }
    check(requireEnd(document));
    if (!valid)
        return std::nullopt;
    return page;
}

} // namespace detail

// The walk's pieces that the live stream's decoder shares.
namespace detail {

QByteArray paddedJsonText(const QByteArray &body)
{
    return padded(body);
}

simdjson::error_code validateJsonValue(simdjson::ondemand::value value, int depth)
{
    return validate(value, depth);
}

simdjson::error_code readJsonKey(simdjson::simdjson_result<simdjson::ondemand::field> &member,
                                 std::string_view &key)
{
    return readKey(member, key);
}

simdjson::error_code readJsonText(simdjson::ondemand::value value, std::string_view &text,
                                  bool &plain)
{
    return readText(value, text, plain);
}

simdjson::error_code readJsonNumber(simdjson::ondemand::value value,
                                    std::variant<qint64, double> &out)
{
    return readNumber(value, out);
}

} // namespace detail
