#include "app/desktop/native_tab_scopes.h"
