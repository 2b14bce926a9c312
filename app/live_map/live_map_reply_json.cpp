/*
 * Reads the platform's fleet and beacon replies with simdjson and checks the whole text on the
 * way, including the parts it does not keep. The body is padded, opened as a top-level object and
 * walked once; each asset or tool keeps the span of its own JSON next to the members picked out.
 * Broken JSON throws. Sound JSON of the wrong form gives nullopt, decided after the walk has
 * reached the end. Walk functions return simdjson error codes, which check() turns into the
 * exception at the outer level.
 */
#include "app/live_map/live_map_reply_json.h"

#include "app/live_map/live_map_exception.h"
#include "app/live_map/live_map_json_walk.h"
#include "app/live_map/map_json.h"

#include <QHash>
#include <QIODevice>
#include <QJsonDocument>
#include <QLocale>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <variant>

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;
using Slot = LiveMapAssetMembers::Slot;

const QString kUnexpectedData = QStringLiteral("The platform returned unexpected map data.");

// Qt's parser refuses deeper documents; so do we, which also bounds the
// recursion below.
constexpr int kMaxNesting = 1024;

[[noreturn]] void failUnexpectedData()
{
    throw LiveMapException(kUnexpectedData);
}

constexpr qsizetype kPadding = simdjson::SIMDJSON_PADDING;
// What a reply's first asset may make its decoder reserve room for.
constexpr qsizetype kMaxReservedAssets = 1 << 20;

// The body with the padding that simdjson reads past the end: the body itself
// when its buffer has room, else a padded copy.
QByteArray padded(const QByteArray &body)
{
    // The returned QByteArray shares the body's buffer, so nothing is copied here. A QByteArray
    // over raw data reports no capacity and takes the copying path.
    if (body.capacity() - body.size() >= kPadding)
        return body;
    QByteArray copy;
    copy.reserve(body.size() + kPadding);
    copy.append(body);
    return copy;
}

od::parser &threadParser()
{
    // Kept per thread so that its buffers are reused from reply to reply. It serves one document
    // at a time: opening the next one ends the views that the last one gave out.
    thread_local od::parser parser;
    return parser;
}

// A document of `body` (padded) whose top level is an object.
error_code openObject(const QByteArray &body, od::document &document, od::object &object)
{
    // simdjson compares capacity with size to see that its padding is there, which is why callers
    // pass the result of padded() and not the bare body.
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
    // The test reads backwards: current_location() fails once the document is used up, so an error
    // here is the good outcome. It means something only after the top-level object has been walked
    // to its end.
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

// "-?[1-9][0-9]*" and the blanks after it.
bool isIntegerLiteral(std::string_view token)
{
    // A raw token runs up to the next token, so blanks may trail the digits.
    while (!token.empty()
           && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n'
               || token.back() == '\r'))
        token.remove_suffix(1);
    if (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    // A leading zero is no JSON integer of more than one digit. A lone 0 is turned down as well,
    // which does no harm: callers ask after simdjson failed to read the number, and it reads 0.
    if (token.empty() || token.front() == '0')
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number as Qt's parser holds it: an integer when it is one that fits 64
// bits, else a double.
error_code readNumber(od::value value, std::variant<qint64, double> &out)
{
    // Has to be taken before get_number(), which moves past the value.
    const std::string_view token = value.raw_json_token();
    od::number number;
    // 18446744073709551616 is one more than 64 bits hold, so simdjson fails on it; as a plain
    // integer it is then read as a double. A malformed token such as 12x fails the literal test
    // and stays an error.
    if (value.get_number().get(number)) {
        // simdjson stops at 64 bits; like Qt, take longer integers as doubles.
        if (!isIntegerLiteral(token))
            return simdjson::NUMBER_ERROR;
        out = QByteArray(token.data(), static_cast<qsizetype>(token.size())).toDouble();
        return SUCCESS;
    }
    // Integers above the signed range that still fit 64 unsigned bits, from 9223372036854775808
    // on, take the other branch and become doubles.
    if (number.is_int64())
        out = static_cast<qint64>(number.get_int64());
    else
        out = number.as_double();
    return SUCCESS;
}

// Reads a string, number, boolean or null as Qt's parser would hold it.
error_code readScalar(od::value value, od::json_type type, QJsonValue &out)
{
    switch (type) {
    case od::json_type::string: {
        std::string_view text;
        SIMDJSON_TRY(value.get_string().get(text));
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
        bool isNull = false;
        // The type comes from the token's first character, so a misspelt null gets this far and
        // has to be caught here.
        SIMDJSON_TRY(value.is_null().get(isNull));
        if (!isNull)
            return simdjson::INCORRECT_TYPE;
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
        return value.get_string().get(text);
    }
    case od::json_type::number: {
        const std::string_view token = value.raw_json_token();
        od::number number;
        // The same exception as in readNumber(): an integer too long for 64 bits is still a valid
        // number.
        if (value.get_number().get(number) && !isIntegerLiteral(token))
            return simdjson::NUMBER_ERROR;
        return SUCCESS;
    }
    case od::json_type::boolean: {
        bool truth = false;
        return value.get_bool().get(truth);
    }
    case od::json_type::null: {
        bool isNull = false;
        SIMDJSON_TRY(value.is_null().get(isNull));
        return isNull ? SUCCESS : simdjson::INCORRECT_TYPE;
    }
    default:
        return simdjson::INCORRECT_TYPE;
    }
}

// QString::number() of an integer, without its locale machinery, which
// costs a page of tools more than reading them.
QString decimalText(qint64 integer)
{
    // The longest magnitude has 19 digits. The sign is added to the text and does not go through
    // this array.
    std::array<char16_t, 20> digits {};
    std::size_t at = digits.size();
    // Negated one digit at a time: the lowest integer has no positive form.
    qint64 rest = integer;
    // Digits are written from the back. For -305 the remainders are -5, 0 and -3, which leaves 305
    // in the array, and the sign goes in front afterwards. The loop body runs at least once, so 0
    // gives "0".
    do {
        const qint64 digit = rest % 10;
        digits[--at] = char16_t(u'0' + (digit < 0 ? -digit : digit));
        rest /= 10;
    } while (rest != 0);
    QString text;
    text.reserve(qsizetype(digits.size() - at) + 1);
    if (integer < 0)
        text += u'-';
    text.append(reinterpret_cast<const QChar *>(digits.data() + at), qsizetype(digits.size() - at));
    return text;
}

// "asset_id" as jsonScalarText() gives it, read straight into its text: a
// page reads one per tool.
error_code readIdText(od::value value, od::json_type type, std::optional<QString> &out)
{
    // Cleared first, so with a repeated key the last one decides, even when it gives no text.
    out.reset();
    if (type == od::json_type::string) {
        std::string_view text;
        SIMDJSON_TRY(value.get_string().get(text));
        out = toQString(text);
        return SUCCESS;
    }
    // A boolean or null is checked but names no asset, so out stays empty.
    if (type != od::json_type::number)
        return checkScalar(value, type);
    std::variant<qint64, double> number;
    SIMDJSON_TRY(readNumber(value, number));
    if (const qint64 *integer = std::get_if<qint64>(&number))
        out = decimalText(*integer);
    else
        out = QString::number(std::get<double>(number), 'g', QLocale::FloatingPointShortest);
    return SUCCESS;
}

// readScalar() into a member of `members`, text as a span of the reply
// where it holds no escapes.
error_code readMember(od::value value, od::json_type type, LiveMapAssetMembers &members, Slot slot)
{
    switch (type) {
    case od::json_type::string: {
        // Taken before get_string() moves past the value.
        const std::string_view token = value.raw_json_token();
        std::string_view text;
        SIMDJSON_TRY(value.get_string().get(text));
        // The token is the quoted text and any blanks after it.
        if (token.find('\\') == std::string_view::npos)
            members.setReplyText(slot, token.substr(1, text.size()));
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
        bool isNull = false;
        SIMDJSON_TRY(value.is_null().get(isNull));
        if (!isNull)
            return simdjson::INCORRECT_TYPE;
        members.setNull(slot);
        return SUCCESS;
    }
    default:
        return simdjson::INCORRECT_TYPE;
    }
}

// Declared ahead because validateObject() and validate() call each other, one nesting level deeper
// per call.
error_code validate(od::value value, int depth);

// Does not test the depth of the object itself: validate() has done so before calling, and
// requireJsonObjectText() starts at level 1.
error_code validateObject(od::object object, int depth)
{
    for (auto field : object) {
        std::string_view key;
        // Unescaping the key also catches bad escapes in keys that nobody reads.
        SIMDJSON_TRY(field.unescaped_key().get(key));
        od::value member;
        SIMDJSON_TRY(field.value().get(member));
        SIMDJSON_TRY(validate(member, depth + 1));
    }
    return SUCCESS;
}

// Reads every token of `value`, a value at nesting level `depth`, so that
// nothing the walk skips goes unchecked.
error_code validate(od::value value, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (isScalar(type))
        return checkScalar(value, type);
    // The top-level value is level 1, so an array or object at level 1024 passes and one at 1025
    // fails. Scalars returned above, as they cannot recurse.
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

// The members of one asset object, taken as its walk validates it.
class AssetWalk
{
public:
    explicit AssetWalk(const QByteArray &reply)
        : members(reply)
    { }

    LiveMapAssetMembers members;
    // A member the record reads was of a kind its slot does not take (an
    // object for a name, say): the record is then built the Qt way.
    bool irregular = false;

    // depth is the level of the asset itself, so its members are one deeper. Each field is handed
    // on exactly once, and with repeated keys the later value overwrites the earlier one.
    error_code walk(od::object asset, int depth)
    {
        for (auto field : asset) {
            std::string_view key;
            SIMDJSON_TRY(field.unescaped_key().get(key));
            od::value value;
            SIMDJSON_TRY(field.value().get(value));
            SIMDJSON_TRY(member(key, value, depth + 1));
        }
        return SUCCESS;
    }

private:
    error_code member(std::string_view key, od::value value, int depth)
    {
        // The keys with their own handling come before the slot lookup. "status" is in the slot
        // table too, and going through it would mark an array as irregular.
        if (key == "location")
            return location(value, depth);
        if (key == "status")
            return status(value, depth);
        if (key == "bluetooth_beacons")
            return beacons(value, depth);
        if (key == "categories")
            return categories(value, depth);
        if (const std::optional<Slot> slot = LiveMapAssetMembers::assetSlot(key))
            return scalar(value, depth, *slot);
        if (key == "last_prestart" || key == "service_reminders")
            return statusExtra(key, value, depth);
        return validate(value, depth);
    }

    // Notes the value's type alone and then validates the content. Asking for the type does not
    // move the parser, so validate() still sees the whole value.
    error_code statusExtra(std::string_view key, od::value value, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (key == "last_prestart")
            members.prestartIsObject = type == od::json_type::object;
        else
            members.hasServiceReminders = type == od::json_type::array;
        return validate(value, depth);
    }

    error_code scalar(od::value value, int depth, Slot slot)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (isScalar(type))
            return readMember(value, type, members, slot);
        // The slot cannot hold this, but the value still has to be proved valid. The flag is never
        // taken back, so readAsset() rebuilds the asset even if a repeated key brings a scalar
        // later.
        irregular = true;
        return validate(value, depth);
    }

    error_code location(od::value value, int depth)
    {
        // Cleared before the type is known: a repeated "location" must not keep members of the
        // earlier one, and a value that is not an object leaves the location empty.
        members.clearLocation();
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::object)
            return validate(value, depth);
        members.locationIsObject = true;
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(field.unescaped_key().get(key));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            if (key == "ignition_input_status")
                members.locationHasIgnition = true;
            else if (key == "movement_trip_status")
                members.locationHasMovement = true;
            const std::optional<Slot> slot = LiveMapAssetMembers::locationSlot(key);
            // Either branch reads the member to its end, so kept and skipped members are checked
            // alike.
            SIMDJSON_TRY(slot ? scalar(member, depth + 1, *slot) : validate(member, depth + 1));
        }
        return SUCCESS;
    }

    // Keeps a scalar, or the first element of an array, and validates the other elements. ["a",
    // "b"] keeps "a" and sets statusIsArray.
    error_code status(od::value value, int depth)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        // Reset first, so that an empty array leaves the status undefined and a repeated key
        // starts afresh.
        members.setStatus(QJsonValue(QJsonValue::Undefined));
        if (type != od::json_type::array)
            return scalar(value, depth, Slot::status);
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        members.statusIsArray = true;
        bool first = true;
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            SIMDJSON_TRY(first ? scalar(item, depth + 1, Slot::status) : validate(item, depth + 1));
            first = false;
        }
        return SUCCESS;
    }

    // The ids of "categories", as LiveMapAssetMembers keeps them.
    error_code categories(od::value value, int depth)
    {
        // Emptied first, so a value that is no array, or a repeated key, keeps no earlier ids.
        members.setCategoryIdValues({});
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        if (type != od::json_type::array)
            return validate(value, depth);
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        QList<QJsonValue> ids;
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            // Every element adds one entry, so the list lines up with the array: [4, {"id": 7},
            // []] gives 4, 7 and undefined.
            QJsonValue id(QJsonValue::Undefined);
            SIMDJSON_TRY(categoryId(item, depth + 1, id));
            ids.append(id);
        }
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
            return validate(element, depth);
        od::object object;
        SIMDJSON_TRY(element.get_object().get(object));
        // The loop goes on after "id" because the remaining members need checking too, and a
        // repeated "id" replaces the earlier one.
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(field.unescaped_key().get(key));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            SIMDJSON_TRY(member.type().get(type));
            if (key != "id" || !isScalar(type)) {
                // An "id" that is an array or object names nothing, and it also cancels a scalar
                // "id" read before it.
                if (key == "id")
                    id = QJsonValue(QJsonValue::Undefined);
                SIMDJSON_TRY(validate(member, depth + 1));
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
        // Reset for a repeated key. Any element sets it again below, whatever its type, so []
        // stays false.
        members.mayHaveBeacons = false;
        if (type != od::json_type::array)
            return validate(value, depth);
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            members.mayHaveBeacons = true;
            SIMDJSON_TRY(validate(item, depth + 1));
        }
        return SUCCESS;
    }
};

// The text of a value from its first token up to the token after it.
QByteArrayView spanOf(const char *start, const char *next)
{
    // next is the start of the following token, so the span may end in blanks, which a JSON parser
    // ignores.
    return QByteArrayView(start, next - start);
}

// Throws unless the walk went through.
void check(error_code error)
{
    if (error != SUCCESS)
        failUnexpectedData();
}

// The asset under `id`, or nullopt when `value` is not an object.
std::optional<LiveMapAsset> readAsset(const QString &id, od::value value, const QByteArray &reply,
                                      od::document &document)
{
    od::json_type type;
    check(value.type().get(type));
    if (type != od::json_type::object) {
        // A value that is no object is still checked to its end before the caller hears of it, so
        // broken JSON inside it throws.
        check(validate(value, 2));
        return std::nullopt;
    }
    const char *start = nullptr;
    // Taken before get_object() moves the parser into the asset.
    check(value.current_location().get(start));
    od::object object;
    check(value.get_object().get(object));
    AssetWalk walk(reply);
    // The reply is level 1 and the asset level 2.
    check(walk.walk(object, 2));
    const char *next = nullptr;
    // After the walk the document stands on the token that follows the asset, which ends its span.
    check(document.current_location().get(next));
    LiveMapAsset asset = LiveMapAsset::fromText(id, spanOf(start, next), std::move(walk.members));
    if (walk.irregular)
        return LiveMapAsset::fromJson(id, asset.json());
    return asset;
}

} // namespace

namespace detail {

QByteArray readReplyBody(QIODevice &device)
{
    const qint64 size = device.bytesAvailable();
    QByteArray body;
    // Room for the padding is reserved up front, so padded() can hand the body on without copying
    // it. Shrinking the array below keeps that room.
    body.reserve(size + kPadding);
    body.resize(size);
    // Trims the array to what was read. A failed read returns -1, which counts as nothing.
    body.resize(qMax<qint64>(device.read(body.data(), size), 0));
    // Whatever arrived meanwhile.
    if (device.bytesAvailable() > 0)
        body.append(device.readAll());
    return body;
}

// Checks without building anything, and throws unless the text is one JSON object with nothing but
// blanks after it.
void requireJsonObjectText(const QByteArray &body)
{
    const QByteArray text = padded(body);
    od::document document;
    od::object object;
    check(openObject(text, document, object));
    check(validateObject(object, 1));
    check(requireEnd(document));
}

// Returns the assets in the order in which their ids first appear. Broken JSON throws, and an
// entry that is not an object gives nullopt. An empty object gives an empty list.
std::optional<QList<LiveMapAsset>> readFleetJson(const QByteArray &body)
{
    const QByteArray text = padded(body);
    od::document document;
    od::object reply;
    check(openObject(text, document, reply));

    // Nullopt for a value that is not an object, refused once the whole
    // reply is known to be JSON.
    QList<std::optional<LiveMapAsset>> entries;
    // Keyed by the parser's copies of the keys, which last as long as the
    // document.
    QHash<QByteArrayView, qsizetype> positions;
    for (auto field : reply) {
        std::string_view key;
        check(field.unescaped_key().get(key));
        od::value value;
        check(field.value().get(value));
        const char *start = nullptr;
        // No position is recorded before the first entry is done, so this holds for that entry
        // alone and later ones skip the location call.
        const bool first = positions.isEmpty() && !value.current_location().get(start);
        std::optional<LiveMapAsset> entry = readAsset(toQString(key), value, text, document);
        const char *next = nullptr;
        if (first && !document.current_location().get(next)) {
            // Assets are alike in size: the first tells about how many follow,
            // and the index is built without growing step by step.
            const qsizetype count = text.size() / qMax<qsizetype>(next - start, 64) + 16;
            positions.reserve(qMin(count, kMaxReservedAssets));
            entries.reserve(qMin(count, kMaxReservedAssets));
        }
        const QByteArrayView id(key.data(), qsizetype(key.size()));
        const auto found = positions.constFind(id);
        if (found != positions.cend()) {
            // A repeated id keeps its first place and takes the last value: a, b, a gives the
            // second a followed by b. This also replaces an earlier entry that was not an object.
            entries[*found] = std::move(entry);
            continue;
        }
        // The index is read before the append, so it is the place that the new entry is about to
        // take.
        positions.insert(id, entries.size());
        entries.append(std::move(entry));
    }
    // Has to come before the nullopt below, so that trailing content counts as broken JSON and not
    // as a wrong form.
    check(requireEnd(document));
    QList<LiveMapAsset> assets;
    assets.reserve(entries.size());
    for (std::optional<LiveMapAsset> &entry : entries) {
        if (!entry)
            return std::nullopt;
        assets.append(std::move(*entry));
    }
    return assets;
}

// Parses the tool's span in place, so the reply's buffer has to be alive still.
QJsonObject BeaconPageTool::object() const
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size())).object();
}

// Returns nullopt unless the last "tools" is an array that holds nothing but objects. The walk
// goes on after such a finding, because broken JSON further on has to throw instead.
std::optional<BeaconPage> readBeaconPage(const QByteArray &body)
{
    const QByteArray text = padded(body);
    od::document document;
    od::object reply;
    check(openObject(text, document, reply));

    BeaconPage page;
    bool valid = false;
    for (auto field : reply) {
        std::string_view key;
        check(field.unescaped_key().get(key));
        od::value value;
        check(field.value().get(value));
        if (key == "next_offset") {
            od::json_type type;
            check(value.type().get(type));
            // Reset so that a repeated key does not keep the earlier offset. An array or object
            // leaves it null.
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
        // A repeated "tools" starts over: the earlier tools are dropped and validity is judged
        // anew.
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
                // Sticks for the rest of this array, while the remaining elements are still read
                // and checked.
                valid = false;
                check(validate(tool, 3));
                continue;
            }
            const char *start = nullptr;
            check(tool.current_location().get(start));
            od::object object;
            check(tool.get_object().get(object));
            // Stays empty when the tool has no "asset_id" or one that is neither a string nor a
            // number.
            std::optional<QString> assetId;
            for (auto member : object) {
                std::string_view name;
                check(member.unescaped_key().get(name));
                od::value memberValue;
                check(member.value().get(memberValue));
                if (name != "asset_id") {
                    // Levels are counted from the reply: it is 1, the array 2, a tool 3 and its
                    // members 4.
                    check(validate(memberValue, 4));
                    continue;
                }
                od::json_type memberType;
                check(memberValue.type().get(memberType));
                if (isScalar(memberType)) {
                    check(readIdText(memberValue, memberType, assetId));
                    continue;
                }
                // An array or object here also cancels an id read from an earlier "asset_id" of
                // the same tool.
                assetId.reset();
                check(validate(memberValue, 4));
            }
            const char *next = nullptr;
            check(document.current_location().get(next));
            // True for the first tool that is kept. The estimate works as in readFleetJson(), and
            // later appends seldom need to grow the list.
            if (page.tools.isEmpty()) {
                // Tools are alike in size: the first tells about how many follow.
                const qsizetype count = text.size() / qMax<qsizetype>(next - start, 64) + 16;
                page.tools.reserve(qMin(count, kMaxReservedAssets));
            }
            // The span points into text, so the tool gets the two together: the bytes last as long
            // as that buffer is held.
            page.tools.append({std::move(assetId), text, spanOf(start, next)});
        }
    }
    check(requireEnd(document));
    // Decided after the end check, so a page of the wrong form is known to be sound JSON.
    if (!valid)
        return std::nullopt;
    return page;
}

} // namespace detail

// The walk's pieces that the live stream's decoder shares.
namespace detail {

// May return the body itself, sharing its buffer. The result has to outlive every document and
// view made from it.
QByteArray paddedJsonText(const QByteArray &body)
{
    return padded(body);
}

// depth is the level of value counted from the top of its document, as the nesting limit is
// measured from there.
simdjson::error_code validateJsonValue(simdjson::ondemand::value value, int depth)
{
    return validate(value, depth);
}

simdjson::error_code readJsonNumber(simdjson::ondemand::value value,
                                    std::variant<qint64, double> &out)
{
    return readNumber(value, out);
}

} // namespace detail
