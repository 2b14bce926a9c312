/*
 * Reads simdjson's tree of a reply under fixed limits and throws a MaintenanceFormatException at
 * the first value that breaks one. A Document borrows a parser and holds the tree; callers look
 * members up with member() or present() and check them with text(), identifier(), flag() and the
 * like. data() and resourceData() copy a whole object into a MaintenanceValue through the
 * recursive readTree(), which spends one Budget across all levels. Elements and the string views
 * taken from them point into the parser, so they must be used while their Document lives.
 */
#include "app/maintenance/data/maintenance_json_p.h"

#include "toolkit/foundation/simdjson_text.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace maintenance_json {

namespace {

using simdjson::dom::element_type;

// Counts values and text as a generic tree is read, and keeps one text of
// each key, since records repeat the same few.
struct Budget
{
    // The keys are views into the parsed tree, so a Budget must not outlive its Document; here it
    // lasts for one data() or resourceData() call.
    std::unordered_map<std::string_view, QString> keys;
    qint64 values = 0;
    int depthLimit = 0;
    qsizetype textLimit = 0;
    // Resource replies: the larger limit under "base64", and a total.
    bool resource = false;
    qint64 totalText = 0;
};

constexpr qsizetype kBase64Limit = 25'165'824;
constexpr qint64 kTotalTextLimit = 33'554'432;

MaintenanceValue readTree(const Element &value, Budget &budget, int depth, bool base64Member)
{
    // Each value, containers included, costs one before it is read: with 100,000 allowed, the next
    // one takes the count to -1 and fails. The top is depth 0, so a limit of 12 accepts depth 12
    // and refuses 13, which also bounds the recursion.
    if (--budget.values < 0 || depth > budget.depthLimit)
        fail(kTooLarge);
    switch (value.type()) {
    case element_type::NULL_VALUE:
        return {};
    case element_type::BOOL:
        return bool(value.get_bool().value_unsafe());
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: {
        // As Qt's reader holds it: 7.0 is the integer 7.
        const simdjsontext::QtNumber number = *simdjsontext::heldNumber(value);
        if (const double *real = std::get_if<double>(&number); real && !std::isfinite(*real))
            fail(budget.resource ? "Invalid maintenance resource data."
                                 : "Invalid maintenance response data.");
        return std::visit([](auto held) { return MaintenanceValue(held); }, number);
    }
    case element_type::STRING: {
        const qsizetype limit = base64Member ? kBase64Limit : budget.textLimit;
        const std::string_view utf8 = value.get_string().value_unsafe();
        // Base64 texts count towards the total too: two of 20,000,000 units each pass their own
        // limit, but the second brings the sum to 40,000,000 and fails. The sum is checked before
        // a QString is made.
        if (budget.resource) {
            budget.totalText += shapeOf(utf8, true).units;
            if (budget.totalText > kTotalTextLimit)
                fail(kTooLarge);
        }
        return text(value, limit, true);
    }
    case element_type::ARRAY: {
        MaintenanceValue::List items;
        const simdjson::dom::array array = value.get_array().value_unsafe();
        items.reserve(array.size());
        // Passing false drops the base64 allowance, so texts in a list under that key get the
        // ordinary limit.
        for (const Element item : array)
            items.push_back(readTree(item, budget, depth + 1, false));
        return MaintenanceValue::list(std::move(items));
    }
    case element_type::OBJECT: {
        MaintenanceValue::Map members;
        const simdjson::dom::object map = value.get_object().value_unsafe();
        members.reserve(map.size());
        for (const simdjson::dom::key_value_pair pair : map) {
            // Keys may hold 200 code units and, unlike the texts in the tree, no tabs or line
            // breaks.
            const TextShape shape = shapeOf(pair.key, false);
            if (shape.units > 200 || shape.control)
                fail(kText);
            const bool base64 = budget.resource && pair.key == "base64";
            auto known = budget.keys.find(pair.key);
            if (known == budget.keys.end())
                known = budget.keys
                            .emplace(pair.key,
                                     QString::fromUtf8(pair.key.data(), qsizetype(pair.key.size())))
                            .first;
            members.emplace_back(known->second, readTree(pair.value, budget, depth + 1, base64));
        }
        return MaintenanceValue::map(std::move(members));
    }
    }
    fail(budget.resource ? "Invalid maintenance resource data."
                         : "Invalid maintenance response data.");
}

bool isDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

void fail(const char *message)
{
    throw MaintenanceFormatException(QString::fromLatin1(message));
}

// A value that is not an object counts as lacking the member, so the caller sees none and decides
// whether that is a failure.
std::optional<Element> member(const Element &object, std::string_view key)
{
    Element found;
    if (object.type() != element_type::OBJECT || object.get_object().at_key(key).get(found))
        return std::nullopt;
    return found;
}

std::optional<Element> present(const Element &object, std::string_view key)
{
    std::optional<Element> found = member(object, key);
    if (found && isNull(*found))
        return std::nullopt;
    return found;
}

bool isNull(const Element &value)
{
    return value.type() == element_type::NULL_VALUE;
}

simdjson::dom::object object(const Element &value, const char *message)
{
    if (value.type() != element_type::OBJECT)
        fail(message);
    return value.get_object().value_unsafe();
}

simdjson::dom::array list(const Element &value, std::size_t most, const char *message)
{
    if (value.type() != element_type::ARRAY)
        fail(message);
    const simdjson::dom::array array = value.get_array().value_unsafe();
    if (array.size() > most)
        fail(message);
    return array;
}

// Counts from the bytes alone, so a limit can be checked before a QString is built. "é😀" is six
// bytes: the lead byte C3 adds 1, F0 adds 2 and the continuation bytes add nothing, which gives 3
// units.
TextShape shapeOf(std::string_view utf8, bool lineBreaks)
{
    TextShape shape;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            ++shape.units;
            if (byte < 0x20 && !(lineBreaks && (byte == '\t' || byte == '\n' || byte == '\r')))
                shape.control = true;
            continue;
        }
        // Lead bytes start a character; four-byte ones need two code units.
        if ((byte & 0xC0) != 0x80)
            shape.units += byte >= 0xF0 ? 2 : 1;
    }
    return shape;
}

QString text(const Element &value, qsizetype most, bool lineBreaks, const char *message)
{
    if (value.type() != element_type::STRING)
        fail(message);
    const std::string_view utf8 = value.get_string().value_unsafe();
    const TextShape shape = shapeOf(utf8, lineBreaks);
    if (shape.units > most || shape.control)
        fail(message);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString text(const std::optional<Element> &value, qsizetype most, bool lineBreaks,
             const char *message)
{
    if (!value)
        fail(message);
    return text(*value, most, lineBreaks, message);
}

quint32 identifierValue(const std::optional<Element> &value)
{
    if (!value || value->type() != element_type::STRING)
        fail(kId);
    const std::string_view digits = value->get_string().value_unsafe();
    // Ten digits at most keep the sum well within 64 bits, and a first digit of 1 to 9 refuses "0"
    // and "007".
    if (digits.empty() || digits.size() > 10 || digits.front() < '1' || digits.front() > '9')
        fail(kId);
    quint64 number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            fail(kId);
        number = number * 10 + quint64(c - '0');
    }
    // "2147483648" has ten digits and passes the length test, so the range has to be tested on the
    // number.
    if (number > 2147483647)
        fail(kId);
    return quint32(number);
}

QString identifier(const std::optional<Element> &value)
{
    // Called for its checks: after it the value is known to be present and made of ASCII digits,
    // so the Latin-1 conversion is exact.
    identifierValue(value);
    const std::string_view digits = value->get_string().value_unsafe();
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

QString token(const std::optional<Element> &value)
{
    return text(value, 512, false);
}

QString action(const std::optional<Element> &value)
{
    // A missing value or one over 512 units fails here with the text message; one of 65 units gets
    // as far as the action message.
    const QString name = token(value);
    if (!isMaintenanceActionText(name))
        fail(kAction);
    return name;
}

bool flag(const std::optional<Element> &value)
{
    if (!value || value->type() != element_type::BOOL)
        fail(kFlag);
    return value->get_bool().value_unsafe();
}

MaintenanceValue data(const Element &value)
{
    // The returned object is dropped; the call makes a top-level list or text fail before the tree
    // is walked.
    object(value);
    Budget budget {.values = 100'000, .depthLimit = 12, .textLimit = 200'000};
    return readTree(value, budget, 0, false);
}

MaintenanceValue resourceData(const Element &value)
{
    object(value);
    Budget budget {.values = 150'000, .depthLimit = 16, .textLimit = 200'000, .resource = true};
    return readTree(value, budget, 0, false);
}

bool isMaintenanceIdText(QStringView text)
{
    if (text.isEmpty() || text.size() > 10 || text.front() == u'0' || !isDigits(text))
        return false;
    return text.toLongLong() <= 2147483647;
}

bool isMaintenanceActionText(QStringView text)
{
    if (text.isEmpty() || text.size() > 64 || text.front() < u'a' || text.front() > u'z')
        return false;
    for (const QChar c : text) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

namespace {

constexpr std::size_t kPooledParsers = 4;

// One pool per thread, so no lock is needed; a parser joins the pool of the thread that destroys
// its Document.
std::vector<std::unique_ptr<simdjson::dom::parser>> &parserPool()
{
    thread_local std::vector<std::unique_ptr<simdjson::dom::parser>> pool;
    return pool;
}

} // namespace

Document::Document(const QByteArray &body)
{
    auto &pool = parserPool();
    if (pool.empty()) {
        m_parser = std::make_unique<simdjson::dom::parser>();
    } else {
        // Moved out while in use, since a parser holds one tree at a time and another parse would
        // overwrite it.
        m_parser = std::move(pool.back());
        pool.pop_back();
    }
    // A throw here skips ~Document(), as construction has not finished; the unique_ptr frees the
    // parser, which does not rejoin the pool.
    if (simdjsontext::parseTree(*m_parser, body, m_root))
        fail(kObject);
}

Document::~Document()
{
    auto &pool = parserPool();
    // With four parsers already waiting, this one is freed with the member.
    if (pool.size() < kPooledParsers)
        pool.push_back(std::move(m_parser));
}

} // namespace maintenance_json
