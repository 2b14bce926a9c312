/*
 * Validates both ids of a favourite reference, joins them into the key that equality and hashing
 * use, and writes the pair as JSON.
 */
#include "app/platform_data/map_favourite.h"

#include "app/platform_data/live_map_exception.h"

#include <QJsonValue>

#include <algorithm>

MapFavouriteRef::MapFavouriteRef(QString assetId, std::optional<QString> clientId)
    : m_assetId(std::move(assetId))
    , m_clientId(std::move(clientId))
{
    if (!isValidId(m_assetId) || (m_clientId && !isValidId(*m_clientId)))
        throw LiveMapFormatException(QStringLiteral("Invalid favourite asset reference."));
    // Valid ids are digits alone, so neither the colon nor the word "account" can make two
    // different references share a key.
    m_key = m_clientId.value_or(QStringLiteral("account")) + u':' + m_assetId;
}

bool MapFavouriteRef::isValidId(const QString &value)
{
    if (value.isEmpty() || value.front() < u'1' || value.front() > u'9')
        return false;
    return std::all_of(value.cbegin(), value.cend(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QJsonObject MapFavouriteRef::toJson() const
{
    // An account-wide reference still writes "client_id", as null.
    return {
        {QStringLiteral("asset_id"), m_assetId},
        {QStringLiteral("client_id"), m_clientId ? QJsonValue(*m_clientId) : QJsonValue()},
    };
}
