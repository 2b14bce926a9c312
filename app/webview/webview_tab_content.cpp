#include "app/webview/webview_tab_content.h"
