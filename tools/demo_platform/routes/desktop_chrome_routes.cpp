// Platform pages for the desktop chrome of workspace tabs: the full
// navigation bar on any path below "/chrome-test/", so that tests can put it
// on paths the chrome must leave alone ("/chrome-test/login/",
// "/chrome-test/kiosk/").
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

namespace {

DemoResponse chromeTestPage(const DemoAccount &account, const DemoRequest &request)
{
    const QString section = request.pathParameter(QStringLiteral("section"));
    const QString content = QStringLiteral("<div class=\"page-head\"><h1>Chrome test: %1</h1>"
                                           "</div><p id=\"chrome-test\">%1</p>")
                                .arg(escapeHtml(section));
    return DemoResponse::html(
        platformPage(QStringLiteral("Chrome test"), account, request.path, content));
}

} // namespace

void registerDesktopChromeRoutes(Router &router, DemoState &state)
{
    addSignedInRoute(router, state, QStringLiteral("/chrome-test/<section>/"), chromeTestPage);
}
