#pragma once

#include <QByteArray>
#include <QtEndian>

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <string_view>

// The pieces of the simdjson walks over platform replies that read keys and
// strings, so that every decoder takes a text's bytes, and refuses a number,
// the same way.
namespace simdjsontext {

// `body` with the padding simdjson reads past the end: itself when its
// buffer has room, else a padded copy.
inline QByteArray padded(const QByteArray &body)
{
    constexpr qsizetype kPadding = simdjson::SIMDJSON_PADDING;
    if (body.capacity() - body.size() >= kPadding)
        return body;
    QByteArray copy;
    copy.reserve(body.size() + kPadding);
    copy.append(body);
    return copy;
}

// The text of a string from just after its opening quote, when it holds no
// escapes: then it is the document's own bytes, whose UTF-8 and control
// characters the parser's first pass has checked, and only a string with
// escapes needs the unescaping pass, which also checks them.
//
// Eight bytes at a time: the decoders read every key and string of a reply
// through here, and a byte at a time this was the larger part of their walk.
// The first pass has checked that every string is closed, and the parser
// refuses a buffer without padding behind it, so the word that holds the
// closing quote can be read whole.
inline bool plainText(const char *start, std::string_view &text)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    // High bits at the bytes that equal `byte`: exact for the lowest one,
    // which is all that is read.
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

// A member's key, unescaped; `plain` tells whether `key` lies in the document.
inline simdjson::error_code readKey(simdjson::simdjson_result<simdjson::ondemand::field> &member,
                                    std::string_view &key, bool &plain)
{
    SIMDJSON_TRY(member.error());
    simdjson::ondemand::field &field = member.value_unsafe();
    plain = plainText(field.key().raw(), key);
    if (plain)
        return simdjson::SUCCESS;
    return field.unescaped_key().get(key);
}

inline simdjson::error_code readKey(simdjson::simdjson_result<simdjson::ondemand::field> &member,
                                    std::string_view &key)
{
    bool plain = false;
    return readKey(member, key, plain);
}

// A string value, unescaped; `plain` tells whether `text` lies in the
// document.
inline simdjson::error_code readText(simdjson::ondemand::value value, std::string_view &text,
                                     bool &plain)
{
    // The token is the quoted text and any blanks after it.
    plain = plainText(value.raw_json_token().data() + 1, text);
    if (!plain)
        return value.get_string().get(text);
    simdjson::ondemand::raw_json_string raw;
    return value.get_raw_json_string().get(raw);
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

// "-?[1-9][0-9]*" and the blanks after it: an integer that Qt reads as a
// double beyond 64 bits, where simdjson refuses it.
inline bool isIntegerLiteral(std::string_view token)
{
    token = trimmedToken(token);
    if (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    if (token.empty() || token.front() == '0')
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace simdjsontext
