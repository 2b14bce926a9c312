/*
 * Finds the basemap controller among the screen's direct children, null without one.
 */
#include "app/live_map/basemaps/live_map_basemap_controller.h"
#include "app/live_map/screen/live_map_screen.h"

LiveMapBasemapController *LiveMapScreen::basemaps() const
{
    return findChild<LiveMapBasemapController *>(QString(), Qt::FindDirectChildrenOnly);
}
