// Sign-in sits below the web pages: including a page from here must not
// compile. The build of this file is expected to fail.
#include "app/webview/webview_page.h"
