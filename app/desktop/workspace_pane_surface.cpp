#include "app/desktop/workspace_pane_surface.h"
