/*
 * Checks a tile URL pattern and fills in a tile's numbers; urlFor() validates on each call, so an
 * invalid pattern gives an empty QUrl.
 */
#include "toolkit/map/tile_url_template.h"

namespace {

const QString kZoom = QStringLiteral("{z}");
const QString kX = QStringLiteral("{x}");
const QString kY = QStringLiteral("{y}");

} // namespace

bool TileUrlTemplate::isValid() const
{
    if (!m_pattern.contains(kZoom) || !m_pattern.contains(kX) || !m_pattern.contains(kY))
        return false;
    // Tile 0/0/0 fills the placeholders, so what is checked is a URL built the way urlFor() builds
    // it.
    const QUrl sample(expand({0, 0, 0}), QUrl::StrictMode);
    const QString scheme = sample.scheme();
    return sample.isValid() && !sample.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QUrl TileUrlTemplate::urlFor(const TileId &tile) const
{
    if (!isValid())
        return {};
    return QUrl(expand(tile), QUrl::StrictMode);
}

QString TileUrlTemplate::expand(const TileId &tile) const
{
    QString url = m_pattern;
    url.replace(kZoom, QString::number(tile.zoom));
    url.replace(kX, QString::number(tile.x));
    url.replace(kY, QString::number(tile.y));
    return url;
}
