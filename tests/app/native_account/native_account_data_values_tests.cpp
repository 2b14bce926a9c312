// Row action arguments as the platform writes them into its buttons, and
// the stored driver-ID values derived from a typed code.
#include "app/native_account/native_account_action_arguments.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_driver_id_data.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct ArgumentCase
{
    const char *name;
    std::optional<QString> attribute;
    QStringList expected;
};

class NativeAccountActionArguments : public testing::TestWithParam<ArgumentCase>
{
};

TEST_P(NativeAccountActionArguments, readsOnlyOneCallOfLiterals)
{
    const ArgumentCase &c = GetParam();
    EXPECT_EQ(nativeAccountActionArguments(c.attribute, u"edit"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NativeAccountActionArguments,
    testing::Values(
        ArgumentCase {"none", std::nullopt, {}}, ArgumentCase {"empty", QString("edit()"), {}},
        ArgumentCase {"literals",
                      QString("  edit(1, -20, true, false, null, 'a', \"b\") ; "),
                      {"1", "-20", "true", "false", "null", "a", "b"}},
        ArgumentCase {"escapedQuote",
                      QString(R"(edit('it\'s', "say \"hi\"", 'back\\slash'))"),
                      {"it's", "say \"hi\"", "back\\slash"}},
        ArgumentCase {"otherQuoteInside", QString(R"(edit("it's", 'a "b"'))"), {"it's", "a \"b\""}},
        ArgumentCase {"controlEscapes",
                      QString(R"(edit('a\nb\tc\rd\be\ff', '\q'))"),
                      {"a\nb\tc\rd\be\ff", "q"}},
        ArgumentCase {"hexEscapes",
                      QString(R"(edit('\x41\u00e9\u20AC'))"),
                      {QString::fromUtf8("A\u00e9\u20ac")}},
        ArgumentCase {"commaInsideString", QString("edit('a, b', 2)"), {"a, b", "2"}},
        ArgumentCase {"trailingComma", QString("edit(1, 'a',  )"), {"1", "a"}},
        ArgumentCase {"secondStatement", QString("edit(1); other(2)"), {}},
        ArgumentCase {"twoSemicolons", QString("edit(1);;"), {}},
        ArgumentCase {"unquotedWord", QString("edit(1, name)"), {}},
        ArgumentCase {"decimal", QString("edit(1.5)"), {}},
        ArgumentCase {"expression", QString("edit(1 + 2)"), {}},
        ArgumentCase {"textAfterString", QString("edit('a' 'b')"), {}},
        ArgumentCase {"emptyBetweenCommas", QString("edit(1,,2)"), {}},
        ArgumentCase {"unterminated", QString("edit('a)"), {}},
        ArgumentCase {"trailingBackslash", QString(R"x(edit('a\))x"), {}},
        ArgumentCase {"shortHex", QString(R"(edit('\x4'))"), {}},
        ArgumentCase {"badUnicode", QString(R"(edit('\u12g4'))"), {}},
        ArgumentCase {"otherFunction", QString("editor(1)"), {}},
        ArgumentCase {"prefixedFunction", QString("x.edit(1)"), {}},
        ArgumentCase {"spaceBeforeParenthesis", QString("edit (1)"), {}},
        ArgumentCase {"noClosing", QString("edit(1"), {}}),
    [](const testing::TestParamInfo<ArgumentCase> &info) { return std::string(info.param.name); });

QMap<QString, QString> driverId(const char *type, const char *code)
{
    return nativeDriverIdData(QString::fromLatin1(type), QString::fromLatin1(code));
}

QMap<QString, QString> values(const char *data, const char *data2)
{
    return {{"data", QString::fromLatin1(data)}, {"data_2", QString::fromLatin1(data2)}};
}

TEST(NativeDriverIdData, iButtonCodesAreTheirBytes)
{
    EXPECT_EQ(driverId("2", "01a2b3C4D5e6F7"), values("AaKzxNXm9w==", ""));
    EXPECT_EQ(driverId("2", " 01 a2\tb3 c4 d5 e6 f7 "), values("AaKzxNXm9w==", ""));
}

// Frames worked by hand: bit count 26, then P1 H L P2 and six zero bits;
// then four bits a digit and the digits in BCD.
TEST(NativeDriverIdData, keypadCodesAreAWiegandFrameAndBcd)
{
    // H 0, L 0x4D2 (five ones: P2 0).
    EXPECT_EQ(driverId("7", "1234"), values("GgACaQA=", "EBI0"));
    // L 0 (even: P2 1); one digit, padded low nibble.
    EXPECT_EQ(driverId("7", "0"), values("GgAAAEA=", "BAA="));
    // H 1 (odd: P1 1), L 0 (P2 1).
    EXPECT_EQ(driverId("7", "4096"), values("GoAIAEA=", "EECW"));
    // Every bit set: both halves even.
    EXPECT_EQ(driverId("7", "16777215"), values("Gn///8A=", "IBZ3chU="));
    // Odd digit count; leading zeros are digits.
    EXPECT_EQ(driverId("7", "12345"), values("GgAYHMA=", "FBI0UA=="));
    EXPECT_EQ(driverId("7", "0042"), values("GgAAFQA=", "EABC"));
    // Beyond 24 bits: the frame keeps the low 24, the BCD all ten digits.
    EXPECT_EQ(driverId("7", "9999999999"), values("GgXx/8A=", "KJmZmZmZ"));
}

TEST(NativeDriverIdData, otherTypesStoreNothing)
{
    EXPECT_EQ(driverId("1", "1234"), values("", ""));
    EXPECT_EQ(driverId("", "zz"), values("", ""));
}

TEST(NativeDriverIdData, refusesCodesItsTypeCannotTake)
{
    const QString hex = QStringLiteral("Enter a valid hexadecimal iButton code.");
    const QString keypad = QStringLiteral("Enter a keypad code containing 1 to 10 digits.");
    const QList<std::tuple<const char *, const char *, QString>> cases = {
        {"2", "", hex},
        {"2", "   ", hex},
        {"2", "abc", hex},
        {"2", "0x12", hex},
        {"2", "12g4", hex},
        {"7", "", keypad},
        {"7", "12345678901", keypad},
        {"7", "-12", keypad},
        {"7", "+12", keypad},
        {"7", " 12", keypad},
        {"7", "1.5", keypad},
        {"7", "١٢", keypad},
    };
    for (const auto &[type, code, message] : cases) {
        try {
            nativeDriverIdData(QString::fromLatin1(type), QString::fromUtf8(code));
            ADD_FAILURE() << type << " " << code << " accepted";
        } catch (const NativeAccountException &error) {
            EXPECT_EQ(error.message(), message) << code;
            EXPECT_FALSE(error.sessionExpired());
            EXPECT_EQ(error.statusCode(), std::nullopt);
        }
    }
}

} // namespace
