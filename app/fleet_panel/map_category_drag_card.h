#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>

// What follows the pointer while an asset is dragged onto a category: a
// dark card at most 280 wide with a category icon, the asset's label (at
// most two lines, cut with an ellipsis) and the caption "Add to category".
QPixmap mapCategoryDragCard(const QString &label, const QFont &font, qreal devicePixelRatio);

// The card's width for `label` in `font`: at most 280.
int mapCategoryDragCardWidth(const QString &label, const QFont &font);
