#pragma once

#include "toolkit/map/tile_provider.h"

#include <QCache>
#include <QPoint>
#include <QUrl>

#include <memory>
#include <optional>

// Mapbox's 512 px raster tiles one zoom level up (a zoom offset of -1), cut
// into the tile map's 256 px tiles: the 512 px tile x, y of zoom z - 1
// covers the four tiles 2x..2x+1, 2y..2y+1 of zoom z, so each quarter shows
// the map at the size Mapbox draws it. Parents are kept for their siblings.
class HistoryMapboxTileProvider : public TileProvider
{
    Q_OBJECT
public:
    explicit HistoryMapboxTileProvider(std::unique_ptr<TileProvider> inner,
                                       QObject *parent = nullptr);

    struct Parent
    {
        QUrl url;
        // Which quarter: 0 or 1 across, 0 or 1 down.
        QPoint quarter;
    };
    // The parent tile of a ".../{z}/{x}/{y}" address of zoom 1 or more;
    // none for any other address, which loads as it is.
    static std::optional<Parent> parentOf(const QUrl &url);

    QCoro::Task<QImage> tileImage(QUrl url) override;
    QHash<QByteArray, QByteArray> headers() const override { return m_inner->headers(); }

private:
    std::unique_ptr<TileProvider> m_inner;
    QCache<QString, QImage> m_parents {32};
};
