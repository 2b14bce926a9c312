#pragma once

#include "toolkit/foundation/json_integer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QtEndian>

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <string_view>
#include <variant>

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

// Whether `token` (without blanks) is a number as JSON writes one:
// "-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?".
inline bool isJsonNumber(std::string_view token)
{
    std::size_t at = 0;
    const auto digits = [&token, &at] {
        const std::size_t start = at;
        while (at < token.size() && token[at] >= '0' && token[at] <= '9')
            ++at;
        return at - start;
    };
    if (at < token.size() && token[at] == '-')
        ++at;
    const std::size_t whole = at;
    const std::size_t integer = digits();
    if (integer == 0 || (integer > 1 && token[whole] == '0'))
        return false;
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (digits() == 0)
            return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    return at == token.size();
}

// A number as Qt's reader holds it: an integer when it names one that fits
// 64 bits however it is written (Qt holds 1e18 and 7.0 as integers, and
// writes them back so), else a double.
using QtNumber = std::variant<qint64, double>;

inline QtNumber heldNumber(double number)
{
    if (const std::optional<qint64> whole = jsoninteger::wholeNumber(number))
        return *whole;
    return number;
}

// A number token read exactly, as Qt's reader reads it: NUMBER_ERROR where
// Qt refuses it, for a number beyond a double's range and for one that
// underflows to zero (8.1e-2955). The standard library's reading is
// correctly rounded, as Qt's is, and reports both as out of range.
inline simdjson::error_code exactNumber(std::string_view token, QtNumber &out)
{
    token = trimmedToken(token);
    if (!isJsonNumber(token))
        return simdjson::NUMBER_ERROR;
    const char *const end = token.data() + token.size();
    if (isIntegerLiteral(token)) {
        qint64 integer = 0;
        const std::from_chars_result read = std::from_chars(token.data(), end, integer);
        if (read.ec == std::errc() && read.ptr == end) {
            out = integer;
            return simdjson::SUCCESS;
        }
    }
    double number = 0;
    const std::from_chars_result read = std::from_chars(token.data(), end, number);
    if (read.ec != std::errc() || read.ptr != end)
        return simdjson::NUMBER_ERROR;
    out = heldNumber(number);
    return simdjson::SUCCESS;
}

// Whether a decimal token has at most 18 digits. Its length alone would do
// but for a sign and a point beside them: a coordinate of 17 digits,
// -27.470125000000003, is 19 characters and would be read a second time.
inline bool isShortDecimal(std::string_view token)
{
    constexpr std::size_t kShortDecimal = 18;
    token = trimmedToken(token);
    if (token.size() <= kShortDecimal)
        return true;
    // Longer only by a sign and a point: no room for an exponent's digits.
    if (token.size() > kShortDecimal + 2)
        return false;
    std::size_t digits = 0;
    for (const char c : token) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '-' && c != '.')
            return false;
    }
    return digits <= kShortDecimal;
}

// A number as Qt's reader holds it. simdjson's own reading serves where it
// is right: it refuses integers beyond 64 bits, its get_number() gives 0
// for a decimal of 19 or more digits (1.2345678901234567890), and it reads
// an underflow as 0 where Qt refuses it, so those take the exact reading.
inline simdjson::error_code readNumber(simdjson::ondemand::value value, QtNumber &out)
{
    const std::string_view token = value.raw_json_token();
    simdjson::ondemand::number number;
    if (value.get_number().get(number) == simdjson::SUCCESS) {
        if (number.is_int64()) {
            out = qint64(number.get_int64());
            return simdjson::SUCCESS;
        }
        if (number.is_double() && number.get_double() != 0 && isShortDecimal(token)) {
            out = heldNumber(number.get_double());
            return simdjson::SUCCESS;
        }
    }
    return exactNumber(token, out);
}

// A number as a double, as Qt's reader reads it. get_double() is right but
// for an underflow, which it reads as 0.
inline simdjson::error_code readDouble(simdjson::ondemand::value value, double &out)
{
    if (value.get_double().get(out) == simdjson::SUCCESS && out != 0)
        return simdjson::SUCCESS;
    QtNumber exact;
    SIMDJSON_TRY(exactNumber(value.raw_json_token(), exact));
    out = std::visit([](auto held) { return double(held); }, exact);
    return simdjson::SUCCESS;
}

// A number of simdjson's tree as Qt's reader holds it, nullopt for a value
// of another kind: the tree holds 7.0 as a double and an integer of 2^63 or
// more as an unsigned one, where Qt holds an integer and a double.
inline std::optional<QtNumber> heldNumber(const simdjson::dom::element &value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return QtNumber(qint64(value.get_int64().value_unsafe()));
    case simdjson::dom::element_type::UINT64:
        return QtNumber(double(value.get_uint64().value_unsafe()));
    case simdjson::dom::element_type::DOUBLE:
        return heldNumber(value.get_double().value_unsafe());
    default:
        return std::nullopt;
    }
}

// The integer of a number of the tree as Qt's reader holds it (7.0 is 7,
// 2^63 is a double); nullopt for a fraction and a value of another kind.
inline std::optional<qint64> heldInteger(const simdjson::dom::element &value)
{
    const std::optional<QtNumber> number = heldNumber(value);
    if (!number || !std::holds_alternative<qint64>(*number))
        return std::nullopt;
    return std::get<qint64>(*number);
}

// `text` with each integer that Qt reads as a double (one beyond 64 bits,
// which simdjson's tree refuses) written as that double, in the shortest
// form that reads back the same, so that a reader that walks the tree reads
// such a document as Qt does; nullopt when one is beyond a double's range,
// where Qt refuses the text. A token outside a string that opens with a
// digit or a minus is a number or leaves the text no JSON, which the tree
// refuses all the same.
inline std::optional<QByteArray> wideIntegersAsDoubles(const QByteArray &text)
{
    const auto numberByte = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    QByteArray written;
    qsizetype copied = 0;
    bool inString = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        qsizetype end = at;
        while (end < text.size() && numberByte(text[end]))
            ++end;
        const std::string_view token(text.constData() + at, std::size_t(end - at));
        quint64 magnitude = 0;
        const bool negative = token.front() == '-';
        const std::from_chars_result fits
            = std::from_chars(token.data() + negative, token.data() + token.size(), magnitude);
        // The tree reads an integer from -2^63 to 2^64 - 1 itself.
        const bool treeReads = fits.ec == std::errc() && (!negative || magnitude <= (1ULL << 63));
        if (isIntegerLiteral(token) && !treeReads) {
            QtNumber number;
            if (exactNumber(token, number) != simdjson::SUCCESS)
                return std::nullopt;
            // Qt's double may name an integer after all (-2^63 - 1 is -2^63).
            char form[32];
            const std::to_chars_result made = std::visit(
                [&form](auto held) {
                    if constexpr (std::is_same_v<decltype(held), double>)
                        return std::to_chars(form, form + sizeof form, held,
                                             std::chars_format::scientific);
                    else
                        return std::to_chars(form, form + sizeof form, held);
                },
                number);
            written.append(text.constData() + copied, at - copied);
            written.append(form, made.ptr - form);
            copied = end;
        }
        at = end - 1;
    }
    if (copied == 0)
        return text;
    written.append(text.constData() + copied, text.size() - copied);
    return written;
}

// Whether `text` may hold a number that simdjson's tree reads where Qt
// refuses it: a number that underflows to zero needs an exponent of three
// digits below zero, or a long run of zeros. simdjson's tree keeps no
// tokens, so a reader that finds one leaves the text to Qt's reader; a
// string that looks alike only costs that slower reading.
inline bool mayUnderflow(std::string_view text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = text.find("e-"); at != std::string_view::npos;
         at = text.find("e-", at + 2)) {
        if (at + 4 < text.size() && digit(text[at + 2]) && digit(text[at + 3])
            && digit(text[at + 4]))
            return true;
    }
    for (std::size_t at = text.find("E-"); at != std::string_view::npos;
         at = text.find("E-", at + 2)) {
        if (at + 4 < text.size() && digit(text[at + 2]) && digit(text[at + 3])
            && digit(text[at + 4]))
            return true;
    }
    // With an exponent of two digits, a number underflows only after some
    // 220 zeros.
    constexpr std::string_view kZeros = "0000000000000000";
    constexpr std::size_t kLongRun = 200;
    for (std::size_t at = text.find(kZeros); at != std::string_view::npos;
         at = text.find(kZeros, at)) {
        std::size_t end = at;
        while (end < text.size() && text[end] == '0')
            ++end;
        if (end - at >= kLongRun)
            return true;
        at = end;
    }
    return false;
}

// `text` parsed into simdjson's tree as Qt's reader reads it: refused where
// Qt refuses it (a number that underflows, which the tree reads as 0) and
// read where Qt reads it (an integer beyond 64 bits, which the tree refuses,
// read as Qt's double). For a reader that walks the tree.
inline simdjson::error_code parseTree(simdjson::dom::parser &parser, const QByteArray &text,
                                      simdjson::dom::element &root)
{
    if (mayUnderflow(std::string_view(text.constData(), std::size_t(text.size())))
        && QJsonDocument::fromJson(text).isNull())
        return simdjson::NUMBER_ERROR;
    const auto parse = [&parser, &root](const QByteArray &body) {
        const QByteArray buffer = padded(body);
        return parser.parse(buffer.constData(), std::size_t(body.size()), false).get(root);
    };
    const simdjson::error_code error = parse(text);
    if (error == simdjson::SUCCESS)
        return error;
    const std::optional<QByteArray> widened = wideIntegersAsDoubles(text);
    if (!widened || *widened == text)
        return error;
    return parse(*widened);
}

} // namespace simdjsontext
