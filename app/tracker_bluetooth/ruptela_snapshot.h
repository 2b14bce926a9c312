#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The states of a tracker's Bluetooth link, in the host's order. The host
// names a state by its value name ("connected").
enum class RuptelaConnectionState {
    scanning,
    connecting,
    discovering,
    connected,
    disconnected,
    unavailable,
    error,
};

// The value name ("connected").
QString ruptelaStateName(RuptelaConnectionState state);
// "RuptelaConnectionState." followed by the value name.
QString ruptelaStateText(RuptelaConnectionState state);
std::optional<RuptelaConnectionState> ruptelaStateFromName(const QString &name);

// A state map from the host that cannot be read.
class RuptelaFormatException : public AppException
{
public:
    using AppException::AppException;
};

// The link as the host last reported it. The initial snapshot is
// disconnected with nothing else known.
struct RuptelaSnapshot
{
    RuptelaConnectionState state = RuptelaConnectionState::disconnected;
    std::optional<QString> message;
    std::optional<QString> imei;
    std::optional<QString> manufacturer;
    std::optional<QString> model;
    std::optional<QString> firmware;
    std::optional<QString> bluetoothSoftware;
    std::optional<QString> hardware;
    // Output number (1..4) to level (0 or 1).
    QMap<int, int> outputs;
    QStringList characteristics;
    std::optional<QDateTime> observedAt;

    // A copy in state disconnected with `message` (none when not given).
    RuptelaSnapshot disconnected(std::optional<QString> message = std::nullopt) const;

    // Reads a state map of the host ("state", "outputs", "observedAt", the
    // texts and "characteristics"; "sessionId" is the caller's). Throws
    // RuptelaFormatException "Invalid Bluetooth state." or "Invalid
    // Bluetooth observation time."; anything else unreadable is left out.
    static RuptelaSnapshot fromNative(const QVariantMap &map);

    friend bool operator==(const RuptelaSnapshot &, const RuptelaSnapshot &) = default;
};
