#include "app/platform_data/tagged_tool.h"

#include "app/platform_data/map_json.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<QDateTime> tagTime(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return detail::parseIsoDateTime(detail::jsonText(value), false);
}

} // namespace

std::optional<QString> beaconObjectId(const QJsonValue &value)
{
    const std::optional<QString> text = detail::jsonIdText(value);
    if (!text || text->isEmpty() || text->size() > 10 || text->front() == u'0')
        return std::nullopt;
    for (QChar c : *text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    if (text->toLongLong() > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return text;
}

std::optional<ToolReader> ToolReader::fromJson(const QJsonObject &json)
{
    const QJsonValue rssi = json.value(QLatin1String("rssi_dbm"));
    if (!isAbsent(rssi) && !rssi.isDouble())
        return std::nullopt;
    ToolReader reader;
    reader.m_assetId = beaconObjectId(json.value(QLatin1String("asset_id")));
    reader.m_name = QStringLiteral("Unknown receiver");
    for (const char *key : {"name", "reader_name"}) {
        const QJsonValue name = json.value(QLatin1String(key));
        if (!isAbsent(name)) {
            reader.m_name = detail::jsonText(name);
            break;
        }
    }
    reader.m_observedAt = tagTime(json.value(QLatin1String("observed_at")));
    if (rssi.isDouble() && std::isfinite(rssi.toDouble()))
        reader.m_rssiDbm = static_cast<int>(std::trunc(rssi.toDouble()));
    return reader;
}

std::optional<TaggedTool> TaggedTool::fromJson(const QJsonObject &json)
{
    const QJsonValue name = json.value(QLatin1String("name"));
    const QJsonValue readers = json.value(QLatin1String("readers"));
    const QJsonValue position = json.value(QLatin1String("position"));
    if (!name.isString() || !(isAbsent(readers) || readers.isArray())
        || !(isAbsent(position) || position.isObject()))
        return std::nullopt;
    TaggedTool tool;
    tool.m_json = json;
    tool.m_id = detail::jsonText(json.value(QLatin1String("id")));
    tool.m_name = name.toString();
    tool.m_assetId = beaconObjectId(json.value(QLatin1String("asset_id")));
    for (const QJsonValue &element : readers.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        if (!beaconObjectId(object.value(QLatin1String("asset_id"))))
            continue;
        std::optional<ToolReader> reader = ToolReader::fromJson(object);
        if (!reader)
            return std::nullopt;
        tool.m_readers.append(std::move(*reader));
    }
    tool.m_position = positionOf(position);
    tool.m_observedAt = tagTime(position.toObject().value(QLatin1String("observed_at")));
    return tool;
}

std::optional<MapPosition> TaggedTool::positionOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue latitude = object.value(QLatin1String("latitude"));
    const QJsonValue longitude = object.value(QLatin1String("longitude"));
    if (!latitude.isDouble() || !longitude.isDouble())
        return std::nullopt;
    const MapPosition point {latitude.toDouble(), longitude.toDouble()};
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude)
        || std::abs(point.latitude) > 90 || std::abs(point.longitude) > 180)
        return std::nullopt;
    return point;
}
