#include "app/history/records/history_json_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <algorithm>
#include <bit>

namespace historyjson {

namespace {

// The text of a string from just after its opening quote when it holds no
// escapes: then it is the document's own bytes, checked by the parser's first
// pass. Eight bytes at a time; the first pass has checked that every string is
// closed, and the padding behind the buffer makes the last word readable.
bool plainText(const char *start, std::string_view &text)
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
bool isIntegerLiteral(std::string_view token)
{
    token = trimmedToken(token);
    if (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    if (token.empty() || token.front() == '0')
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

error_code checkScalar(od::value value, od::json_type type)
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

} // namespace

QByteArray padded(const QByteArray &body)
{
    if (body.capacity() - body.size() >= qsizetype(simdjson::SIMDJSON_PADDING))
        return body;
    QByteArray copy;
    copy.reserve(body.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    copy.append(body);
    return copy;
}

error_code readKey(simdjson::simdjson_result<od::field> &member, std::string_view &key)
{
    SIMDJSON_TRY(member.error());
    od::field &field = member.value_unsafe();
    if (plainText(field.key().raw(), key))
        return SUCCESS;
    return field.unescaped_key().get(key);
}

error_code readText(od::value value, std::string_view &text, bool &plain)
{
    plain = plainText(value.raw_json_token().data() + 1, text);
    if (!plain)
        return value.get_string().get(text);
    od::raw_json_string raw;
    return value.get_raw_json_string().get(raw);
}

error_code validate(od::value value, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::object && type != od::json_type::array)
        return checkScalar(value, type);
    if (depth > kMaxNesting)
        return simdjson::DEPTH_ERROR;
    if (type == od::json_type::object) {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            SIMDJSON_TRY(validate(member, depth + 1));
        }
        return SUCCESS;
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

QJsonValue tokenValue(QByteArrayView token)
{
    if (token.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    const char first = token.front();
    if (first == '"' && !token.contains('\\'))
        return QString::fromUtf8(token.sliced(1, token.lastIndexOf('"') - 1));
    if (first == '{')
        return QJsonDocument::fromJson(QByteArray::fromRawData(token.data(), token.size()))
            .object();
    QByteArray wrapped;
    wrapped.reserve(token.size() + 2);
    wrapped.append('[').append(token.data(), token.size()).append(']');
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

} // namespace historyjson
