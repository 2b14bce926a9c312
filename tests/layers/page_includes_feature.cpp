// Pages sit below the workspace and the features it shows: a page that named
// the map must not compile. The build of this file is expected to fail.
#include "app/live_map/map_tab.h"
