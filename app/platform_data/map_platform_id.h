#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Ids of clients, customers, sites, assets and categories: decimal text of
// 1 to 10 digits without a leading zero, at most 2147483647. An integer or
// a text of that form gives the id; anything else gives none.
std::optional<QString> mapPlatformId(const QJsonValue &value);
bool isMapPlatformId(QStringView text);

// The object under `id` in `container`, whose keys may be texts or
// integers written as text; none when it is missing or not an object.
std::optional<QJsonObject> mapMetadataEntry(const QJsonValue &container,
                                            const std::optional<QString> &id);

// "name" trimmed when it is a text, else empty.
QString mapMetadataName(const QJsonObject &entry);
