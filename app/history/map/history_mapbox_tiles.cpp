/*
 * Serves 256 px map tiles by loading the 512 px tile one zoom level up and cutting out the wanted
 * quarter. A parent goes into a cache keyed by its address, so its other three quarters need no
 * further load while it stays there. Addresses that don't end in zoom, x and y numbers go to the
 * inner provider unchanged.
 */
#include "app/history/map/history_mapbox_tiles.h"

#include <QPointer>
#include <QStringList>

namespace {

QImage quarterOf(const QImage &parent, const QPoint &quarter)
{
    const int width = parent.width() / 2;
    const int height = parent.height() / 2;
    return parent.copy(quarter.x() * width, quarter.y() * height, width, height);
}

} // namespace

HistoryMapboxTileProvider::HistoryMapboxTileProvider(std::unique_ptr<TileProvider> inner,
                                                     QObject *parent)
    : TileProvider(parent)
    , m_inner(std::move(inner))
{ }

std::optional<HistoryMapboxTileProvider::Parent>
HistoryMapboxTileProvider::parentOf(const QUrl &url)
{
    QStringList path = url.path().split(QLatin1Char('/'));
    if (path.size() < 3)
        return std::nullopt;
    bool zOk = false;
    bool xOk = false;
    bool yOk = false;
    const qsizetype last = path.size() - 1;
    const int z = path[last - 2].toInt(&zOk);
    const int x = path[last - 1].toInt(&xOk);
    const int y = path[last].toInt(&yOk);
    // Zoom 0 has no level above it, so it counts as having no parent.
    if (!zOk || !xOk || !yOk || z < 1 || x < 0 || y < 0)
        return std::nullopt;
    path[last - 2] = QString::number(z - 1);
    path[last - 1] = QString::number(x / 2);
    path[last] = QString::number(y / 2);
    QUrl parent = url;
    parent.setPath(path.join(QLatin1Char('/')));
    // For example ".../12/5/7" gives the parent ".../11/2/3" and the quarter (1, 1), the lower
    // right.
    return Parent {parent, QPoint(x % 2, y % 2)};
}

QCoro::Task<QImage> HistoryMapboxTileProvider::tileImage(QUrl url)
{
    const std::optional<Parent> parent = parentOf(url);
    if (!parent) {
        QCoro::Task<QImage> own = m_inner->tileImage(url);
        const QImage image = co_await std::move(own);
        co_return image;
    }
    const QString key = parent->url.toString();
    if (const QImage *kept = m_parents.object(key)) {
        const QImage quarter = quarterOf(*kept, parent->quarter);
        co_return quarter;
    }
    // The provider may be destroyed during the load; the quarter is then still cut from the local
    // image, but nothing is cached.
    const QPointer<HistoryMapboxTileProvider> self(this);
    QCoro::Task<QImage> load = m_inner->tileImage(parent->url);
    const QImage whole = co_await std::move(load);
    if (self)
        m_parents.insert(key, new QImage(whole));
    const QImage quarter = quarterOf(whole, parent->quarter);
    co_return quarter;
}
