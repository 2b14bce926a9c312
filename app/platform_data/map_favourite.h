#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// A reference to one asset: within one client, or account-wide when it has
// no client id. References are equal when their keys are.
class MapFavouriteRef
{
public:
    // Throws LiveMapFormatException "Invalid favourite asset reference." unless
    // both ids (the client id only when given) are positive decimal ids.
    explicit MapFavouriteRef(QString assetId, std::optional<QString> clientId = std::nullopt);

    // Whether `value` is a positive decimal id without a leading zero, of
    // any length: references name assets the platform may number past 32
    // bits.
    static bool isValidId(const QString &value);

    const QString &assetId() const { return m_assetId; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    // "<client id>:<asset id>", or "account:<asset id>".
    const QString &key() const { return m_key; }
    // {"asset_id", "client_id"}.
    QJsonObject toJson() const;

    friend bool operator==(const MapFavouriteRef &a, const MapFavouriteRef &b)
    {
        return a.m_key == b.m_key;
    }

private:
    QString m_assetId;
    std::optional<QString> m_clientId;
    QString m_key;
};

inline size_t qHash(const MapFavouriteRef &reference, size_t seed = 0)
{
    return qHash(reference.key(), seed);
}

// One resolved favourite: the reference, the asset and its owning client.
struct MapFavouriteAsset
{
    MapFavouriteRef reference;
    LiveMapAsset asset;
    std::optional<QString> clientId;
    QString clientName;
};

// The favourites as the platform resolved them, and how often to ask again.
class MapFavouritesSnapshot
{
public:
    static constexpr std::chrono::seconds kDefaultRefreshInterval {15};

    explicit MapFavouritesSnapshot(QList<MapFavouriteAsset> assets = {},
                                   QSet<MapFavouriteRef> unavailable = {},
                                   std::chrono::seconds refreshInterval = kDefaultRefreshInterval)
        : m_assets(std::move(assets))
        , m_unavailable(std::move(unavailable))
        , m_refreshInterval(refreshInterval)
    { }

    // In reply order.
    const QList<MapFavouriteAsset> &assets() const { return m_assets; }
    // References the platform reported it cannot show.
    const QSet<MapFavouriteRef> &unavailable() const { return m_unavailable; }
    std::chrono::seconds refreshInterval() const { return m_refreshInterval; }

private:
    QList<MapFavouriteAsset> m_assets;
    QSet<MapFavouriteRef> m_unavailable;
    std::chrono::seconds m_refreshInterval;
};
