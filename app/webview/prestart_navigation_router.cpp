#include "app/webview/prestart_navigation_router.h"
