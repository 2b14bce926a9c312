#pragma once

#include "app/platform_data/map_fleet_columns.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// The column rules of the fleet table that the map view record shares:
// minimum and maximum widths, the normal form of a column list and of a
// width map, reordering, the frozen identity columns, and the row order.

// Column widths in their stored order.
using MapFleetColumnWidths = QList<QPair<QString, double>>;

inline constexpr double kMapFleetMaximumColumnWidth = 640;
// Room the frozen columns leave to the others.
inline constexpr double kMapFleetScrollingReserve = 96;
// One step of "Narrower column" and "Wider column".
inline constexpr double kMapFleetWidthStep = 24;

// "reference" and "name", in that order.
const QStringList &mapFleetIdentityColumns();
bool isMapFleetIdentityColumn(const QString &id);
// The eleven columns of a new view.
const QStringList &mapFleetDefaultColumns();

double mapFleetMinimumColumnWidth(const QString &id);
// A non-finite width becomes the default; then between the minimum and 640.
double constrainMapFleetColumnWidth(const QString &id, double width);
// Entries of column ids with finite widths, constrained, in their order.
MapFleetColumnWidths normaliseMapFleetColumnWidths(const MapFleetColumnWidths &widths);
// Column ids without repeats (the defaults when none is left), identity
// columns first.
QStringList normaliseMapFleetTableColumns(const QStringList &columns);
// `moving` put before (or after) `target`; identity columns never move and
// nothing goes before them.
QStringList reorderMapFleetColumn(const QStringList &columns, const QString &moving,
                                  const QString &target, bool after);
// The identity columns that fit in `tableWidth` while leaving 96 to the rest.
QStringList pinnedMapFleetColumns(const QStringList &columns,
                                  const std::function<double(const QString &)> &widthOnScreen,
                                  double tableWidth);

// Negative, zero or positive. Assets without a value come last in both
// directions; ties go by asset id, ascending.
int compareFleetAssets(const LiveMapAsset &a, const LiveMapAsset &b, const QString &sortColumn,
                       bool ascending, const MapFleetResolvers &resolvers = {});
// Sorts stably in the order of compareFleetAssets, reading each asset's
// sort value once.
void sortFleetAssets(QList<LiveMapAsset> &assets, const QString &sortColumn, bool ascending,
                     const MapFleetResolvers &resolvers = {});
