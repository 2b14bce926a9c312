#pragma once

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

// A JSON number read as an integer. Converting a double to an integer type
// is undefined beyond that type's range, and a reply can hold any number, so
// the range is checked on the double first.
namespace jsoninteger {

// The integer `number` names, when it is whole and within [minimum, maximum];
// nullopt for a fraction, NaN, an infinity and any number out of range.
inline std::optional<qint64> wholeNumber(double number,
                                         qint64 minimum = std::numeric_limits<qint64>::min(),
                                         qint64 maximum = std::numeric_limits<qint64>::max())
{
    // -2^63 and 2^63 are both doubles exactly; NaN fails either comparison.
    constexpr double kBound = 0x1p63;
    if (!(number >= -kBound && number < kBound) || std::trunc(number) != number)
        return std::nullopt;
    const auto whole = qint64(number);
    if (whole < minimum || whole > maximum)
        return std::nullopt;
    return whole;
}

// wholeNumber() of a JSON number; nullopt for a value of another kind.
inline std::optional<qint64> wholeNumber(const QJsonValue &value,
                                         qint64 minimum = std::numeric_limits<qint64>::min(),
                                         qint64 maximum = std::numeric_limits<qint64>::max())
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt holds an integer as it was written, where its double may round
    // (2^63 - 1 reads as 2^63); toInteger() checks a double's range itself.
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(kNone);
    if ((whole == kNone && value.toDouble() != -0x1p63) || whole < minimum || whole > maximum)
        return std::nullopt;
    return whole;
}

// Beyond ±2^53 a double no longer names one integer: the bounds of a number
// read as an identity.
constexpr qint64 kLargestExactInteger = qint64(1) << 53;

} // namespace jsoninteger
