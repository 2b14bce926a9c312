// The platform's data sits below every screen: a platform client that named
// the map screen must not compile. The build of this file is expected to fail.
#include "app/live_map/screen/live_map_screen.h"
