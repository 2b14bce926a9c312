#pragma once

#include "app/map_preferences/map_floating_panel_layout.h"

#include <QMap>
#include <QRectF>
#include <QString>

#include <optional>

// Presets that place every floating panel of the map at once: the map kept
// clear (fleet list and details collapsed), a wide open fleet list, or a
// wide open details panel.
enum class MapPanelArrangement { mapFirst, fleetDesk, assetInspection };

// "mapFirst", "fleetDesk", "assetInspection".
QString mapPanelArrangementName(MapPanelArrangement arrangement);
std::optional<MapPanelArrangement> mapPanelArrangementFromName(const QString &name);

// Saved panel layouts by panel kind name.
using MapFloatingPanelLayouts = QMap<QString, MapFloatingPanelLayout>;

// The layouts of `arrangement` in `area`, starting from `current` (which
// keeps its other entries): the fleet list top left, the details top right,
// the legend bottom left, the layers and measurement panels bottom right
// (collapsed, at their current size) and the controls at the bottom centre.
// Locks and stacking orders stay. Throws LiveMapArgumentException "Use
// finite positive bounds." for an area that is not usable.
MapFloatingPanelLayouts mapPanelArrangementLayouts(MapPanelArrangement arrangement,
                                                   const QRectF &area,
                                                   const MapFloatingPanelLayouts &current);
