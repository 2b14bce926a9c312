#include "app/tracker_bluetooth/ruptela_snapshot.h"

#include <array>

namespace {

constexpr std::array<QStringView, 7> kStateNames {
    u"scanning",     u"connecting",  u"discovering", u"connected",
    u"disconnected", u"unavailable", u"error",
};

// The latest time a date can hold: 100,000,000 days after the epoch.
constexpr qint64 kMaxObservedMilliseconds = 8'640'000'000'000'000;

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<QString> text(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

QMap<int, int> outputsOf(const QVariant &value)
{
    QMap<int, int> outputs;
    if (value.typeId() != QMetaType::QVariantMap)
        return outputs;
    const QVariantMap map = value.toMap();
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        bool numeric = false;
        const int number = entry.key().toInt(&numeric);
        if (!numeric || number < 1 || number > 4 || !isInteger(entry.value()))
            continue;
        const qlonglong level = entry.value().toLongLong();
        if (level == 0 || level == 1)
            outputs.insert(number, static_cast<int>(level));
    }
    return outputs;
}

std::optional<QDateTime> observedAtOf(const QVariant &value)
{
    if (!isInteger(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::ULongLong
        && value.toULongLong() > static_cast<qulonglong>(kMaxObservedMilliseconds))
        throw RuptelaFormatException(QStringLiteral("Invalid Bluetooth observation time."));
    const qlonglong milliseconds = value.toLongLong();
    if (milliseconds > kMaxObservedMilliseconds)
        throw RuptelaFormatException(QStringLiteral("Invalid Bluetooth observation time."));
    if (milliseconds < 1)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

QStringList characteristicsOf(const QVariant &value)
{
    QStringList characteristics;
    if (value.typeId() != QMetaType::QVariantList)
        return characteristics;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() == QMetaType::QString)
            characteristics.append(item.toString());
    }
    return characteristics;
}

} // namespace

QString ruptelaStateName(RuptelaConnectionState state)
{
    return kStateNames.at(static_cast<std::size_t>(state)).toString();
}

QString ruptelaStateText(RuptelaConnectionState state)
{
    return QStringLiteral("RuptelaConnectionState.") + ruptelaStateName(state);
}

std::optional<RuptelaConnectionState> ruptelaStateFromName(const QString &name)
{
    for (std::size_t index = 0; index < kStateNames.size(); ++index) {
        if (name == kStateNames.at(index))
            return static_cast<RuptelaConnectionState>(index);
    }
    return std::nullopt;
}

RuptelaSnapshot RuptelaSnapshot::disconnected(std::optional<QString> message) const
{
    RuptelaSnapshot copy = *this;
    copy.state = RuptelaConnectionState::disconnected;
    copy.message = std::move(message);
    return copy;
}

RuptelaSnapshot RuptelaSnapshot::fromNative(const QVariantMap &map)
{
    const QVariant stateValue = map.value(QStringLiteral("state"));
    const auto state = stateValue.typeId() == QMetaType::QString
        ? ruptelaStateFromName(stateValue.toString())
        : std::nullopt;
    if (!state)
        throw RuptelaFormatException(QStringLiteral("Invalid Bluetooth state."));
    RuptelaSnapshot snapshot;
    snapshot.state = *state;
    snapshot.outputs = outputsOf(map.value(QStringLiteral("outputs")));
    snapshot.observedAt = observedAtOf(map.value(QStringLiteral("observedAt")));
    snapshot.message = text(map, QStringLiteral("message"));
    snapshot.imei = text(map, QStringLiteral("imei"));
    snapshot.manufacturer = text(map, QStringLiteral("manufacturer"));
    snapshot.model = text(map, QStringLiteral("model"));
    snapshot.firmware = text(map, QStringLiteral("firmware"));
    snapshot.bluetoothSoftware = text(map, QStringLiteral("bluetoothSoftware"));
    snapshot.hardware = text(map, QStringLiteral("hardware"));
    snapshot.characteristics = characteristicsOf(map.value(QStringLiteral("characteristics")));
    return snapshot;
}
