#include "app/webview/webview_tabs_bar.h"
