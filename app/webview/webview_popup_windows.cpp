#include "app/webview/webview_popup_windows.h"
