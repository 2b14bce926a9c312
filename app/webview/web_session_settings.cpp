#include "app/webview/web_session_settings.h"
