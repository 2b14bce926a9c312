#include "app/webview/webview_shell_header.h"
