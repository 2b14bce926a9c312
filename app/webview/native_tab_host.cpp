#include "app/webview/native_tab_host.h"
