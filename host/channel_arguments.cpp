/*
 * Reads loosely typed channel arguments into plain C++ values, and sends calls whose answer nobody
 * needs. The readers build on each other, from readNumber() through readFiniteNumber() to view ids
 * and rectangles, and report unusable input as an empty optional instead of throwing.
 */
#include "host/channel_arguments.h"

#include "toolkit/engine/message_codec.h"

#include <cmath>
#include <limits>

namespace {

// Takes the task by value, so that the pending call lives in this coroutine for as long as it
// waits.
QCoro::Task<> ignoreAnswerOf(QCoro::Task<QVariant> call)
{
    try {
        co_await std::move(call);
    } catch (const std::exception &) {
        // Fire-and-forget: the library may not listen, and that is allowed.
    }
}

} // namespace

// Anything but a map reads as an empty one, so callers can look up keys without testing the type
// first.
QVariantMap ChannelArguments::argumentMap(const QVariant &arguments)
{
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
}

std::optional<double> ChannelArguments::readNumber(const QVariant &value)
{
    if (!MessageCodec::isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

std::optional<double> ChannelArguments::readFiniteNumber(const QVariant &value)
{
    const auto number = readNumber(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<qint64> ChannelArguments::readViewId(const QVariant &value)
{
    // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
    // would come out as 9007199254740992.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        break;
    }
    const auto number = readFiniteNumber(value);
    // Doubles beyond the 64-bit range have no id to name.
    if (!number || std::abs(*number) >= 9.2e18)
        return std::nullopt;
    // Drops the fraction, so 7.9 names view 7. The limit above lies just under 2^63, about
    // 9.223e18, beyond which this cast would be undefined.
    return static_cast<qint64>(*number);
}

// All or nothing: one value that is not a number refuses the whole map, while an empty map gives
// an empty result. Values need not be finite.
std::optional<QMap<QString, double>> ChannelArguments::readNumberMap(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QMap<QString, double> numbers;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto number = readNumber(it.value());
        if (!number)
            return std::nullopt;
        numbers.insert(it.key(), *number);
    }
    return numbers;
}

// All four values must be present and finite; their signs are not tested, so a negative width is
// passed on as it is.
std::optional<QRectF> ChannelArguments::readRectangle(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const auto left = readFiniteNumber(map.value(QStringLiteral("left")));
    const auto top = readFiniteNumber(map.value(QStringLiteral("top")));
    const auto width = readFiniteNumber(map.value(QStringLiteral("width")));
    const auto height = readFiniteNumber(map.value(QStringLiteral("height")));
    if (!left || !top || !width || !height)
        return std::nullopt;
    return QRectF(*left, *top, *width, *height);
}

void ChannelArguments::sendWithoutWaiting(const MethodChannel &channel, const QString &method,
                                          const QVariant &arguments)
{
    // Dropping the returned task does not cancel it: the coroutine runs on until the answer or an
    // error arrives.
    ignoreAnswerOf(channel.invokeMethod(method, arguments));
}
