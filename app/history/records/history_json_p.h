#pragma once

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

constexpr int kMaxNesting = 1024;

// `body` with room behind it for simdjson: itself when its buffer has it.
QByteArray padded(const QByteArray &body);

// A key or a string, unescaped; `plain` says the text lies in the document.
error_code readKey(simdjson::simdjson_result<od::field> &member, std::string_view &key);
error_code readText(od::value value, std::string_view &text, bool &plain);

// Reads every token of `value`, at nesting level `depth`.
error_code validate(od::value value, int depth);

// A JSON token (a scalar as sent, or an object's or array's text) as a
// QJsonValue; undefined for an empty view.
QJsonValue tokenValue(QByteArrayView token);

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

} // namespace historyjson
