#include "app/desktop/workspace_tab_snapshot.h"
