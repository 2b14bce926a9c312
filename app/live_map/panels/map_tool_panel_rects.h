#pragma once

#include "app/live_map/canvas/map_panel_geometry.h"

#include <QRectF>
#include <QSizeF>

// Where the map tools' panels sit on the sidebar layout until the user moves
// them: beside the fleet sidebar, below the strip the map controls take at
// the top of the map, so that the controls find their room right of the
// panel rather than over the fleet list's header. Each is sized to its body
// when placed (mapPanelFittedToBody); these heights are the most a default
// place offers.
inline constexpr QSizeF kMapLayersPanelSize(340, 550);
inline constexpr QSizeF kMapMeasurementPanelSize(320, 360);

QRectF mapLayersPanelDefaultRect(const MapPanelGeometry &geometry);
QRectF mapMeasurementPanelDefaultRect(const MapPanelGeometry &geometry);
