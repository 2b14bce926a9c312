#include "app/webview/webview_page_scripts.h"
