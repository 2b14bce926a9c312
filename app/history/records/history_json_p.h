#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

#include <simdjson.h>

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <string_view>

// The simdjson walk of history replies: every token is read or checked as
// Qt's parser would accept it, so that a reply is refused alike whether or
// not the reader looks at the member.
namespace historyjson {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

constexpr int kMaxNesting = 1024;

inline QByteArrayView viewOf(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// A token without the blanks the tokenizer leaves behind it.
inline std::string_view trimmedToken(std::string_view token)
{
    while (!token.empty()
           && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n'
               || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// `body` with room behind it for simdjson: itself when its buffer has it.
QByteArray padded(const QByteArray &body);

inline error_code readText(od::value value, std::string_view &text, bool &plain);

namespace detail {

// The text of a string from just after its opening quote when it holds no
// escapes: then it is the document's own bytes, checked by the parser's first
// pass. Eight bytes at a time; the first pass has checked that every string is
// closed, and the padding behind the buffer makes the last word readable.
inline bool plainText(const char *start, std::string_view &text)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    const auto matches = [](quint64 word, char byte) {
        const quint64 x = word ^ (kOnes * quint8(byte));
        return (x - kOnes) & ~x & kHighs;
    };
    for (const char *at = start;; at += sizeof(quint64)) {
        const quint64 word = qFromLittleEndian<quint64>(at);
        const quint64 found = matches(word, '"') | matches(word, '\\');
        if (found == 0)
            continue;
        const char *end = at + std::countr_zero(found) / 8;
        if (*end == '\\')
            return false;
        text = std::string_view(start, std::size_t(end - start));
        return true;
    }
}

// Qt reads an integer beyond 64 bits as a double; simdjson refuses it.
inline bool isIntegerLiteral(std::string_view token)
{
    token = trimmedToken(token);
    if (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    if (token.empty() || token.front() == '0')
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline error_code checkScalar(od::value value, od::json_type type)
{
    switch (type) {
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        return readText(value, text, plain);
    }
    case od::json_type::number: {
        od::number number;
        if (value.get_number().get(number) && !isIntegerLiteral(value.raw_json_token()))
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

} // namespace detail

// A key or a string, unescaped; `plain` says the text lies in the document.
inline error_code readKey(simdjson::simdjson_result<od::field> &member, std::string_view &key)
{
    SIMDJSON_TRY(member.error());
    od::field &field = member.value_unsafe();
    if (detail::plainText(field.key().raw(), key))
        return SUCCESS;
    return field.unescaped_key().get(key);
}

// The value of a member whose key readKey read. A reference, not a copy:
// the copy simdjson's get() makes is stored in halves and read back whole,
// which stalls the walk on every member.
inline od::value &memberValue(simdjson::simdjson_result<od::field> &member)
{
    return member.value_unsafe().value();
}

inline error_code readText(od::value value, std::string_view &text, bool &plain)
{
    plain = detail::plainText(value.raw_json_token().data() + 1, text);
    if (!plain)
        return value.get_string().get(text);
    od::raw_json_string raw;
    return value.get_raw_json_string().get(raw);
}

// Reads every token of an object or array at nesting level `depth`.
error_code validateNested(od::value value, od::json_type type, int depth);

// Reads every token of `value`, at nesting level `depth`.
inline error_code validate(od::value value, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::object && type != od::json_type::array)
        return detail::checkScalar(value, type);
    return validateNested(value, type, depth);
}

// A JSON token (a scalar as sent, or an object's or array's text) as a
// QJsonValue; undefined for an empty view.
QJsonValue tokenValue(QByteArrayView token);

} // namespace historyjson
