#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

// The largest rectangle of `map` that none of `panels` covers, where the map
// fits its camera and places content. Of equal areas the one whose centre
// is nearest the map's wins. A free area at least `minimumSize` (capped to
// the map) is preferred to any larger one that is smaller in either
// direction; when there is none, the largest free area is grown to that
// size about its centre, inside the map, even if it then overlaps panels.
// Gives the map itself when no panel lies on it, or when no part is free;
// an empty rectangle when the map has no area.
QRectF largestUnobscuredMapRect(const QRectF &map, const QList<QRectF> &panels,
                                const QSizeF &minimumSize = QSizeF(120, 120));
