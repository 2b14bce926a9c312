#pragma once

#include "toolkit/map/tile_grid.h"

#include <QString>
#include <QUrl>

// Where a tile source serves its tiles: an http or https URL pattern with the
// placeholders "{z}", "{x}" and "{y}" ("https://tiles.example/{z}/{x}/{y}.png").
class TileUrlTemplate
{
public:
    TileUrlTemplate() = default;
    explicit TileUrlTemplate(QString pattern)
        : m_pattern(std::move(pattern))
    { }

    const QString &pattern() const { return m_pattern; }
    // An http(s) pattern with all three placeholders; an invalid template
    // serves no tiles.
    bool isValid() const;
    // Empty when the template is invalid.
    QUrl urlFor(const TileId &tile) const;

    friend bool operator==(const TileUrlTemplate &, const TileUrlTemplate &) = default;

private:
    QString expand(const TileId &tile) const;

    QString m_pattern;
};
