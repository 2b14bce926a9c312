#pragma once

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_favourite.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The account's asset categories: id -> name, in the platform's order.
class MapCategoryCatalog
{
public:
    // A known id keeps its position and takes the new name.
    void insert(const QString &id, const QString &name);

    const QStringList &ids() const { return m_ids; }
    std::optional<QString> name(const QString &id) const;
    qsizetype size() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }

    bool operator==(const MapCategoryCatalog &) const = default;

private:
    QStringList m_ids;
    QHash<QString, QString> m_names;
};

// The fleet, asset, favourites and catalogue reads of the platform, made
// through a LiveMapApi and its request frame. They fail as the frame fails
// (LiveMapException and the rest, see live_map_api.h) or with the messages
// below. Operations that pin the session re-check it after every await, so
// a changed account fails them instead of returning another account's data.
// An api destroyed while a call waits fails that call with "Live map API is
// closed.", as closing it would.

// The whole fleet of the client scope in force, in reply order.
QCoro::Task<QList<LiveMapAsset>> fetchAssets(LiveMapApi &api, LiveMapContext context = {});

// One asset: a client reference through the fleet endpoint of that client,
// an account-wide one through the single-asset endpoint (falling back to the
// favourites endpoint on platforms without it).
QCoro::Task<LiveMapAsset> fetchAsset(LiveMapApi &api, MapFavouriteRef reference,
                                     LiveMapContext context = {});

// Favourite assets across every client of the account: superusers in
// batches of 500 through the favourites endpoint, other users one asset at a
// time, four at once. Repeated references count once; more than 10,000
// distinct ones throw LiveMapArgumentException "refs".
QCoro::Task<MapFavouritesSnapshot>
fetchFavourites(LiveMapApi &api, QList<MapFavouriteRef> references, LiveMapContext context = {});

// The account's category catalogue (never scoped to one client).
QCoro::Task<MapCategoryCatalog> fetchCategoryCatalog(LiveMapApi &api, LiveMapContext context = {});

// The signed-in user's own website-user id, read from the profile page.
QCoro::Task<qint64> fetchOwnProfileId(LiveMapApi &api, LiveMapContext context = {});

// The transport of the account-level preference sync: a read from `cursor`
// without operations, a write of `operations` with them. The reply comes
// back as the platform sent it.
QCoro::Task<QJsonObject> nativePreferences(LiveMapApi &api, QString cursor,
                                           std::optional<QJsonArray> operations,
                                           LiveMapContext context = {});

namespace detail {

// A "/map-view/last-location/" reply as the fleet in reply order (throws
// LiveMapException for a reply that is not a JSON object of objects).
QList<LiveMapAsset> decodeFleetReply(const LiveMapResponse &response);

// A decimal id of one to ten digits without a leading zero, at most 2^31 - 1.
bool isNativeAssetIdentity(const QString &text);

// The asset of a "/map-view/native-asset/" document for `assetId` (throws
// LiveMapException when the document breaks its rules).
LiveMapAsset nativeAssetSnapshot(const QJsonObject &document, const QString &assetId);

} // namespace detail
