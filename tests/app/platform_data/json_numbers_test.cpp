// Numbers read through simdjson, by its on-demand reader and by its tree,
// against the platform client's own road (its strict check, which refuses
// what Qt's reader lets through, as "1." and ".5", then Qt's reader): the
// same kind of value (an integer is no double), the
// same JSON written back, or the same refusal, for the numbers where
// simdjson's own readings part from Qt's (long decimals, integers beyond 64
// bits, whole numbers written as doubles, exponents that overflow or
// underflow).
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/simdjson_qt_value.h"
#include "toolkit/foundation/simdjson_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A value's kind as Qt's model holds it, and the JSON written back.
QString heldForm(const QJsonValue &value)
{
    return QString::fromLatin1(value.toVariant().typeName()) + u' '
        + QString::fromUtf8(QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact));
}

QJsonValue valueOf(const simdjsontext::QtNumber &number)
{
    return std::visit([](auto held) { return QJsonValue(held); }, number);
}

// nullopt where the reader refuses the text, an object.
std::optional<QString> qtReading(const QByteArray &text)
{
    try {
        detail::requireJsonObjectText(text);
    } catch (const LiveMapException &) {
        return std::nullopt;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return heldForm(document.object());
}

std::optional<QString> onDemandReading(const QByteArray &text)
{
    const QByteArray padded = simdjsontext::padded(text);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::value value;
    simdjsontext::QtNumber number;
    if (parser.iterate(padded.constData(), std::size_t(text.size()), std::size_t(padded.capacity()))
            .get(document)
        || document["n"].get(value) || detail::readJsonNumber(value, number))
        return std::nullopt;
    return heldForm(QJsonObject {{QStringLiteral("n"), valueOf(number)}});
}

// The tree's road as the readers take it: a text the tree refuses, or that
// may hold a number it reads otherwise, is left to Qt's reader.
std::optional<QString> treeReading(const QByteArray &text)
{
    const QByteArray padded = simdjsontext::padded(text);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (simdjsontext::mayUnderflow(std::string_view(text.constData(), std::size_t(text.size())))
        || parser.parse(padded.constData(), std::size_t(text.size()), false).get(root))
        return qtReading(text);
    return heldForm(qtJsonObject(root.get_object().value_unsafe()));
}

// The tree as parseTree() gives it, its number read by heldNumber(): the
// road of the readers that walk the tree and cannot leave a text to Qt's.
std::optional<QString> parsedTreeReading(const QByteArray &text)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::element number;
    if (simdjsontext::parseTree(parser, text, root) || root["n"].get(number))
        return std::nullopt;
    const std::optional<simdjsontext::QtNumber> held = simdjsontext::heldNumber(number);
    if (!held)
        return std::nullopt;
    return heldForm(QJsonObject {{QStringLiteral("n"), valueOf(*held)}});
}

TEST(JsonNumbers, simdjsonReadsEveryNumberAsQtsReaderDoes)
{
    const QByteArray zeros(400, '0');
    const QByteArray tokens[] = {
        // Integers, and what lies beyond 64 bits.
        "0",
        "-0",
        "7",
        "-7",
        "9007199254740993",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "123456789012345678901234567890",
        // Whole numbers written as doubles, which Qt holds as integers.
        "7.0",
        "-0.0",
        "1e2",
        "3.0e2",
        "1e18",
        "-1e18",
        "9.2e18",
        "9.3e18",
        "1E+18",
        // Decimals, short and of 19 digits or more.
        "0.5",
        "-12.25e-3",
        "1.2345678901234567890",
        "1.23456789012345678901234567890",
        "123456789012345678.5",
        "1234567890123456789.0",
        "0.000000000000000000001234567890123456789",
        "12345678901234567e5",
        "98765432109876543210e-30",
        // Of 19 and 20 characters: 18 digits at most beside a sign and a
        // point, else 19 digits or an exponent.
        "-27.470125000000003",
        "-12345678901234567.8",
        "-0.00000000000000001",
        "-1.00000000000000001",
        "0.100000000000000005",
        "12345678901234567.89",
        "-9.99999999999999999",
        "1.234567890123456e-5",
        "-1.23456789012345e-320",
        // Just past halfway between two doubles, at the 30th character.
        "9007199254740993.0000000000001",
        "-9007199254740993.000000000001e0",
        // Exponents at and beyond a double's range.
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e309",
        "-1e400",
        "1e-320",
        "4.9e-324",
        "2.5e-324",
        "2.4e-324",
        "-2.4e-324",
        "8.1e-2955",
        "1E-400",
        "0e-400",
        "0.0e9999",
        "-0e-999",
        "1e-0000000000400",
        "0." + zeros + "1",
        "0." + zeros.left(250) + "1e-90",
        "1" + zeros + "e-800",
        // Not numbers as JSON writes them.
        "012",
        "-01",
        "1.",
        ".5",
        "1.e5",
        "1e",
        "1e+",
        "-",
        "+1",
        "inf",
        "NaN",
        "0x10",
    };
    for (const QByteArray &token : tokens) {
        const QByteArray text = R"({"n":)" + token + "}";
        const std::optional<QString> expected = qtReading(text);
        EXPECT_EQ(onDemandReading(text), expected) << token.left(60).constData();
        EXPECT_EQ(treeReading(text), expected) << token.left(60).constData();
        EXPECT_EQ(parsedTreeReading(text), expected) << token.left(60).constData();
    }
}

// Only numbers outside strings are written anew, and a text is the same
// document after it.
TEST(JsonNumbers, wideIntegersAreWrittenAsDoublesOutsideStringsOnly)
{
    const struct
    {
        QByteArray text;
        std::optional<QByteArray> written;
    } cases[] = {
        {R"({"a":[1,-2,3.5e400,"x"]})", R"({"a":[1,-2,3.5e400,"x"]})"},
        {R"({"a":123456789012345678901,"b":-123456789012345678901})",
         R"({"a":1.2345678901234568e+20,"b":-1.2345678901234568e+20})"},
        {R"({"123456789012345678901":"123456789012345678901 \"123456789012345678901"})",
         R"({"123456789012345678901":"123456789012345678901 \"123456789012345678901"})"},
        {R"(["\\",18446744073709551616])", R"(["\\",1.8446744073709552e+19])"},
        {"[-9223372036854775809]", "[-9223372036854775808]"},
        {"[1" + QByteArray(400, '0') + "]", std::nullopt},
    };
    for (const auto &[text, written] : cases)
        EXPECT_EQ(simdjsontext::wideIntegersAsDoubles(text), written) << text.constData();
}

TEST(JsonNumbers, onlyTextThatMayUnderflowIsLeftToQt)
{
    for (const char *text : {R"({"a":1e-99,"b":"e-1x","c":100000})", R"({"e-":[1e+300]})"})
        EXPECT_FALSE(simdjsontext::mayUnderflow(text)) << text;
    for (const char *text : {R"({"a":1e-300})", R"({"a":2E-0004})", R"({"t":"x e-999"})"})
        EXPECT_TRUE(simdjsontext::mayUnderflow(text)) << text;
}

} // namespace
