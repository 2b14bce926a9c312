#pragma once

#include "app/map_tools/map_place.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// "Go to a place": typed coordinates read locally, an address looked up
// with the map provider's forward geocoding and the platform's public map
// token. One search at a time: a new search, cancel() or dispose() cuts the
// one in flight, which then fails with kLoadFailed.
class MapPlaceSearch : public QObject
{
    Q_OBJECT

public:
    static const QString kLoadFailed;
    static const QString kUnavailable;
    static constexpr std::chrono::seconds kTimeout {15};
    // Five places fit many times over; a reply beyond it fails the search.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

    // `endpoint`: the map provider's https origin ("https://api.mapbox.com").
    explicit MapPlaceSearch(QUrl endpoint, QObject *parent = nullptr);
    ~MapPlaceSearch() override;

    // Up to five places. Throws MapPlaceSearchException with the sentence
    // to show: coordinates out of range, a query that cannot be searched,
    // no usable token (kUnavailable), or a lookup that failed (kLoadFailed).
    QCoro::Task<QList<MapPlace>> search(QString query, QString token);
    void cancel();
    void dispose();

private:
    QUrl m_endpoint;
    std::shared_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_inFlight;
    bool m_closed = false;
};
