/*
 * Checks the conversion of doubles and JSON values to qint64, which gives a value only for whole
 * numbers in range. One test feeds plain doubles around the limits of the type, the other adds
 * caller-given bounds and the kinds a JSON value can have.
 */
#include "toolkit/foundation/json_integer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

TEST(JsonInteger, aWholeNumberInRangeAndNothingElse)
{
    // Doubles just below 2^63 lie 1024 apart, so 2^63 - 1024 is the largest that fits, and it
    // equals kMax - 1023 because kMax is 2^63 - 1.
    const struct
    {
        double number;
        std::optional<qint64> whole;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {7.0, 7},
        {-7.0, -7},
        {7.5, std::nullopt},
        {1e18, 1'000'000'000'000'000'000},
        {-0x1p63, kMin},
        // 2^63 is the first double beyond; converting it is undefined.
        {0x1p63, std::nullopt},
        {0x1p63 - 1024, kMax - 1023},
        {1e30, std::nullopt},
        {-1e30, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::denorm_min(), std::nullopt},
    };
    for (const auto &[number, whole] : cases)
        EXPECT_EQ(jsoninteger::wholeNumber(number), whole) << number;
}

TEST(JsonInteger, boundsAndKindsOfValue)
{
    using jsoninteger::kLargestExactInteger;
    // This is 2^53, and the bounds are inclusive. Above it doubles are 2 apart, so the next one,
    // ending in 994, is the nearest value that must be refused.
    EXPECT_EQ(jsoninteger::wholeNumber(QJsonValue(9007199254740992.0), -kLargestExactInteger,
                                       kLargestExactInteger),
              kLargestExactInteger);
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue(9007199254740994.0), -kLargestExactInteger,
                                          kLargestExactInteger));
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue(0.0), 1, 10));
    // As a double kMax would round up to 2^63 and be refused, so this passes only if the integer
    // never goes through a double.
    EXPECT_EQ(jsoninteger::wholeNumber(QJsonValue(qint64(kMax))), kMax) << "held exactly";
    EXPECT_EQ(jsoninteger::wholeNumber(QJsonValue(-0x1p63)), kMin);
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue(1e30)));
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue(7.5)));
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue(QStringLiteral("7"))));
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue(true)));
    EXPECT_FALSE(jsoninteger::wholeNumber(QJsonValue()));
}

} // namespace
