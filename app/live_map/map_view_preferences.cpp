/*
 * Splits a stored map view into its client and an untouched remainder, and joins the two again
 * when writing.
 */
#include "app/live_map/map_view_preferences.h"

namespace {

const QString kClientIdKey = QStringLiteral("client_id");

} // namespace

MapViewPreferences::MapViewPreferences(std::optional<QString> clientId)
    : m_clientId(std::move(clientId))
{ }

MapViewPreferences MapViewPreferences::fromJson(const QJsonObject &json)
{
    const QJsonValue clientId = json.value(kClientIdKey);
    // Null counts as absent; a number or an object is refused.
    if (!clientId.isUndefined() && !clientId.isNull() && !clientId.isString())
        throw MapViewFormatException(QStringLiteral("Invalid saved map preferences."));
    MapViewPreferences preferences(clientId.isString() ? std::optional(clientId.toString())
                                                       : std::nullopt);
    preferences.m_otherSettings = json;
    // The client lives in m_clientId alone, so without one toJson() writes no leftover from the
    // stored view.
    preferences.m_otherSettings.remove(kClientIdKey);
    return preferences;
}

QJsonObject MapViewPreferences::toJson() const
{
    QJsonObject json = m_otherSettings;
    if (m_clientId)
        json.insert(kClientIdKey, *m_clientId);
    return json;
}
