#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A stored map view that cannot be read: "Invalid saved map preferences.".
class MapViewFormatException : public AppException
{
public:
    using AppException::AppException;
};

// One map view's settings as a native map tab starts with them. The client
// is the only setting the workspace itself decides; every other member of a
// stored view is carried through unchanged, so that a view read from JSON
// writes back exactly as it came.
class MapViewPreferences
{
public:
    // With only a client: the default view of that client.
    explicit MapViewPreferences(std::optional<QString> clientId = std::nullopt);

    // Throws MapViewFormatException when "client_id" is neither absent nor text.
    static MapViewPreferences fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    const std::optional<QString> &clientId() const { return m_clientId; }

private:
    std::optional<QString> m_clientId;
    QJsonObject m_otherSettings;
};
