#pragma once

#include "toolkit/engine/method_channel.h"

#include <QRectF>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Lenient reading of what the library sends on the host channels: a value of
// the wrong kind counts as absent, so that the caller falls back to its
// default rather than failing the call.
class ChannelArguments
{
public:
    // The arguments as a string-keyed map; anything else reads as an empty map.
    static QVariantMap argumentMap(const QVariant &arguments);

    // Integers and doubles, never booleans or numeric strings.
    static std::optional<double> readNumber(const QVariant &value);
    static std::optional<double> readFiniteNumber(const QVariant &value);

    // A numeric value as a signed 64-bit view id; none for non-numbers and for
    // doubles that are not finite.
    static std::optional<qint64> readViewId(const QVariant &value);

    // A map whose values are all numbers, as name to number; none otherwise.
    static std::optional<QMap<QString, double>> readNumberMap(const QVariant &value);

    // {"left", "top", "width", "height"}: all four present and finite; the size
    // is not checked here.
    static std::optional<QRectF> readRectangle(const QVariant &value);

    // Sends a host-to-library call whose answer nobody waits for; a missing
    // handler or a failure on the other side changes nothing here.
    static void sendWithoutWaiting(const MethodChannel &channel, const QString &method,
                                   const QVariant &arguments = {});
};
