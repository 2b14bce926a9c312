/*
 * Accepts platform ids given as JSON text or as numbers and reduces both to one decimal text,
 * which then serves as the key for finding an id's metadata object and the name in it.
 */
#include "app/platform_data/map_platform_id.h"

#include <cmath>

bool isMapPlatformId(QStringView text)
{
    if (text.isEmpty() || text.size() > 10 || text[0] < u'1' || text[0] > u'9')
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Ten digits can exceed the 32-bit maximum but not 64 bits, so the conversion cannot overflow:
    // "2147483648" is refused, while "999999999" passes on its length alone.
    return text.size() < 10 || text.toLongLong() <= 2147483647LL;
}

std::optional<QString> mapPlatformId(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return isMapPlatformId(text) ? std::optional(text) : std::nullopt;
    }
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast below, which is therefore defined; 7.0 gives "7" and 7.5
    // gives none.
    if (number < 1 || number > 2147483647.0 || std::floor(number) != number)
        return std::nullopt;
    return QString::number(qint64(number));
}

std::optional<QJsonObject> mapMetadataEntry(const QJsonValue &container,
                                            const std::optional<QString> &id)
{
    if (!id || !container.isObject())
        return std::nullopt;
    const QJsonValue entry = container.toObject().value(*id);
    if (!entry.isObject())
        return std::nullopt;
    return entry.toObject();
}

QString mapMetadataName(const QJsonObject &entry)
{
    const QJsonValue name = entry.value(QLatin1StringView("name"));
    return name.isString() ? name.toString().trimmed() : QString();
}
