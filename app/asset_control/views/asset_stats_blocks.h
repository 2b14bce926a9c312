#pragma once

#include "app/asset_control/records/asset_stats_tiles.h"

#include <QColor>

class AssetStatsPanel;
class QWidget;

// How a statistics tile's blocks are drawn: one view per block, and the
// controls call back into the panel.

// The colour of a tone: neutral is ink (strong) or muted; the others are
// white under glass, 40 % towards white in the dark themes.
QColor assetStatToneColour(const QWidget *context, StatTone tone, bool strong = false);
// The bar's parts as (colour, share of 1000), the track last when the
// fractions leave room.
QList<QPair<QColor, int>> assetStatBarParts(const QWidget *context,
                                            const QList<QPair<StatTone, double>> &segments);
QWidget *assetStatBlockView(AssetStatsPanel *panel, const QString &key, const StatBlock &block,
                            QWidget *parent);
