#pragma once

#include "toolkit/foundation/simdjson_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

#include <simdjson.h>

#include <string_view>

// The simdjson walk of history replies: every token is read or checked as
// Qt's parser would accept it, so that a reply is refused alike whether or
// not the reader looks at the member.
namespace historyjson {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;
using simdjsontext::padded;
using simdjsontext::readKey;
using simdjsontext::readText;
using simdjsontext::trimmedToken;

constexpr int kMaxNesting = 1024;

inline QByteArrayView viewOf(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

namespace detail {

inline error_code checkScalar(od::value value, od::json_type type)
{
    switch (type) {
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        return readText(value, text, plain);
    }
    case od::json_type::number: {
        simdjsontext::QtNumber number;
        return simdjsontext::readNumber(value, number);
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

// The value of a member whose key readKey read. A reference, not a copy:
// the copy simdjson's get() makes is stored in halves and read back whole,
// which stalls the walk on every member.
inline od::value &memberValue(simdjson::simdjson_result<od::field> &member)
{
    return member.value_unsafe().value();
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
