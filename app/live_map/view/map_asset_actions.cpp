#include "app/live_map/view/map_asset_actions.h"

#include <QUrlQuery>

#include <chrono>

using namespace Qt::StringLiterals;

QUrl MapAssetActions::directionsUrl(const QString &host, double latitude, double longitude)
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(host);
    url.setPath(u"/maps/dir/"_s);
    QUrlQuery query;
    query.addQueryItem(u"api"_s, u"1"_s);
    query.addQueryItem(u"destination"_s,
                       QString::number(latitude, 'g', QLocale::FloatingPointShortest) + u','
                           + QString::number(longitude, 'g', QLocale::FloatingPointShortest));
    url.setQuery(query);
    return url;
}

QDate MapAssetActions::historyDay(const LiveMapAsset &asset, const std::optional<QDateTime> &time,
                                  const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    QDate day = today;
    if (time && time->isValid())
        day = time->toLocalTime().date();
    else if (const std::optional<QDateTime> &recorded = asset.recordTime();
             recorded && recorded->isValid())
        day = recorded->toLocalTime().date();
    return day > today ? today : day;
}

NativeHistoryTabRequest MapAssetActions::historyRequest(const LiveMapAsset &asset,
                                                        std::optional<QString> clientId,
                                                        NativeHistoryTabOptions options,
                                                        const std::optional<QDateTime> &time,
                                                        const QDateTime &now)
{
    options.bluetoothHistory = options.bluetoothHistory || asset.bluetoothOnly();
    if (time && time->isValid())
        options.initialCursor
            = HistoryInstant(std::chrono::milliseconds(time->toMSecsSinceEpoch()));
    const QString label = asset.reference().isEmpty() ? asset.name() : asset.reference();
    return NativeHistoryTabRequest(asset.id(), label, std::move(clientId),
                                   historyDay(asset, time, now), std::move(options));
}
