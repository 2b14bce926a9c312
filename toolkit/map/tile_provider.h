#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

// A tile that could not be had: "Tile HTTP 404", an undecodable body, no
// answer. Never carries the tile's URL.
class TileLoadException : public AppException
{
public:
    using AppException::AppException;
};

// Where a tile layer gets its images. The layer forms each tile's URL from
// its template and asks the provider; a provider may fetch, cache or share.
// A tile layer owns its provider and destroys it with itself (a wrapper that
// forwards to a provider owned elsewhere keeps that one alive).
class TileProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The tile at `url`, decoded. Throws TileLoadException (or the HTTP
    // client's exception) when there is none. Coroutines of a provider must
    // not touch it after an await once it is gone: the layer may drop it
    // while tiles are on their way.
    virtual QCoro::Task<QImage> tileImage(QUrl url) = 0;
    // The headers sent with every tile request.
    virtual QHash<QByteArray, QByteArray> headers() const { return {}; }

    // Decodes a tile body into the format the map paints fastest; a null
    // image when the bytes are no image.
    static QImage decode(const QByteArray &bytes);
};
