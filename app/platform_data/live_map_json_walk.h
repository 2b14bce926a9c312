#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <simdjson.h>

#include <string_view>
#include <variant>

// The pieces of the platform reply decoders' simdjson walk that the live
// stream's decoder reads the same way, so that both accept and refuse alike.
namespace detail {

// `body` with the padding simdjson reads past the end: itself when its
// buffer has room, else a padded copy.
QByteArray paddedJsonText(const QByteArray &body);

// Reads every token of `value`, a value at nesting level `depth`, as Qt's
// parser would accept it (numbers, strings, nesting up to 1,024 levels).
simdjson::error_code validateJsonValue(simdjson::ondemand::value value, int depth);

// A member's key, unescaped: the document's own bytes when it holds no
// escapes.
simdjson::error_code readJsonKey(simdjson::simdjson_result<simdjson::ondemand::field> &member,
                                 std::string_view &key);

// A string value, unescaped; `plain` tells whether `text` is the document's
// own bytes (it held no escapes) or lies in the parser's buffer.
simdjson::error_code readJsonText(simdjson::ondemand::value value, std::string_view &text,
                                  bool &plain);

// A number as Qt's parser holds it: an integer when it is one that fits 64
// bits, else a double.
simdjson::error_code readJsonNumber(simdjson::ondemand::value value,
                                    std::variant<qint64, double> &out);

// A null, told from a token that only starts like one.
inline simdjson::error_code readJsonNull(simdjson::ondemand::value value)
{
    bool isNull = false;
    SIMDJSON_TRY(value.is_null().get(isNull));
    return isNull ? simdjson::SUCCESS : simdjson::INCORRECT_TYPE;
}

} // namespace detail
